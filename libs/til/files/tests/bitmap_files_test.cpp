// BMP and PNG writing, and loading BMP, JPEG and PNG files and memory blocks.
#include "file_test_support.h"

#include <cstdlib>

using namespace files_test;

namespace {

class BitmapFiles : public FilesTest {
 protected:
  struct Loaded {
    int code = -1;
    // Starts at -2 because -1 is an answer the loader itself gives, as for empty.jpg below; an
    // output it never set stays recognisable.
    int file_type = -2;
    int fmt = -2;
    int width = 0;
    int height = 0;
    int dpi[2] = {0, 0};
    std::vector<uint8_t> pixels;
  };

  Loaded load(const std::string& name) {
    Loaded loaded;
    unsigned char* pixels = nullptr;
    loaded.code = TIL_IMAGE_To_DIB_V2(handle_, wide(name).c_str(), &loaded.file_type, &loaded.fmt, &loaded.width,
                                      &loaded.height, loaded.dpi, &pixels);
    const Block owned(pixels);
    // The row size follows the reported format: one bit for 7, eight bits for 6, 24 for anything
    // else. That is enough here, since this call refuses 32-bit pictures.
    if (pixels != nullptr)
      loaded.pixels.assign(pixels, pixels + stride(loaded.width, loaded.fmt == 7   ? 1
                                                                 : loaded.fmt == 6 ? 8
                                                                                   : 24) *
                                                static_cast<size_t>(loaded.height));
    return loaded;
  }

