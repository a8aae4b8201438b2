// Pictures of the drawing layer compared with golden PNG files.
#include "picture_compare.h"

#include <cairo.h>
#include <cstdlib>
#include <filesystem>

namespace movanx_test {

namespace {

// Saves a drawn picture as a PNG and compares it with its golden file through cairo surfaces.
// matches_golden converts the picture with to_surface, writes the screenshot, reads the golden
// file with from_png and counts the pixels that differ too much. A Picture has tight rows of 3
// bytes a pixel, while cairo uses 4 bytes a pixel and its own stride, so both converters copy
// pixel by pixel. They rely on a little-endian machine, where blue comes first in cairo's pixel.
cairo_surface_t* to_surface(const Picture& picture) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
  uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* from = picture.pixel(x, y);
      uint8_t* to = data + std::size_t(y) * stride + x * 4;
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
      to[3] = 0xFF;
    }
  }
  // cairo has to be told that the pixels were written directly, before it uses the surface again.
  cairo_surface_mark_dirty(surface);
  return surface;
}

// On failure it returns false and leaves the picture as it was.
bool from_png(const std::filesystem::path& file, Picture& picture) {
  // For an unreadable file cairo returns a surface in an error state, not null, so the status
  // decides and the destroy below suits both paths.
  cairo_surface_t* surface = cairo_image_surface_create_from_png(file.c_str());
  const bool read = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  if (read) {
    picture.width = cairo_image_surface_get_width(surface);
    picture.height = cairo_image_surface_get_height(surface);
    picture.bgr.resize(std::size_t(picture.width) * picture.height * 3);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const uint8_t* from = data + std::size_t(y) * stride + x * 4;
        uint8_t* to = picture.bgr.data() + (std::size_t(y) * picture.width + x) * 3;
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
      }
    }
  }
  cairo_surface_destroy(surface);
  return read;
}

}  // namespace

::testing::AssertionResult matches_golden(const std::string& name, const Picture& picture) {
  const std::filesystem::path screenshots = std::filesystem::path("screenshots") / "movanx";
  std::filesystem::create_directories(screenshots);
  cairo_surface_t* surface = to_surface(picture);
  // Written before any comparison, so the picture is there to look at when the test fails.
  cairo_surface_write_to_png(surface, (screenshots / (name + ".png")).c_str());
  const std::filesystem::path golden = std::filesystem::path(MOVANX_GOLDEN_DIR) / (name + ".png");
  const char* update = std::getenv("ORVEX_MOVANX_UPDATE_GOLDEN");
  // The golden file is rewritten before it is read, so an update run compares the picture with its
  // own copy.
  if (update != nullptr && std::string(update) == "1") cairo_surface_write_to_png(surface, golden.c_str());
  cairo_surface_destroy(surface);
  Picture expected;
  if (!from_png(golden, expected)) return ::testing::AssertionFailure() << "no golden picture " << golden;
  // The loop below indexes both pictures with one offset, so their sizes must agree first.
  if (expected.width != picture.width || expected.height != picture.height) {
    return ::testing::AssertionFailure() << name << ": size differs from the golden picture";
  }
  int differing = 0;
  for (std::size_t i = 0; i < picture.bgr.size(); i += 3) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int(picture.bgr[i + c]) - int(expected.bgr[i + c])) > 48) {
        ++differing;
        // One channel over the limit is enough; going on could count the same pixel up to three
        // times.
        break;
      }
    }
  }
  // The 0.5 % limit in whole numbers: of 320 x 240 = 76,800 pixels, 384 may differ and 385 fail.
  if (differing * 200 > picture.width * picture.height) {
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ; see screenshots/movanx/"
                                         << name << ".png";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace movanx_test
