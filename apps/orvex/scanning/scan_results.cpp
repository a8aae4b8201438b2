// The scan window's pages and the engine's two answers to every capture.
#include "scan_results.h"

#include <win/text.h>

#include <filesystem>

#include "foundation/logger.h"
#include "foundation/public_data.h"
#include "scanning/capture_naming.h"
#include "scanning/front_back.h"

namespace {

// Keeps the captured pages, the strip's tiles and the capture counters in step as the engine
// answers. A capture is answered first by OnSourceSaved, which counts it and adds a tile, then by
// OnResult, which fills the tile, drops a failed page or joins a back side to its front. Outside a
// re-scan, page index and tile index are the same, so both lists must change together. The
// outcomes returned tell the window what to prompt or report.
constexpr int kFrontAndBackStyle = 4;

std::string utf8(const std::u16string& text) { return win::utf16_to_utf8(text); }

bool file_exists(const std::u16string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::exists(std::filesystem::path(utf8(path)), error);
}

// A file that is already gone is no error for std::filesystem::remove, so only real failures are
// logged.
void remove_file(const std::u16string& path) {
  if (path.empty()) return;
  std::error_code error;
  std::filesystem::remove(std::filesystem::path(utf8(path)), error);
  if (error)
    g_logger.LogError("[%s--%d]Cannot remove %s: %s", __FUNCTION__, __LINE__, utf8(path).c_str(),
                      error.message().c_str());
}

}  // namespace

ScanResults::ScanResults(ScanStripView* strip, std::u16string base_folder, bool rescan, FileCheck check_file)
    : strip_(strip), base_folder_(std::move(base_folder)), rescan_(rescan), check_file_(std::move(check_file)) {}

bool ScanResults::IsIdle(bool recording) const { return counters_.AllAnswered() && !recording; }

// Compares titles, so paths to the same title in different folders find the same page. Titles must
// therefore be unique among the pages; with duplicates the first page wins.
int ScanResults::FindPageIndex(const std::u16string& path) const {
  const std::u16string title = CPublicData::GetFileTitle(path);
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (CPublicData::GetFileTitle(pages_[i].filePath) == title) return static_cast<int>(i);
  }
  return -1;
}

std::vector<std::u16string> ScanResults::PageTitles() const {
  std::vector<std::u16string> titles;
  titles.reserve(pages_.size());
  for (const ImageUnitCells& page : pages_) titles.push_back(CPublicData::GetFileTitle(page.filePath));
  return titles;
}

void ScanResults::AddRecording(ImageUnitCells page) {
  // A recording is counted when it begins. OnSourceSaved therefore leaves the counter alone for
  // videos, or they would count twice.
  ++counters_.PageSourceCount;
  pages_.push_back(std::move(page));
}

std::u16string ScanResults::TakeLastRecording() { return std::exchange(last_recording_, {}); }

// Unlike FindPageIndex, this needs the whole path to match.
int ScanResults::FindVideoPage(const std::u16string& path) const {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i].isVideo && pages_[i].filePath == path) return static_cast<int>(i);
  }
  return -1;
}

SourceSavedOutcome ScanResults::OnSourceSaved(const std::u16string& path) {
  SourceSavedOutcome outcome;
  const int index = FindPageIndex(path);
  if (index < 0) return outcome;
  outcome.matched = true;
  const ImageUnitCells page = pages_[index];
  if (page.isVideo) {
    outcome.is_video = true;
    // Kept until TakeLastRecording empties it; a later recording overwrites one not yet taken.
    last_recording_ = page.filePath;
    if (strip_) {
      strip_->AddItem(page.previewPath, page.previewPath);
      strip_->SetItemTitle(strip_->ItemCount() - 1, CPublicData::GetFileName(page.filePath));
      strip_->Relayout();
    }
    return outcome;
  }
  ++counters_.PageSourceCount;
  if (strip_) {
    if (!rescan_) {
      strip_->AddItem(page.sourcePath, page.filePath);
    } else {
      // A re-scan shows one tile, and a second for the back side of a pair until it is joined.
      if (strip_->ItemCount() == 0 || page.synthesis == 0) strip_->AddItem(page.sourcePath, page.filePath);
      strip_->ShowItemLoading(0, true);
    }
    strip_->Relayout();
  }
  if (page.scanStyle == kFrontAndBackStyle) {
    // A non-zero synthesis marks the front side, so the back is asked for next; after a back side
    // the next sheet's front is due.
    outcome.prompt = page.synthesis != 0 ? SidePrompt::kPlaceBack : SidePrompt::kPlaceFront;
  }
  return outcome;
}

