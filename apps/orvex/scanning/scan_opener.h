// Opening the scan window from the main window, and what it hands back for the page list.
#pragma once

#include <win/types.h>

#include <vector>

#include "foundation/page_record.h"
#include "foundation/scan_host_window.h"

// More pages than this are merged behind the full-screen progress dialog.
inline constexpr std::size_t kQuietMergeLimit = 500;

// False, after telling the user, when no camera of the device table is plugged in.
bool CheckScanCamera(HWND owner);

struct ScanHandOver {
  bool opened = false;                // the scan window ran
  bool had_pages = false;             // it held captured pages when it closed
  std::vector<ImageUnitCells> pages;  // those whose displayed file exists, in capture order
  bool show_progress = false;         // many pages, or an insert: the merge runs behind the progress dialog
};

// What the scan window's pages give the main window: those whose displayed file exists, and
// whether the merge runs behind the progress dialog.
ScanHandOver HandOverScannedPages(const std::vector<ImageUnitCells>& pages, int mode);

// Runs the camera check and then the scan window modally in mode (0 append, 1 re-scan the current
// page, 2 insert). pageListHasFiles: the main window shows pages already. Without captured pages
// the main window's close button is given back; with pages but none whose file exists, says so;
// the main window merges what comes back.
ScanHandOver RunScanPreview(ScanHostWindow* host, int mode, bool pageListHasFiles);
