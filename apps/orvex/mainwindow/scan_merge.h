// The hand-over of a scan's captured pages into the page list, on a thread of its own.
#pragma once

#include <win/types.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "page_record.h"

// Built by the scan opener when the scan window closes; the merge owns it from then on.
struct SCAN_IMPORT_JOB {
  std::vector<ImageUnitCells> pages;  // the captures whose file exists, in capture order
  HWND owner = nullptr;               // told by 456 or 1382 when the merge is done
  // Copied from the scan window for the main window; the merge does not read them.
  int scanValue = 0;
  int scanValue2 = 0;
  std::u16string scanText;
  std::u16string scanText2;
  // Insert mode: the list position the captures go in at (before the page whose Insert
  // button was used, after it for Append).
  int insertIndex = 0;
};

// Merges the job into g_vecImageUnits by g_nScanMode: append the captures not yet listed;
// replace the current page by the first capture; or insert them at the job's position.
// Posts 456 to the owner when the job held pages, else 1382; never deletes a file.
// Returns 0.
int MergeScannedPages(std::unique_ptr<SCAN_IMPORT_JOB> job);

// Runs the merge on a thread of its own; the caller keeps the thread and joins it.
std::jthread StartScanMerge(std::unique_ptr<SCAN_IMPORT_JOB> job);
