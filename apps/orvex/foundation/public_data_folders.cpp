// The program folder, the derived user folders, the storage-folder rule and the close-time clean-up.
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <sys/stat.h>

#include <win/folders.h>
#include <win/messages.h>
#include <win/text.h>

#include "app_paths.h"
#include "conctrl_ini.h"
#include "file_functions.h"
#include "logger.h"
#include "public_data.h"

namespace {

// Empty when the known folder is unknown: a derived folder never becomes a relative path.
// A fresh Linux account may lack the known folder itself (~/Documents, ~/.local/share): it
// is made too, as the desktop would.
std::u16string derived_folder(const std::u16string& known, std::u16string_view suffix, mode_t mode, int& error) {
  // An empty result has two meanings, told apart by error: 0 means the known folder was unknown,
  // any other value is the errno of the failed mkdir.
  error = 0;
  if (known.empty()) return {};
  std::u16string folder = known + std::u16string(suffix);
  const std::string path = win::utf16_to_utf8(folder);
  struct stat info {};
  // A folder already there is returned as it stands, so mode applies only to one made here. A
  // plain file of that name fails this test and then makes mkdir fail.
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return folder;
  std::error_code ignored;
  // mkdir makes one level only, so the parents must exist first. A failure here needs no report of
  // its own, since the mkdir below then fails and gives the reason.
  std::filesystem::create_directories(win::utf16_to_utf8(known), ignored);
  if (::mkdir(path.c_str(), mode) != 0) {
    error = errno;
    return {};
  }
  return folder;
}

}  // namespace

// The first call fills the cached folder and later calls return it. The lock keeps two threads
// from filling it at once and is still held while the result is copied. The closing "/" lets a
// caller append a name directly.
std::u16string CPublicData::GetModulePath() {
  static std::mutex fill;
  std::lock_guard lock(fill);
  if (g_appPaths.programFolder.empty()) {
    g_appPaths.programFolder = win::utf8_to_utf16(win::program_folder().string()) + u"/";
  }
  return g_appPaths.programFolder;
}

std::u16string CPublicData::GetTavoTempPath() {
  int error = 0;
  // Mode 0700 keeps the temporary files to the user. An unknown data folder gives an empty result
  // with error 0, so it is returned without a log line.
  std::u16string folder = derived_folder(roamingAppDataFolder, u"/OrvexTemp/", 0700, error);
  if (error != 0) {
    g_logger.LogError("[%s--%d]CreateDirectory For Temp Failed! FileName = %s,GLE = %d", "CPublicData::GetTavoTempPath",
                      __LINE__, WideToAnsi(roamingAppDataFolder + u"/OrvexTemp/").c_str(), error);
  }
  return folder;
}

// The error is dropped here: a caller sees an empty string both for an unknown documents folder
// and for a failed mkdir. The process's umask narrows the 0777.
std::u16string CPublicData::GetDocPath() {
  int error = 0;
  return derived_folder(documentsFolder, u"/OrvexDoc/", 0777, error);
}

std::u16string CPublicData::GetInfoPath() {
  int error = 0;
  // Settings, account files and logs are the user's own.
  return derived_folder(roamingAppDataFolder, u"/OrvexInfo/", 0700, error);
}

// The temporary tree is deleted before WM_CLOSE is posted, so the main window is asked to close
// only after the deletion call has returned.
DWORD CPublicData::DeleteTmpFiles(HWND mainWindow) {
  DeleteFolderTree(g_appPaths.tempFolder);
  g_logger.LogInfo("[%s-Close_MainProgram-%d]PostMessage To Close MainWindow", "CPublicData::DeleteTmpFiles", __LINE__);
  win::post_message(mainWindow, WM_CLOSE, 0, 0);
  return 0;
}

// Must run before the folder getters, which return an empty path while these two variables are
// empty. The size test in the loops leaves a bare "/" whole.
void GetKnownFolders() {
  documentsFolder = win::utf8_to_utf16(win::documents_folder().string());
  roamingAppDataFolder = win::utf8_to_utf16(win::data_home_folder().string());
  // Known folders carry no trailing separator: every suffix begins with one.
  while (documentsFolder.size() > 1 && documentsFolder.back() == u'/') documentsFolder.pop_back();
  while (roamingAppDataFolder.size() > 1 && roamingAppDataFolder.back() == u'/') roamingAppDataFolder.pop_back();
}

// A saved path is used only if it is set and __mkdir accepts it; otherwise the default folder is
// tried. The temporary folder must already be set, since the work folders are built from it.
void ApplyStorageFolderRule() {
  const std::u16string saved = g_conctrlIni.GetString(u"SettingInfo", u"SavePath", u"");
  if (!saved.empty() && __mkdir(saved)) {
    g_appPaths.scanSaveFolder = saved;
    g_logger.LogInfo("[%s--%d]ScanStoragePath = %s", "ApplyStorageFolderRule", __LINE__,
                     CPublicData::WideToAnsi(saved).c_str());
  } else {
    g_appPaths.scanSaveFolder = CPublicData::GetDocPath() + u"sources";
    const std::u16string& folder = g_appPaths.scanSaveFolder;
    if (__mkdir(folder)) {
      g_logger.LogInfo("[%s--%d]DefaultScanPath = %s", "ApplyStorageFolderRule", __LINE__,
                       CPublicData::WideToAnsi(folder).c_str());
    } else {
      // The flag is only ever cleared here, not set. The default path stays in scanSaveFolder even
      // so, and the rest of the function still runs.
      storageFolderReady = 0;
      g_logger.LogError("[%s--%d]default scan storage image path is not available", "ApplyStorageFolderRule", __LINE__);
    }
  }
  g_appPaths.storageFolder = g_appPaths.scanSaveFolder;
  const std::u16string& temp = g_appPaths.tempFolder;
  // No separator is added, so tempFolder must end with "/": "/x/OrvexTemp/" gives
  // "/x/OrvexTemp/sources".
  g_appPaths.sourcesFolder = temp + u"sources";
  g_appPaths.linesFolder = temp + u"lines";
  g_appPaths.baseFolder = temp + u"base";
  g_appPaths.base4impFolder = temp + u"base4imp";
  g_appPaths.thumbnailFolder = temp + u"thumbnail";
  g_appPaths.manualFolder = temp + u"manual";
  // Called last, once all six work paths hold their new values.
  ResetWorkFolders();
}
