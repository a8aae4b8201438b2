// Merging captured pages into the page list by the mode the scan was started in.
#include "scan_merge.h"

#include <win/messages.h>
#include <win/thread.h>

#include "logger.h"
#include "page_list.h"
#include "program_messages.h"

namespace {

void replace_current_page(ImageUnitCells first_capture) {
  const int current = g_nCurrentPage.load();
  if (current < 0 || !g_vecImageUnits.assign(static_cast<std::size_t>(current), std::move(first_capture))) {
    g_logger.LogError("[%s--%d]Re-scan without a current page, index = %d", __FUNCTION__, __LINE__, current);
  }
}

void insert_captures(std::vector<ImageUnitCells> captures, int position) {
  const std::size_t count = g_vecImageUnits.size();
  // The list may have changed since the Insert button was used; past its end means append.
  const std::size_t at = position < 0 ? 0 : std::min(static_cast<std::size_t>(position), count);
  g_vecImageUnits.insert(at, std::move(captures));
}

}  // namespace

int MergeScannedPages(std::unique_ptr<SCAN_IMPORT_JOB> job) {
  if (!job) return 0;
  const bool had_pages = !job->pages.empty();
  if (had_pages) {
    switch (g_nScanMode.load()) {
      case kScanReplaceCurrent: replace_current_page(std::move(job->pages.front())); break;
      case kScanInsert: insert_captures(std::move(job->pages), job->insertIndex); break;
      default: g_vecImageUnits.append_new_files(std::move(job->pages)); break;
    }
  }
  const HWND owner = job->owner;
  job.reset();
  win::post_message(owner, had_pages ? kMsgScanMerged : kMsgPageListUpdated, 0, 0);
  return 0;
}

std::jthread StartScanMerge(std::unique_ptr<SCAN_IMPORT_JOB> job) {
  return std::jthread([job = std::move(job)]() mutable {
    win::set_current_thread_name("scan merge");
    MergeScannedPages(std::move(job));
  });
}
