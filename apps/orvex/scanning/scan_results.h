// The scan window's pages and their two answers from the engine: source saved, result ready.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/page_record.h"
#include "scanning/scan_state.h"
#include "scanning/scan_strip_view.h"

// lParam of a result: 0 an image or a recording handed on, 1 a video page, 2 a capture the
// engine failed to process, 3 a capture whose processed page the disk would not take.
enum ScanResultKind : int {
  kScanResultPage = 0,
  kScanResultVideo = 1,
  kScanResultFailed = 2,
  kScanResultNotWritten = 3,
};

// The prompt the camera's overlay shows after a front-and-back side was saved.
enum class SidePrompt {
  kNone,
  kPlaceBack,
  kPlaceFront
};

struct SourceSavedOutcome {
  bool matched = false;
  bool is_video = false;
  SidePrompt prompt = SidePrompt::kNone;
};

struct ResultOutcome {
  bool matched = false;
  bool failed = false;
  // The failure was the processed page's write (a full disk), not the page step.
  bool not_written = false;
  bool is_video = false;
  // A back side was drawn into its front page and left the pages.
  bool back_joined = false;
  // The scan style of a capture that failed.
  int failedStyle = 0;
};

class ScanResults {
 public:
  // 0 when the page file is valid, else its status; the window shows why it is not.
  using FileCheck = std::function<int(const std::u16string& path, const char* call_info)>;

  // strip is borrowed and may be null; base_folder is the "base" working folder.
  ScanResults(ScanStripView* strip, std::u16string base_folder, bool rescan, FileCheck check_file);

  std::vector<ImageUnitCells>& Pages() { return pages_; }
  const std::vector<ImageUnitCells>& Pages() const { return pages_; }
  ScanCaptureCounters& Counters() { return counters_; }
  const ScanCaptureCounters& Counters() const { return counters_; }
  // Every saved source has its result and nothing records.
  bool IsIdle(bool recording) const;

  // The first page whose displayed file has the title of path; -1 when none.
  int FindPageIndex(const std::u16string& path) const;
  // The titles of all pages' displayed files, which new captures must not take.
  std::vector<std::u16string> PageTitles() const;

  // A recording began: its page joins and counts as a source.
  void AddRecording(ImageUnitCells page);
  // The displayed path of the recording whose source arrived last, emptied when taken.
  std::u16string TakeLastRecording();
  const std::u16string& LastRecording() const { return last_recording_; }
  // The first video page showing path; -1 when none.
  int FindVideoPage(const std::u16string& path) const;

  SourceSavedOutcome OnSourceSaved(const std::u16string& path);
  ResultOutcome OnResult(const std::u16string& path, int kind);

 private:
  int StripIndex(int page_index) const;
  void DropFailedPage(int index);
  // Draws a front-and-back side into its page; returns the index of the page to show.
  int JoinSides(int index, ResultOutcome& outcome);
  void ShowResult(int index, const ImageUnitCells& page);

  ScanStripView* strip_;
  std::u16string base_folder_;
  bool rescan_;
  FileCheck check_file_;
  std::vector<ImageUnitCells> pages_;
  ScanCaptureCounters counters_;
  std::u16string last_recording_;
};