  std::string identify(const std::string& name, const std::string& format) {
    return run("identify -format '" + format + "' '" + path(name) + "'").output;
  }
};

TEST_F(BitmapFiles, WrittenFilesReadBackTopDownInBlueFirstOrder) {
  // Top row red, the rest blue, in R, G, B order.
  std::vector<uint8_t> rgb(stride(5, 24) * 3, 0);
  for (int x = 0; x < 5; ++x) {
    rgb[static_cast<size_t>(x) * 3] = 255;
    // Five 24-bit pixels take 15 bytes, padded to 16, so the blue byte of the first pixel in row 1
    // is at 16 + 0 + 2 = 18.
    for (int y = 1; y < 3; ++y) rgb[static_cast<size_t>(y) * stride(5, 24) + static_cast<size_t>(x) * 3 + 2] = 255;
  }
  ASSERT_EQ(TIL_DIB_To_BMP(handle_, TIL_DIB_RGB, 5, 3, rgb.data(), wide("rgb.bmp").c_str(), 300, 300), 0);
  ASSERT_EQ(TIL_DIB_To_PNG(handle_, TIL_DIB_RGB, 5, 3, rgb.data(), wide("rgb.png").c_str(), 300, 300), 0);
  for (const char* name : {"rgb.bmp", "rgb.png"}) {
    SCOPED_TRACE(name);
    // ImageMagick reads the files independently. A writer and loader that both flipped the rows or
    // swapped the channels would agree with each other, but not with red at the top and blue in
    // row 2.
    EXPECT_EQ(identify(name, "%w %h %[pixel:p{0,0}] %[pixel:p{0,2}]"), "5 3 srgb(255,0,0) srgb(0,0,255)");
    const Loaded loaded = load(name);
    ASSERT_EQ(loaded.code, 0);
    EXPECT_EQ(loaded.fmt, TIL_DIB_BGR);
    EXPECT_EQ(loaded.dpi[0], 300);
    EXPECT_EQ(loaded.pixels[0], 0);    // blue byte of the red top-left pixel
    EXPECT_EQ(loaded.pixels[2], 255);  // its red byte
  }
  EXPECT_EQ(load("rgb.bmp").file_type, 0);
  EXPECT_EQ(load("rgb.png").file_type, 13);
}

TEST_F(BitmapFiles, GrayAndBwFilesCarryTheirLevels) {
  const std::vector<uint8_t> gray = gradient(16, 4, 8);
  // 0xAA is 10101010 in binary, so pixels alternate starting with a set bit, which the BMP must
  // show as white. Sixteen pixels need two bytes, and the fill also covers the two padding bytes
  // of each row.
  const std::vector<uint8_t> bw(stride(16, 1) * 4, 0xAA);
  ASSERT_EQ(TIL_DIB_To_PNG(handle_, TIL_DIB_GRAY, 16, 4, gray.data(), wide("gray.png").c_str(), 96, 96), 0);
  ASSERT_EQ(TIL_DIB_To_BMP(handle_, TIL_DIB_BW, 16, 4, bw.data(), wide("bw.bmp").c_str(), 96, 96), 0);
  // One-bit images are accepted by the BMP writer but refused by the PNG writer.
  EXPECT_EQ(TIL_DIB_To_PNG(handle_, TIL_DIB_BW, 16, 4, bw.data(), wide("bw.png").c_str(), 96, 96),
            TIL_ERROR_INVALID_DIB_FORMAT);
  EXPECT_EQ(identify("gray.png", "%[type]"), "Grayscale");
  EXPECT_EQ(identify("bw.bmp", "%[pixel:p{0,0}] %[pixel:p{1,0}]"), "srgb(255,255,255) srgb(0,0,0)");
  const Loaded loaded_gray = load("gray.png");
  EXPECT_EQ(loaded_gray.fmt, TIL_DIB_GRAY);
  EXPECT_EQ(loaded_gray.pixels, gray);
  const Loaded loaded_bw = load("bw.bmp");
  EXPECT_EQ(loaded_bw.fmt, TIL_DIB_BW);
  // The whole buffer is compared, so the padding bytes have to come back as 0xAA too.
  EXPECT_EQ(loaded_bw.pixels, bw);
}

TEST_F(BitmapFiles, ResolutionIsStoredInDotsPerMetre) {
  const std::vector<uint8_t> pixels = gradient(4, 4, 24);
  struct Case {
    int dpi;
    const char* stored;
  };
  // A metre is 39.37 inches, so 300 dpi is stored as 11811. The -1 case is stored as 3780, which
  // is what 96 dpi comes to, while 0 is written as it is.
  for (const Case c : {Case{0, "0"}, Case{-1, "3780"}, Case{300, "11811"}}) {
    std::string name = std::to_string(c.dpi);
    name.insert(name.begin(), 'd');
    name += ".bmp";
    ASSERT_EQ(TIL_DIB_To_BMP(handle_, TIL_DIB_BGR, 4, 4, pixels.data(), wide(name).c_str(), c.dpi, c.dpi), 0);
    EXPECT_EQ(run("exiftool -s3 -PixelsPerMeterX '" + path(name) + "'").output, std::string(c.stored) + "\n");
  }
  // A file without resolution reads as 96.
  EXPECT_EQ(load("d0.bmp").dpi[1], 96);
}

// The same half-transparent PNG goes through five calls: the plain file loader and the stream
// header call accept it as BGRA, while the V2 loader, the file header call and the stream loader
// refuse it.
TEST_F(BitmapFiles, ThirtyTwoBitFilesDependOnTheLoader) {
  ASSERT_EQ(run("convert -size 6x5 xc:'rgba(10,20,30,0.5)' PNG32:'" + path("alpha.png") + "'").status, 0);
  int file_type = 0, fmt = 0, width = 0, height = 0, dpi[2] = {};
  unsigned char* pixels = nullptr;
  EXPECT_EQ(TIL_IMAGE_To_DIB(handle_, wide("alpha.png").c_str(), &file_type, &fmt, &width, &height, &pixels), 0);
  const Block owned(pixels);
  EXPECT_EQ(fmt, TIL_DIB_BGRA);
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 3), (std::vector<uint8_t>{30, 20, 10}));
  EXPECT_EQ(load("alpha.png").code, TIL_ERROR_INVALID_DIB_FORMAT);
  EXPECT_EQ(TIL_IMAGE_EXIF(handle_, wide("alpha.png").c_str(), &file_type, &fmt, &width, &height, dpi),
            TIL_ERROR_INVALID_DIB_FORMAT);
  // fmt still held BGRA from the first load, so -1 proves that the refusing call wrote to it.
  EXPECT_EQ(fmt, -1);

  const std::vector<uint8_t> bytes = read_file(path("alpha.png"));
  // A non-null start value that must never be read or freed: only a call that clears its output on
  // failure turns it into the null expected below.
  unsigned char* streamed = reinterpret_cast<unsigned char*>(1);
  EXPECT_EQ(
      TIL_STREAM_To_DIB(handle_, bytes.data(), int(bytes.size()), &file_type, &fmt, &width, &height, dpi, &streamed),
      TIL_ERROR_INVALID_DIB_FORMAT);
  EXPECT_EQ(streamed, nullptr);
  EXPECT_EQ(TIL_STREAM_EXIF(handle_, bytes.data(), int(bytes.size()), &file_type, &fmt, &width, &height, dpi), 0);
  EXPECT_EQ(fmt, TIL_DIB_BGRA);
  EXPECT_EQ(width, 6);
  EXPECT_EQ(dpi[0], 72);
}

