// CPublicData: the main program's shared functions without state (folders, paths, text,
// names), usable from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <jwapp/jwapp.h>
#include <win/types.h>

namespace dui {
class CPaintManagerUI;
class CTreeNodeUI;
}  // namespace dui
class CMyDuiListviewUI;
struct CDeviceUILimit;

// The analysis of a file title: prefix and trailing number.
struct NUMBERED_NAME {
  char16_t prefix[256];
  std::int16_t zeroPadWidth;
  bool hasNumber;
};

struct CRulesAndCount;
struct ImageUnitCells;

class CPublicData {
 public:
  // One supported device of the device file; texts are zero-terminated.
  struct DEVICE_PARAM {
    char16_t name[50];
    char16_t pid[10];
    char16_t vid[10];
    char16_t audioName[260];
    char16_t ShowName[260];
    int Resolution;
    int VideoWidth;
    int VideoHeight;
    int autoCut;
  };

  // Folders (paths with "/", folders ending in "/"; empty when they cannot be made).
  static std::u16string GetModulePath();
  static std::u16string GetTavoTempPath();
  static std::u16string GetDocPath();
  static std::u16string GetInfoPath();
  // Removes the temp folder, then posts WM_CLOSE to the main window; always 0.
  static DWORD DeleteTmpFiles(HWND mainWindow);

  // Device files. The plain text of an enciphered device file; empty when it cannot be read
  // or is not whole 16-byte blocks.
  static std::string DecryptConfigFile(std::u16string path);
  // Append to list; the list's size afterwards, or -1 when the file yields no device.
  static int ReadDeviceParam(const char16_t* path, std::vector<DEVICE_PARAM>& list);
  static int ReadDeviceUILimit(const char16_t* path, std::vector<CDeviceUILimit>& list);
  // Shows, hides, enables or disables the controls of one window by the rules for its skin.
  static void ApplyDeviceUILimit(std::u16string skinFile, dui::CPaintManagerUI* manager,
                                 const std::vector<CDeviceUILimit>* limits);

  // Camera models. Sets g_maxCaptureWidth and g_maxCaptureHeight from the model code; always 1.
  static int SetMaxResolutionByModel(std::u16string model);
  // Dots per inch of a picture width over the scanned width (0: the current model's),
  // rounded down to a multiple of 5. The first argument is not used.
  static int GetScanDpi(int unused, int width, int scanWidthMm);
  // The supported devices that are plugged in, in the system's order.
  static std::vector<std::u16string> ListConnectedDeviceNames(const std::vector<DEVICE_PARAM>* list);
  static std::vector<DEVICE_PARAM> ListConnectedDevices(const std::vector<DEVICE_PARAM>* list);
  static bool IsAspect4To3(int width, int height);

  // Paths.
  static std::u16string GetFileExt(std::u16string path);
  static std::u16string GetFileDir(std::u16string path, bool keepTrailingSeparator = true);
  static std::u16string GetFileTitle(std::u16string path);
  static std::u16string GetFileName(std::u16string path);

  // Text: "ANSI" is the locale's narrow encoding. Results end at the first zero character.
  static std::u16string AnsiToWide(const std::string& text);
  static std::string WideToAnsi(const std::u16string& text);
  static std::string UnicodeToUtf8(const std::u16string& text);
  static std::u16string Utf8ToUnicode(const std::string& text);

  // The system's name, as os-release gives it.
  static std::string GetOSName();
  // The texts of all barcodes in an image file, in the decoder's order; empty when none.
  static std::vector<std::u16string> DecodeBarcodes(const char16_t* path);

  // Points of the page views' edge editing.
  static JW_Point2f MakePoint2f(float x, float y);
  static POINT MakePoint(int x, int y);
  static void ClampPoint(JW_Point2f* point, int minX, int minY, int maxX, int maxY);
  // The first CurveCnt curve points and CPCnt control points; the counts stay.
  static void ScaleEdgePoints(EdgeCurve* curve, float factor);

  // Names.
  static bool EndsWithDigits(const std::u16string& text);
  static NUMBERED_NAME ParseNumberedName(std::u16string title);
  static int GetTrailingNumber(const std::u16string& pathOrTitle);
  static std::u16string MakeUniqueFileName(const std::u16string& base, const std::u16string& extension);
  static std::u16string ReplaceIllegalFileNameChars(std::u16string text);
  static std::u16string ReplaceAll(std::u16string text, const std::u16string& search,
                                   const std::u16string& replacement);

  // Rule groups of imported pages (name_rule_groups.h). The first filing into an empty list
  // makes the two default groups: no number, and "image".
  static void ResetNameRuleGroups(std::vector<CRulesAndCount>& groups);
  // False, filing nothing, for a page without a displayed file.
  static bool AddToNameRuleGroup(std::vector<CRulesAndCount>& groups, const ImageUnitCells* page);
  // The first group stays first; the others in their order, then every group's pages.
  static bool SortNameRuleGroups(std::vector<CRulesAndCount>& groups);
  static void SortGroupPages(CRulesAndCount& group);

  // Builds node for the file (viewMode 1: thumbnail tile shown) and adds it to list; 1 when no
  // node was given, else 0. UI thread only.
  static int CreateFileTreeNode(std::u16string filePath, dui::CTreeNodeUI* node, int viewMode, CMyDuiListviewUI* list);
  // The page record of one imported file; importBasePath names folder + its file name.
  static ImageUnitCells BuildImageUnit(const std::u16string& filePath, const std::u16string& folder);

  // The batch pool's share, its queueing and its work item (batch_missions.h).
  struct __mission_data;
  static int QueueBatchChunk(__mission_data* share);
  static DWORD BatchMissionWorker(void* share);
};

JW_Point2f ScalePt(JW_Point2f point, float factor);
