// The picture reader of the programs: every refusal with its own code, found from the header
// before anything is allocated where the header tells, in bounded memory and time; and the
// pictures it does read, in the formats, sizes and resolutions the programs rely on.
#include "file_test_support.h"

#include <test_support/bounded_run.h>
#include <test_support/crafted_files.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>

using namespace files_test;
using test_support::bmp_file;
using test_support::BoundedRun;

namespace {

// Carries what one call reported, so that decoding and header reading can be compared field by
// field. The tests make files with write_jpeg, ImageMagick or crafted bytes, then pass them to
// read, which decodes, or header, which delivers no pixels. The negative starting values differ
// from the results the tests expect, so an output that was never written is noticed.
struct Read {
  int code = -1;
  int file_type = -2;
  int fmt = -2;
  int width = 0;
  int height = 0;
  int dpi[2] = {-1, -1};
  std::vector<uint8_t> pixels;
};

class PictureReader : public FilesTest {
 protected:
  // The defaults ask for no side limit of the caller's, full size and the fast decoder. Pixels are
  // copied into the vector and the library's buffer is freed on return; a call that delivers none
  // leaves the vector empty.
  Read read(const std::string& name, int max_side = 0, int reduction = 1, int flags = 0) {
    Read out;
    unsigned char* pixels = nullptr;
    out.code = TIL_PICTURE_To_DIB(handle_, wide(name).c_str(), max_side, reduction, flags, &out.file_type, &out.fmt,
                                  &out.width, &out.height, out.dpi, &pixels);
    const Block owned(pixels);
    // The copy covers whole rows with their padding, stride times height. For 1000 x 700 in 24
    // bits that is 3000 * 700 = 2100000 bytes.
    if (pixels != nullptr)
      out.pixels.assign(pixels, pixels + stride(out.width, out.fmt == TIL_DIB_GRAY   ? 8
                                                           : out.fmt == TIL_DIB_BGRA ? 32
                                                                                     : 24) *
                                             static_cast<size_t>(out.height));
    return out;
  }

  // Asks for the same facts as read without the picture, so it can succeed on a file whose pixel
  // data is damaged.
  Read header(const std::string& name, int max_side = 0) {
    Read out;
    out.code = TIL_PICTURE_EXIF(handle_, wide(name).c_str(), max_side, &out.file_type, &out.fmt, &out.width,
                                &out.height, out.dpi);
    return out;
  }

