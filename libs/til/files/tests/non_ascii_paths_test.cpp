// Every writer and loader takes paths outside ASCII, in folders and names alike.
#include "file_test_support.h"

#include <filesystem>

using namespace files_test;

namespace {

using NonAsciiPaths = FilesTest;

// Four files are written below a non-ASCII folder, the PDF from the JPEG and PNG just made, and
// each is then loaded back through the same UTF-16 path.
TEST_F(NonAsciiPaths, WritersAndLoadersAgreeOnUtf8Names) {
  std::filesystem::create_directory(path("扫描 ü"));
  const std::vector<uint8_t> rgb = gradient(24, 16, 24);
  const std::u16string jpeg = wide("扫描 ü/页 1.jpg");
  const std::u16string png = wide("扫描 ü/页 2.png");
  const std::u16string tiff = wide("扫描 ü/书 é.tif");
  const std::u16string pdf = wide("扫描 ü/书 é.pdf");
  ASSERT_EQ(TIL_DIB_To_JPEG_EX(handle_, TIL_DIB_RGB, 24, 16, rgb.data(), jpeg.c_str(), 85, 96, 96), 0);
  ASSERT_EQ(TIL_DIB_To_PNG(handle_, TIL_DIB_RGB, 24, 16, rgb.data(), png.c_str(), 96, 96), 0);
  ASSERT_EQ(TIL_DIB_To_TIFF(handle_, TIL_DIB_RGB, 24, 16, rgb.data(), false, tiff.c_str(), 5, 96, 96, 85), 0);
  ASSERT_EQ(TIL_IMAGE_To_PDF(handle_, jpeg.c_str(), 85, pdf.c_str()), 0);
  // The second call on the same PDF adds a page, hence the two pages expected below.
  ASSERT_EQ(TIL_IMAGE_To_PDF(handle_, png.c_str(), 85, pdf.c_str()), 0);

  for (const std::u16string* document : {&jpeg, &png, &tiff, &pdf}) {
    int fmt = -1, width = 0, height = 0;
    unsigned char* pixels = nullptr;
    EXPECT_EQ(TIL_IMAGE_To_DIB_EX(handle_, document->c_str(), -1, 96, &fmt, &width, &height, &pixels), 0);
    // The loader hands over the pixels, and Block releases them at the end of each pass.
    const Block owned(pixels);
    EXPECT_EQ(width, 24);
  }
  // pdfinfo pads its columns, so tr squeezes the blanks to one before the comparison.
  EXPECT_EQ(run("pdfinfo '" + path("扫描 ü/书 é.pdf") + "' | grep '^Pages:' | tr -s ' '").output, "Pages: 2\n");
  // Exactly the four documents, so no temporary stayed behind.
  EXPECT_EQ(folder_entries(path("扫描 ü")).size(), 4u);
}

}  // namespace
