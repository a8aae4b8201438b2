// The longest name a file may have is written, replaced and appended to, with nothing left beside it.
#include "file_test_support.h"

using namespace files_test;

namespace {

using LongNames = FilesTest;

// Two rounds write the same three names: the first creates each file, the second meets it again,
// so the PNG is replaced while the TIFF and the PDF grow to two pages.
TEST_F(LongNames, TheLongestValidNamesAreWrittenAndAppendedTo) {
  const std::vector<uint8_t> rgb = gradient(24, 16, 24);
  // 246 letters and the 4 characters of the extension make a name of 250.
  const std::string png = std::string(246, 'p') + ".png";
  const std::string tif = std::string(246, 't') + ".tif";
  const std::string pdf = std::string(246, 'd') + ".pdf";
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(TIL_DIB_To_PNG(handle_, TIL_DIB_RGB, 24, 16, rgb.data(), wide(png).c_str(), 96, 96), TIL_ERROR_NONE);
    // The append argument is false in round 0 and true in round 1; the PDF call needs no such
    // flag.
    EXPECT_EQ(TIL_DIB_To_TIFF(handle_, TIL_DIB_RGB, 24, 16, rgb.data(), round > 0, wide(tif).c_str(), 5, 96, 96, 85),
              TIL_ERROR_NONE);
    EXPECT_EQ(TIL_DIB_To_PDF(handle_, TIL_DIB_RGB, 24, 16, rgb.data(), 96, 96, 85, wide(pdf).c_str()), TIL_ERROR_NONE);
  }
  int pages = 0;
  EXPECT_EQ(TIL_TIFF_PAGE_COUNT(handle_, wide(tif).c_str(), &pages), TIL_ERROR_NONE);
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(TIL_PDF_PAGE_COUNT(handle_, wide(pdf).c_str(), &pages), TIL_ERROR_NONE);
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(folder_entries(folder_).size(), 3u) << "no temporary is left beside them";
}

}  // namespace