  // The dpi goes into the file as its stored resolution, which the tests expect to get back.
  void write_jpeg(const std::string& name, int width, int height, int fmt = TIL_DIB_BGR, int dpi = 96) {
    const std::vector<uint8_t> pixels = noise(width, height, fmt == TIL_DIB_GRAY ? 8 : 24);
    ASSERT_EQ(TIL_DIB_To_JPEG_EX(handle_, fmt, width, height, pixels.data(), wide(name).c_str(), 90, dpi, dpi), 0);
  }
};

TEST_F(PictureReader, RefusesEachHostileFileWithItsReasonInBoundedMemoryAndTime) {
  write_jpeg("whole.jpg", 400, 300);
  ASSERT_EQ(run("convert -size 8x8 xc:gray '" + path("small.png") + "'").status, 0);
  const std::vector<uint8_t> whole = read_file(path("whole.jpg"));
  // Gives a sound 400 x 300 JPEG a false size in its header, working on a copy so that whole stays
  // usable for the other cases.
  auto bomb = [&](uint16_t width, uint16_t height) {
    std::vector<uint8_t> jpeg = whole;
    EXPECT_TRUE(test_support::set_jpeg_size(jpeg, width, height));
    return jpeg;
  };
  std::vector<uint8_t> bad_exif = whole;
  // These 18 bytes are as long as the JFIF segment they cover, so the segments after it stay where
  // they were. The copy starts at offset 2, behind the marker that opens every JPEG.
  const uint8_t exif[] = {0xFF, 0xE1, 0x00, 0x10, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
  std::copy(std::begin(exif), std::end(exif), bad_exif.begin() + 2);  // in place of the JFIF segment
  std::vector<uint8_t> trailer = whole;
  // 3 << 20 adds 3 MiB of filler behind the end of the picture, which must not make the reader
  // refuse it.
  trailer.resize(whole.size() + (3 << 20), 0x5A);
  // Each row makes one file and names the code wanted from both ways of reading. They differ for
  // cut.jpg alone, whose header is whole while its pixels are not. The FIFO has no writer, so a
  // plain blocking open for reading would wait until the time limit.
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    int code;         // of the decoding reader
    int header_code;  // of the header alone
  } cases[] = {
      {"missing.jpg", [](const std::string&) {}, TIL_ERROR_NO_IMAGE_FILE, TIL_ERROR_NO_IMAGE_FILE},
      {"fifo.jpg", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, TIL_ERROR_NOT_REGULAR_FILE,
       TIL_ERROR_NOT_REGULAR_FILE},
      {"folder.jpg", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }, TIL_ERROR_NOT_REGULAR_FILE,
       TIL_ERROR_NOT_REGULAR_FILE},
      {"text.jpg",
       [](const std::string& p) {
         write_file(p, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
       },
       TIL_ERROR_UNKNOWN_IMAGE_FORMAT, TIL_ERROR_UNKNOWN_IMAGE_FORMAT},
      {"tiff-65535.jpg", [](const std::string& p) { write_file(p, test_support::tiff_header(65535, 65535)); },
       TIL_ERROR_UNKNOWN_IMAGE_FORMAT, TIL_ERROR_UNKNOWN_IMAGE_FORMAT},
      {"tiff-tall.jpg", [](const std::string& p) { write_file(p, test_support::tiff_header(1, 1u << 31)); },
       TIL_ERROR_UNKNOWN_IMAGE_FORMAT, TIL_ERROR_UNKNOWN_IMAGE_FORMAT},
      {"bomb-65500.jpg", [&](const std::string& p) { write_file(p, bomb(65500, 65500)); }, TIL_ERROR_PICTURE_TOO_LARGE,
       TIL_ERROR_PICTURE_TOO_LARGE},
      {"bomb-20000.jpg", [&](const std::string& p) { write_file(p, bomb(20000, 20000)); }, TIL_ERROR_PICTURE_TOO_LARGE,
       TIL_ERROR_PICTURE_TOO_LARGE},
      {"bomb-822.bmp",
       [](const std::string& p) { write_file(p, bmp_file(20000, 20000, 24, {}, std::vector<uint8_t>(768, 0x80))); },
       TIL_ERROR_PICTURE_TOO_LARGE, TIL_ERROR_PICTURE_TOO_LARGE},
      {"bomb-55.bmp", [](const std::string& p) { write_file(p, bmp_file(46000, 46000, 24, {}, {0x80})); },
       TIL_ERROR_PICTURE_TOO_LARGE, TIL_ERROR_PICTURE_TOO_LARGE},
      {"bomb.png",
       [&](const std::string& p) {
         // Real PNG contents under a false size, unlike header-only.png, where the same 65500 x
         // 65500 is expected to fail as unloadable and not as too large.
         std::vector<uint8_t> png = read_file(path("small.png"));
         ASSERT_TRUE(test_support::set_png_size(png, 65500, 65500));
         write_file(p, png);
       },
       TIL_ERROR_PICTURE_TOO_LARGE, TIL_ERROR_PICTURE_TOO_LARGE},
      {"header-only.png", [](const std::string& p) { write_file(p, test_support::png_header(65500, 65500)); },
       TIL_ERROR_LOAD_IMAGE_FILE, TIL_ERROR_LOAD_IMAGE_FILE},
      {"rows-missing.bmp",
       [](const std::string& p) {
         // The size itself is acceptable, but 4000 rows of 12000 bytes would need 48000000 bytes
         // and only 3 are there, which the header reading has to notice as well.
         write_file(p, bmp_file(4000, 4000, 24, {}, {1, 2, 3}));
       },
       TIL_ERROR_PICTURE_CUT_SHORT, TIL_ERROR_PICTURE_CUT_SHORT},
      {"cut.jpg",
       [&](const std::string& p) {
         // Two fifths of the file keep the header and lose the rest of the pixel data.
         write_file(p, std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() * 2 / 5));
       },
       TIL_ERROR_PICTURE_CUT_SHORT, 0},
      {"trailer.jpg", [&](const std::string& p) { write_file(p, trailer); }, 0, 0},
      // An Exif block that ends where its first directory should begin: FreeImage's own
      // header reading crashes on it, so it is never asked to read one.
      {"bad-exif.jpg", [&](const std::string& p) { write_file(p, bad_exif); }, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(path(c.name));
    for (const bool decode : {true, false}) {
      // The limits are 256 MiB and 20 seconds. A 20000 x 20000 picture in 24 bits takes 1200000000
      // bytes, so a reader that allocated before checking the size could not stay within them. How
      // the run ended is checked along with the code, since a crash or timeout gives no useful
      // one.
      const BoundedRun run = test_support::run_bounded([&] { return decode ? read(c.name).code : header(c.name).code; },
                                                       256, std::chrono::seconds(20));
      EXPECT_EQ(run.end, BoundedRun::End::exited) << "peak " << run.peak_mb << " MiB";
      EXPECT_EQ(run.code, decode ? c.code : c.header_code) << (decode ? "decoding" : "header");
    }
  }
}

TEST_F(PictureReader, RefusesPicturesPastTheCallersSideFromTheirHeader) {
  write_jpeg("page.jpg", 300, 200);
  // The limit is inclusive: 300 pixels pass a limit of 300 and fail one of 299.
  EXPECT_EQ(read("page.jpg", 300).code, 0);
  EXPECT_EQ(read("page.jpg", 299).code, TIL_ERROR_PICTURE_TOO_LARGE);
  EXPECT_EQ(header("page.jpg", 299).code, TIL_ERROR_PICTURE_TOO_LARGE);
  ASSERT_EQ(run("convert -size 200x300 xc:gray '" + path("tall.png") + "'").status, 0);
  // The longer side counts whichever way the picture stands; here only the height of 300 is over.
  EXPECT_EQ(read("tall.png", 299).code, TIL_ERROR_PICTURE_TOO_LARGE);
  EXPECT_EQ(read("page.jpg", -1).code, TIL_ERROR_INVALID_SIZE);
  // A reduction of 3 is refused, unlike the 1, 2, 4 and 8 used in the other tests.
  EXPECT_EQ(read("page.jpg", 0, 3).code, TIL_ERROR_INVALID_SIZE);
}

TEST_F(PictureReader, DeliversGrayColourAndAlphaOfAnyDepthWithTheStoredResolution) {
  write_jpeg("colour.jpg", 1000, 700, TIL_DIB_BGR, 300);
  write_jpeg("gray.jpg", 64, 48, TIL_DIB_GRAY);
  // The PNG32 prefix makes ImageMagick keep an alpha channel, with the value 0x80 checked at the
  // end of the test.
  ASSERT_EQ(run("convert -size 40x30 xc:'#0A141E80' 'PNG32:" + path("alpha.png") + "'").status, 0);
  // Without a stored density the reader has to report 0 and not make up a resolution.
  ASSERT_EQ(
      run("convert -size 40x30 plasma:fractal -density 1x1 -units undefined -strip '" + path("plain.jpg") + "'").status,
      0);
  // Depths the other loaders refuse.
  const struct {
    const char* name;
    const char* made;
    const char* as;
  } depths[] = {{"palette4.bmp", "gradient:red-blue -type Palette -colors 12", "BMP3"},
                {"rgb565.bmp", "gradient:red-blue -define bmp:subtype=RGB565", "BMP3"},
                {"grey16.png", "gradient: -colorspace Gray -depth 16", "PNG"},
                {"rgb48.png", "gradient:red-blue -depth 16", "PNG48"}};
  // The prefix before the file name forces the exact variant, which the extension alone would not
  // choose.
  for (const auto& d : depths)
    ASSERT_EQ(run("convert -size 16x8 " + std::string(d.made) + " -density 300 -units PixelsPerInch '" + d.as + ":" +
                  path(d.name) + "'")
                  .status,
              0)
        << d.name;
  // One bit per pixel, first pixel white: stride 4 bytes per row, bottom-up.
  write_file(path("bw.bmp"), bmp_file(3, 2, 1, {0x000000, 0xFFFFFF}, {0x80, 0, 0, 0, 0x80, 0, 0, 0}));
  // The file types are 0 for BMP, 2 for JPEG and 13 for PNG. The palette and RGB565 pictures are
  // wanted as BGR, and 16-bit samples come down to 8.
  const struct {
    const char* name;
    int file_type;
    int fmt;
    int dpi;
  } pictures[] = {
      {"colour.jpg", 2, TIL_DIB_BGR, 300}, {"gray.jpg", 2, TIL_DIB_GRAY, 96},     {"alpha.png", 13, TIL_DIB_BGRA, 0},
      {"plain.jpg", 2, TIL_DIB_BGR, 0},    {"bw.bmp", 0, TIL_DIB_GRAY, 0},        {"palette4.bmp", 0, TIL_DIB_BGR, 300},
      {"rgb565.bmp", 0, TIL_DIB_BGR, 300}, {"grey16.png", 13, TIL_DIB_GRAY, 300}, {"rgb48.png", 13, TIL_DIB_BGR, 300},
  };
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.name);
    const Read decoded = read(p.name);
    const Read facts = header(p.name);
    ASSERT_EQ(decoded.code, 0);
    ASSERT_EQ(facts.code, 0);
    EXPECT_EQ(decoded.file_type, p.file_type);
    EXPECT_EQ(decoded.fmt, p.fmt);
    EXPECT_EQ(facts.fmt, p.fmt);
    // One axis is checked on the decoded result and the other on the header's. BMP and PNG store
    // pixels per metre, so 300 dpi is kept as about 11811, and 11811 * 0.0254 = 299.9994 has to be
    // rounded to 300, not cut to 299.
    EXPECT_EQ(decoded.dpi[0], p.dpi);
    EXPECT_EQ(facts.dpi[1], p.dpi);
    EXPECT_EQ(facts.width, decoded.width);
    EXPECT_EQ(facts.height, decoded.height);
  }
  // The leading bit of 0x80 picks the white palette entry and the next two the black one, giving
  // 255, 0, 0. The fourth byte of each row is padding up to a multiple of 4.
  EXPECT_EQ(read("bw.bmp").pixels, std::vector<uint8_t>({255, 0, 0, 0, 255, 0, 0, 0}));
  EXPECT_EQ(read("alpha.png").pixels[3], 0x80);
}

