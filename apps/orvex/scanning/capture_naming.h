// The file names of one capture in the scan window: time and barcode titles, made unique once.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The local time a capture or a recording is named after.
struct CaptureTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

CaptureTime CaptureTimeNow();
// "IMG_2026_12_18_02_03_04": the title of a capture without a barcode name.
std::u16string CaptureTimeName(const CaptureTime& time);
// "VIDEO_2026_12_18_02_03_04.mp4": the file name of a recording.
std::u16string RecordingFileName(const CaptureTime& time);

// folder + "/" + name, without doubling a trailing "/".
std::u16string JoinFolder(const std::u16string& folder, const std::u16string& name);

// The three folders a capture's files go into; the engine names all three files alike.
struct CaptureFolders {
  std::u16string storage;
  std::u16string base;
  std::u16string sources;
};

// How many files one capture yields and how they end.
enum class CaptureLayout {
  kSingle,       // one file: the title with its ending
  kSplitPair,    // a spread cut into two pages: "…L.jpg" and "…R.jpg"
  kMultiTarget,  // one file before the grab, then "…_1.jpg", "…_2.jpg", … per page found
};

// The displayed, base and source paths of one page.
struct CapturePaths {
  std::u16string display;
  std::u16string base;
  std::u16string source;
};

class CaptureNaming {
 public:
  using FileExists = std::function<bool(const std::u16string& path)>;

  // exists defaults to a look at the disk.
  explicit CaptureNaming(CaptureFolders folders, FileExists exists = {});

  // The title a barcode gives a capture, or empty when the time name must be used: a text
  // that is empty or only dots once cleaned, no room left by the folders, or a title a page of
  // this window already has. Characters not allowed in file names and control characters
  // become "_"; the cut keeps whole characters within both the folders' limit and the 255
  // bytes a file name may take with its ending, number and extension.
  std::u16string BarcodeTitle(const std::u16string& text, const std::vector<std::u16string>& taken_titles) const;

  // The pages of one capture before the grab (two for a split pair, else one). The title is
  // made unique once for all of them: "(n)" goes before ".jpg", or before "L"/"R" of a pair,
  // until no file of the capture exists in any of the three folders and no title is taken.
  // A time name ends in "S" in the single layout; a barcode title has no ending.
  std::vector<CapturePaths> NameCapture(const std::u16string& title, bool is_time_name, CaptureLayout layout,
                                        const std::vector<std::u16string>& taken_titles) const;

  // The page of the k-th target (from 1) found by a multi-target grab of first.
  CapturePaths TargetPage(const CapturePaths& first, int k) const;

  // A re-scan keeps the current page's paths; an empty base or source path takes the
  // displayed file's title (or fallback_title when there is no displayed file) in its folder.
  CapturePaths RescanPaths(const CapturePaths& current, const std::u16string& fallback_title) const;

  // The paths of a file name in the three folders.
  CapturePaths PathsOf(const std::u16string& file_name) const;

  const CaptureFolders& Folders() const { return folders_; }

 private:
  bool IsFree(const std::vector<std::u16string>& titles, const std::vector<std::u16string>& taken_titles) const;

  CaptureFolders folders_;
  FileExists exists_;
};
