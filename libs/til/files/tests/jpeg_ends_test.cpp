// Where a JPEG ends: phone cameras append their own data after the end marker, from a few
// bytes to megabytes, and such files load as the bare picture; a file whose data ends
// before its picture does is cut short and refused by every loader; and the loaders
// decode exactly the pixels FreeImage's own loader gives.
#include "file_test_support.h"

#include <FreeImage.h>

#include <random>

using namespace files_test;

namespace {

// A loader's result in one shape, so the loaders can be compared. The pixel vector stays empty
// when a loader hands out no pixels.
struct Loaded {
  int code = -1;
  int fmt = -1;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// The loaders return a pointer without a length, so the size is worked out from the format: 32
// bits for BGRA and RGBA, 8 for grey and 24 for the rest, with row padding included through
// stride.
size_t pixel_bytes(int fmt, int width, int height) {
  const int bits = fmt == TIL_DIB_BGRA || fmt == TIL_DIB_RGBA ? 32 : fmt == TIL_DIB_GRAY ? 8 : 24;
  return stride(width, bits) * static_cast<size_t>(height);
}

// Takes over the library's buffer: the Block frees it on return, after the bytes have been copied.
// A null pointer skips the copy.
Loaded taken(int code, int fmt, int width, int height, unsigned char* pixels) {
  const Block owned(pixels);
  Loaded loaded{code, fmt, width, height, {}};
  if (pixels != nullptr) loaded.pixels.assign(pixels, pixels + pixel_bytes(fmt, width, height));
  return loaded;
}

// The C++ standard fixes the output of mt19937, so a seed gives the same bytes on every run and a
// failure can be repeated.
std::vector<uint8_t> random_bytes(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

class JpegEnds : public FilesTest {
 protected:
  // Every loader that reads JPEG files or blocks, by name.
  enum class Loader {
    // The scoped traces print these as numbers, starting with image as 0.
    image,
    image_v2,
    stream,
    any_document
  };

  // Sends one file through the chosen loader. The stream case reads the file first and passes its
  // bytes as a block, so the four cases see the same data.
  Loaded load(Loader loader, const std::string& name) {
    int file_type = 0, fmt = 0, width = 0, height = 0, dpi[2] = {};
    unsigned char* pixels = nullptr;
    int code = -1;
    switch (loader) {
      case Loader::image:
        code = TIL_IMAGE_To_DIB(handle_, wide(name).c_str(), &file_type, &fmt, &width, &height, &pixels);
        break;
      case Loader::image_v2:
        code = TIL_IMAGE_To_DIB_V2(handle_, wide(name).c_str(), &file_type, &fmt, &width, &height, dpi, &pixels);
        break;
      case Loader::stream: {
        const std::vector<uint8_t> bytes = read_file(path(name));
        code = TIL_STREAM_To_DIB(handle_, bytes.data(), static_cast<int>(bytes.size()), &file_type, &fmt, &width,
                                 &height, dpi, &pixels);
        break;
      }
      case Loader::any_document:
        code = TIL_IMAGE_To_DIB_EX(handle_, wide(name).c_str(), 1, 96, &fmt, &width, &height, &pixels);
        break;
    }
    return taken(code, fmt, width, height, pixels);
  }

  // A baseline picture of noise from the library's encoder, or a progressive one.
  std::vector<uint8_t> picture(bool progressive) {
    const std::vector<uint8_t> pixels = noise(120, 90, 24);
    EXPECT_EQ(
        TIL_DIB_To_JPEG_EX(handle_, TIL_DIB_BGR, 120, 90, pixels.data(), wide("baseline.jpg").c_str(), 90, 96, 96), 0);
    if (!progressive) return read_file(path("baseline.jpg"));
    EXPECT_EQ(run("convert '" + path("baseline.jpg") + "' -interlace JPEG '" + path("progressive.jpg") + "'").status,
              0);
    return read_file(path("progressive.jpg"));
  }

  static constexpr Loader kLoaders[] = {Loader::image, Loader::image_v2, Loader::stream, Loader::any_document};
};

TEST_F(JpegEnds, DataAfterTheEndMarkerLoadsAsTheBarePicture) {
  const std::string note = "camera maker's own data";
  // The trailers try different ways to misjudge the end. A second picture brings its own start and
  // end markers, so searching backwards for the last end marker would stop at the wrong one. The
  // long noise is likely to contain that marker's two bytes by chance.
  const struct {
    const char* name;
    std::vector<uint8_t> trailer;
  } trailers[] = {
      {"ten bytes", std::vector<uint8_t>(note.begin(), note.begin() + 10)},
      {"a kilobyte of zeros", std::vector<uint8_t>(1024, 0)},
      {"another picture", picture(false)},
      {"64 KiB of noise", random_bytes(64 * 1024, 1)},
      {"3 MiB of noise", random_bytes(3 * 1024 * 1024, 2)},
  };
  for (const bool progressive : {false, true}) {
    const std::vector<uint8_t> bare = picture(progressive);
    write_file(path("bare.jpg"), bare);
    for (const Loader loader : kLoaders) {
      // The reference comes from the same loader without the trailer, so a difference can only be
      // due to the added bytes and not to how two loaders differ.
      const Loaded expected = load(loader, "bare.jpg");
      ASSERT_EQ(expected.code, 0);
      for (const auto& trailer : trailers) {
        SCOPED_TRACE(std::string(trailer.name) + (progressive ? ", progressive" : ", baseline") + ", loader " +
                     std::to_string(static_cast<int>(loader)));
        std::vector<uint8_t> bytes = bare;
        bytes.insert(bytes.end(), trailer.trailer.begin(), trailer.trailer.end());
        write_file(path("trailer.jpg"), bytes);
        const Loaded loaded = load(loader, "trailer.jpg");
        ASSERT_EQ(loaded.code, 0);
        EXPECT_EQ(loaded.fmt, expected.fmt);
        EXPECT_EQ(loaded.width, 120);
        EXPECT_EQ(loaded.height, 90);
        // Compared inside EXPECT_TRUE so that a mismatch does not print tens of thousands of
        // bytes.
        EXPECT_TRUE(loaded.pixels == expected.pixels);
      }
    }
  }
}

TEST_F(JpegEnds, FilesCutBeforeTheirPictureEndsAreRefusedByEveryLoader) {
  for (const bool progressive : {false, true}) {
    const std::vector<uint8_t> whole = picture(progressive);
    // The first two cuts lose picture data. The last removes just the two bytes of the end marker,
    // so the picture data is complete and the file must still be refused.
    const struct {
      const char* name;
      size_t length;
    } cuts[] = {{"40 %", whole.size() * 2 / 5}, {"90 %", whole.size() * 9 / 10}, {"no end marker", whole.size() - 2}};
    for (const auto& cut : cuts) {
      write_file(path("cut.jpg"), std::vector<uint8_t>(whole.begin(), whole.begin() + cut.length));
      for (const Loader loader : kLoaders) {
        SCOPED_TRACE(std::string(cut.name) + (progressive ? ", progressive" : ", baseline") + ", loader " +
                     std::to_string(static_cast<int>(loader)));
        const Loaded loaded = load(loader, "cut.jpg");
        // The stream loader has an error code of its own; the three that open a file share
        // another.
        EXPECT_EQ(loaded.code, loader == Loader::stream ? TIL_ERROR_MEMORY_STREAM : TIL_ERROR_LOAD_IMAGE_FILE);
        EXPECT_TRUE(loaded.pixels.empty());
      }
    }
  }
}

TEST_F(JpegEnds, PixelsAreThoseOfFreeImagesOwnLoader) {
  // Covers grey, reduced and full colour sampling, progressive order, density per inch and per
  // centimetre, and CMYK, where a loader's conversion could drift from FreeImage's.
  const char* const kinds[] = {
      "-colorspace Gray",
      "-sampling-factor 4:2:0",
      "-sampling-factor 4:2:2 -interlace JPEG",
      "-sampling-factor 4:4:4 -density 300 -units PixelsPerInch",
      "-density 118 -units PixelsPerCentimeter",
      "-colorspace CMYK",
  };
  for (const char* kind : kinds) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(run("convert -size 97x61 plasma:fractal -quality 85 " + std::string(kind) + " '" + path("kind.jpg") + "'")
                  .status,
              0);
    FIBITMAP* reference = FreeImage_Load(FIF_JPEG, path("kind.jpg").c_str(), 0);
    ASSERT_NE(reference, nullptr);
    const unsigned bits = FreeImage_GetBPP(reference);
    // FreeImage gives dots per metre, and 39.37 inches make a metre. 118 per centimetre is 11800
    // per metre, which divides to 299.7 and rounds to 300.
    const unsigned dpi = static_cast<unsigned>(FreeImage_GetDotsPerMeterX(reference) / 39.37 + 0.5);
    std::vector<uint8_t> expected;
    // FreeImage keeps the bottom row first, so counting down from 60 puts the 61 rows in top-down
    // order, as the library returns them.
    for (int row = 60; row >= 0; --row) {
      const BYTE* line = FreeImage_GetScanLine(reference, row);
      // 97 pixels of 24 bits are 291 bytes, which FreeImage pads to a multiple of four. The
      // padding is copied as well and so takes part in the comparison.
      expected.insert(expected.end(), line, line + stride(97, static_cast<int>(bits)));
    }
    FreeImage_Unload(reference);

    int file_type = 0, fmt = 0, width = 0, height = 0, resolution[2] = {};
    unsigned char* pixels = nullptr;
    const int code =
        TIL_IMAGE_To_DIB_V2(handle_, wide("kind.jpg").c_str(), &file_type, &fmt, &width, &height, resolution, &pixels);
    const Loaded loaded = taken(code, fmt, width, height, pixels);
    ASSERT_EQ(loaded.code, 0);
    // Grey stays at 8 bits and the other kinds, CMYK included, are expected as 24-bit BGR.
    EXPECT_EQ(loaded.fmt, bits == 8 ? TIL_DIB_GRAY : TIL_DIB_BGR);
    // A picture without a usable density is reported as 96 rather than 0.
    EXPECT_EQ(resolution[0], dpi < 1 ? 96 : static_cast<int>(dpi));
    EXPECT_TRUE(loaded.pixels == expected);
  }
}

}  // namespace