// The loaders' fast way by default; accurately on request, the pixels libjpeg's own djpeg gives.
TEST_F(PictureReader, DecodesJpegsFastOrAccurately) {
  write_jpeg("photo.jpg", 97, 61);
  // The integer transform is named outright, so the reference does not hang on djpeg's default.
  ASSERT_EQ(run("djpeg -dct int -pnm -outfile '" + path("photo.ppm") + "' '" + path("photo.jpg") + "'").status, 0);
  const std::vector<uint8_t> ppm = read_file(path("photo.ppm"));
  // Taking the last 97 * 61 * 3 = 17751 bytes skips the PPM header whatever its length.
  const std::vector<uint8_t> rgb(ppm.end() - 97 * 61 * 3, ppm.end());
  const Read accurate = read("photo.jpg", 0, 1, TIL_PICTURE_ACCURATE);
  ASSERT_EQ(accurate.code, 0);
  bool same = true;
  // The PPM packs 97 * 3 = 291 bytes a row in RGB, while the reader's rows are stride(97, 24)
  // apart in BGR; channel c therefore matches channel 2 - c. Padding bytes are left out of the
  // comparison.
  for (int y = 0; y < 61; ++y)
    for (int x = 0; x < 97; ++x)
      for (int c = 0; c < 3; ++c)
        same = same && accurate.pixels[y * stride(97, 24) + x * 3 + c] == rgb[(y * 97 + x) * 3 + 2 - c];
  EXPECT_TRUE(same);
  const Read fast = read("photo.jpg");
  ASSERT_EQ(fast.code, 0);
  // If both ways gave the same pixels, the flag would have had no effect and the check above would
  // prove nothing.
  EXPECT_FALSE(fast.pixels == accurate.pixels);
  // Flag value 2 is unknown to the reader and refused, not ignored.
  EXPECT_EQ(read("photo.jpg", 0, 1, 2).code, TIL_ERROR_INVALID_SIZE);
}