TEST_F(BitmapFiles, OtherAndBrokenFilesAreRefused) {
  ASSERT_EQ(
      run("convert -size 4x4 xc:red '" + path("red.gif") + "' && convert -size 4x4 xc:red '" + path("red.tif") + "'")
          .status,
      0);
  ASSERT_EQ(run("convert -size 16x16 gradient:red-blue PNG8:'" + path("palette.png") + "'").status, 0);
  const std::vector<uint8_t> pixels = gradient(64, 64, 24);
  ASSERT_EQ(TIL_DIB_To_PNG(handle_, TIL_DIB_RGB, 64, 64, pixels.data(), wide("whole.png").c_str(), 96, 96), 0);
  std::vector<uint8_t> bytes = read_file(path("whole.png"));
  // The first half keeps the PNG signature and header, so the type is still recognised while the
  // pixel data ends early.
  bytes.resize(bytes.size() / 2);
  write_file(path("half.png"), bytes);
  write_file(path("empty.jpg"), {});
  struct Case {
    const char* name;
    int code;
    int file_type;
  };
  // The file type is reported even for a refused file: the GIF and TIFF are recognised, and
  // half.png still counts as 13. An empty or missing file has nothing to recognise and gives -1.
  for (const Case c : {Case{"red.gif", TIL_ERROR_UNKNOWN_IMAGE_FORMAT, 25}, Case{"red.tif", 6, 18},
                       Case{"empty.jpg", 6, -1}, Case{"missing.png", 6, -1}, Case{"half.png", 47, 13}}) {
    SCOPED_TRACE(c.name);
    const Loaded loaded = load(c.name);
    EXPECT_EQ(loaded.code, c.code);
    EXPECT_EQ(loaded.file_type, c.file_type);
    EXPECT_TRUE(loaded.pixels.empty());
  }
  // A colour-mapped PNG gives its colours.
  const Loaded palette = load("palette.png");
  EXPECT_EQ(palette.fmt, TIL_DIB_BGR);
}

TEST_F(BitmapFiles, StreamsLoadLikeFiles) {
  const std::vector<uint8_t> pixels = gradient(9, 7, 24);
  // JPEG is lossy, so the checks below cover type, format, size and resolution but not exact pixel
  // values.
  ASSERT_EQ(TIL_DIB_To_JPEG_EX(handle_, TIL_DIB_BGR, 9, 7, pixels.data(), wide("p.jpg").c_str(), 90, 150, 150), 0);
  const std::vector<uint8_t> bytes = read_file(path("p.jpg"));
  int file_type = 0, fmt = 0, width = 0, height = 0, dpi[2] = {};
  unsigned char* decoded = nullptr;
  ASSERT_EQ(
      TIL_STREAM_To_DIB(handle_, bytes.data(), int(bytes.size()), &file_type, &fmt, &width, &height, dpi, &decoded), 0);
  const Block owned(decoded);
  EXPECT_EQ(file_type, 2);
  EXPECT_EQ(fmt, TIL_DIB_BGR);
  // Checks both sides at once: 9 * 10 + 7 is 97, whereas swapped sides would give 79.
  EXPECT_EQ(width * 10 + height, 97);
  EXPECT_EQ(dpi[0], 150);
  // owned already holds the first block, so this call may overwrite decoded without losing it.
  EXPECT_EQ(TIL_STREAM_To_DIB(handle_, bytes.data(), 0, &file_type, &fmt, &width, &height, dpi, &decoded),
            TIL_ERROR_INVALID_SIZE);
  // 0x42 is the letter B, but a BMP starts with "BM", so a hundred of them match no known
  // signature.
  const std::vector<uint8_t> junk(100, 0x42);
  EXPECT_EQ(TIL_STREAM_EXIF(handle_, junk.data(), int(junk.size()), &file_type, &fmt, &width, &height, dpi),
            TIL_ERROR_UNKNOWN_IMAGE_FORMAT);
}

TEST_F(BitmapFiles, AFailedSaveKeepsTheExistingFile) {
  write_file(path("page.png"), {'o', 'l', 'd'});
  // 800 x 800 pixels of noise are 1,920,000 bytes that hardly compress, so the PNG is sure to pass
  // the 4096-byte limit partway through the save.
  const std::vector<uint8_t> pixels = noise(800, 800, 24);
  {
    const FileSizeLimit full_disk(4096);
    EXPECT_EQ(TIL_DIB_To_PNG(handle_, TIL_DIB_RGB, 800, 800, pixels.data(), wide("page.png").c_str(), 96, 96),
              TIL_ERROR_SAVE_BMP_PNG);
  }
  EXPECT_EQ(read_file(path("page.png")), (std::vector<uint8_t>{'o', 'l', 'd'}));
  // The listing includes hidden names, so this also shows that no temporary file stayed behind.
  EXPECT_EQ(folder_entries(folder_), std::vector<std::string>{"page.png"});
  // The folder does not exist, so the save cannot even begin; it gives the same code as one that
  // fails midway.
  EXPECT_EQ(TIL_DIB_To_BMP(handle_, TIL_DIB_RGB, 8, 8, pixels.data(), wide("no/such/folder.bmp").c_str(), 96, 96),
            TIL_ERROR_SAVE_BMP_PNG);
}

}  // namespace
