// What the scan window's pages give the main window: pages with files, in capture order, and when
// the merge runs behind the progress dialog.
#include "scanning/scan_opener.h"

#include <test_support/temporary_folder.h>

#include <gtest/gtest.h>
#include <win/text.h>

#include <fstream>
#include <string>

#include "foundation/page_list.h"

namespace {

TEST(ScanHandOver, PagesWithFilesInCaptureOrderAndTheProgressDialogByTable) {
  // The limit lies between 500 and 501 pages when appending, while an insert shows the dialog even
  // for one page.
  struct Case {
    const char* what;
    int pages;
    int missing_every;  // every n-th page has no file; 0 none
    int mode;
    std::size_t handed;
    bool progress;
  } const cases[] = {
      {"no capture", 0, 0, kScanAppend, 0, false},
      {"the second of three lost", 3, 2, kScanAppend, 2, false},
      {"500 pages merge quietly", 500, 0, kScanAppend, 500, false},
      {"501 pages show the progress", 501, 0, kScanAppend, 501, true},
      {"an insert shows it for one page", 1, 0, kScanInsert, 1, true},
      {"a re-scan whose file is gone", 1, 1, kScanReplaceCurrent, 0, false},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.what);
    // A fresh folder for each case: the names start again at IMG_0.jpg, and a file left by an
    // earlier case would make a page that should be lost look present.
    test_support::TemporaryFolder folder;
    std::vector<ImageUnitCells> pages(static_cast<std::size_t>(entry.pages));
    std::vector<std::u16string> with_files;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const std::string file = (folder / ("IMG_" + std::to_string(i) + ".jpg")).string();
      pages[i].filePath = win::utf8_to_utf16(file);
      // Zero is tested first because the remainder by zero is undefined. With 3 pages and every
      // second one missing, only i = 1 gets no file, so two are handed over.
      if (entry.missing_every == 0 || (i + 1) % static_cast<std::size_t>(entry.missing_every) != 0) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the hand-over looks for it.
        std::ofstream(file) << "page";
        with_files.push_back(pages[i].filePath);
      }
    }
    const ScanHandOver hand_over = HandOverScannedPages(pages, entry.mode);
    // Follows the captures, not the pages handed over: the re-scan whose file is gone still had
    // pages.
    EXPECT_EQ(hand_over.had_pages, entry.pages > 0);
    EXPECT_EQ(hand_over.show_progress, entry.progress);
    ASSERT_EQ(hand_over.pages.size(), entry.handed);
    for (std::size_t i = 0; i < with_files.size(); ++i) EXPECT_EQ(hand_over.pages[i].filePath, with_files[i]);
  }
}

}  // namespace