TEST_F(PictureReader, ReducesJpegsWhileDecodingAndNothingElse) {
  write_jpeg("photo.jpg", 1000, 700);
  int file_type = 0, fmt = 0, width = 0, height = 0;
  unsigned char* pixels = nullptr;
  ASSERT_EQ(TIL_IMAGE_To_DIB(handle_, wide("photo.jpg").c_str(), &file_type, &fmt, &width, &height, &pixels), 0);
  const Block owned(pixels);
  const Read whole = read("photo.jpg");
  // At full size and with no flags the reader must give exactly the pixels of the general loader,
  // padding included.
  EXPECT_TRUE(whole.pixels == std::vector<uint8_t>(pixels, pixels + stride(width, 24) * static_cast<size_t>(height)));
  // Reduced sides round up: 700 / 8 = 87.5 becomes 88, while 1000 / 8 = 125 comes out even.
  for (const auto& [reduction, w, h] : {std::tuple{2, 500, 350}, std::tuple{4, 250, 175}, std::tuple{8, 125, 88}}) {
    SCOPED_TRACE(reduction);
    const Read reduced = read("photo.jpg", 0, reduction);
    ASSERT_EQ(reduced.code, 0);
    EXPECT_EQ(reduced.width, w);
    EXPECT_EQ(reduced.height, h);
  }
  ASSERT_EQ(run("convert -size 120x80 xc:gray '" + path("page.png") + "'").status, 0);
  // A PNG ignores the reduction and keeps its 120 pixels, so a caller must go by the width
  // returned and not by the one it asked for.
  EXPECT_EQ(read("page.png", 0, 8).width, 120);
}

}  // namespace