ResultOutcome ScanResults::OnResult(const std::u16string& path, int kind) {
  ResultOutcome outcome;
  int index = FindPageIndex(path);
  if (index < 0) return outcome;
  outcome.matched = true;
  // A capture the engine could not process has no page: it is not counted as processed.
  if (kind == kScanResultFailed || kind == kScanResultNotWritten) {
    ++counters_.PageFailedCount;
    outcome.failed = true;
    outcome.not_written = kind == kScanResultNotWritten;
    // Read before the page is dropped, because the index is no longer valid afterwards.
    outcome.failedStyle = pages_[index].scanStyle;
    DropFailedPage(index);
    return outcome;
  }
  ++counters_.PageResultCount;
  if (kind == kScanResultVideo) {
    outcome.is_video = true;
    const ImageUnitCells& page = pages_[index];
    if (strip_) {
      strip_->UpdateItem(index, page.previewPath, false, false);
      strip_->SetItemTitle(index, CPublicData::GetFileName(page.filePath));
      strip_->Relayout();
    }
    return outcome;
  }
  // Joining can erase the page at index, so the index is replaced by the one returned, and the
  // reference below is taken only after that.
  if (pages_[index].scanStyle == kFrontAndBackStyle) index = JoinSides(index, outcome);
  ImageUnitCells& page = pages_[index];
  ShowResult(index, page);
  page.basePath = JoinFolder(base_folder_, CPublicData::GetFileName(page.filePath));
  if (strip_) strip_->Relayout();
  return outcome;
}

// A re-scan shows its result in the first tile, whichever page it belongs to.
int ScanResults::StripIndex(int page_index) const { return rescan_ ? 0 : page_index; }

void ScanResults::DropFailedPage(int index) {
  g_logger.LogError("[%s--%d]The engine failed on %s; the page is dropped", __FUNCTION__, __LINE__,
                    utf8(pages_[index].filePath).c_str());
  pages_.erase(pages_.begin() + index);
  if (!strip_) return;
  // With pages 0 to 2 and a failure at 1, page and tile 1 both go and the old 2 becomes 1 in both
  // lists. A re-scan keeps its tile as long as a page is left.
  if (!rescan_ || pages_.empty()) strip_->RemoveItem(StripIndex(index));
  strip_->Relayout();
}

int ScanResults::JoinSides(int index, ResultOutcome& outcome) {
  const ImageUnitCells side = pages_[index];
  if (side.synthesis != 0) {
    // The front is composed onto its own file with no back, so it can be shown before the back
    // arrives.
    ComposeFrontBack(side.filePath.c_str(), nullptr, side.filePath.c_str(), side.synthOrientation, side.paperType,
                     side.dpi);
    if (file_exists(side.basePath)) {
      ComposeFrontBack(side.basePath.c_str(), nullptr, side.basePath.c_str(), side.synthOrientation, side.paperType,
                       side.dpi);
    }
    return index;
  }
  const int front_index = index - 1;
  // The front has to be the page directly before the back, of the same scan style and marked as a
  // front. Otherwise the back stays an ordinary page.
  if (front_index < 0 || pages_[front_index].scanStyle != kFrontAndBackStyle || pages_[front_index].synthesis == 0) {
    g_logger.LogError("[%s--%d]A back side without its front stays a page: %s", __FUNCTION__, __LINE__,
                      utf8(side.filePath).c_str());
    return index;
  }
  const ImageUnitCells& front = pages_[front_index];
  if (check_file_(front.filePath, "SynthesisPicture-Dst") != 0) {
    // The back is all that is left of this sheet; it stays a page of its own.
    return index;
  }
  // On failure the function returns before anything is deleted, so the back side keeps its page
  // and files.
  if (ComposeFrontBack(nullptr, side.filePath.c_str(), front.filePath.c_str(), side.synthOrientation, side.paperType,
                       side.dpi) != 0) {
    return index;
  }
  if (file_exists(front.basePath) && check_file_(front.basePath, "SynthesisPicture-Base") == 0) {
    ComposeFrontBack(nullptr, side.basePath.c_str(), front.basePath.c_str(), side.synthOrientation, side.paperType,
                     side.dpi);
  }
  // The back's files go only after its picture has been drawn into the front's displayed file.
  remove_file(side.filePath);
  remove_file(side.basePath);
  remove_file(side.sourcePath);
  // With the front at 2 and the back at 3, page and tile 3 are removed and 2 is returned, so the
  // joined front is shown again.
  pages_.erase(pages_.begin() + index);
  if (strip_) strip_->RemoveItem(index);
  outcome.back_joined = true;
  return front_index;
}

void ScanResults::ShowResult(int index, const ImageUnitCells& page) {
  if (!strip_) return;
  const int strip_index = StripIndex(index);
  if (page.isVideo) {
    strip_->SetItemUserData(strip_index, page.filePath);
  } else {
    // Refreshes the tile from the displayed file, which after a join holds both sides.
    strip_->UpdateItem(strip_index, page.filePath, true, true);
  }
  strip_->ShowItemLoading(strip_index, false);
  strip_->ScrollToEnd();
}
