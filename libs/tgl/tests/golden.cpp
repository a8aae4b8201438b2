// Comparing pictures with golden files within a tolerance, and saving each compared picture.
#include "golden.h"

#include <cairo.h>

#include <cstdlib>
#include <filesystem>

namespace tgl_test {

namespace {

// The caller owns the surface and must destroy it. Pixels are packed with blue in the lowest byte:
// bytes 1, 2, 3 become 0xFF030201.
cairo_surface_t* to_surface(const Picture& picture) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
  uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < picture.height; ++y) {
    auto* out = reinterpret_cast<uint32_t*>(data + std::size_t(y) * stride);
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.pixel(x, y);
      out[x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
  }
  // Cairo has to be told that the pixels were written directly, or it may go on using what it had
  // cached.
  cairo_surface_mark_dirty(surface);
  return surface;
}

// Returns false and leaves the picture untouched if the file cannot be read. Cairo hands back an
// error surface in that case, not null, so both paths destroy it.
bool from_png(const std::string& path, Picture& picture) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  picture.width = cairo_image_surface_get_width(surface);
  picture.height = cairo_image_surface_get_height(surface);
  // Width and height are set first because stride() belongs to the picture being filled. Assigning
  // zeros also clears any padding at the row ends.
  picture.rows.assign(std::size_t(picture.stride()) * picture.height, 0);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < picture.height; ++y) {
    const auto* in = reinterpret_cast<const uint32_t*>(data + std::size_t(y) * stride);
    for (int x = 0; x < picture.width; ++x) {
      uint8_t* p = &picture.rows[std::size_t(y) * picture.stride() + 3 * x];
      p[0] = uint8_t(in[x]);
      p[1] = uint8_t(in[x] >> 8);
      p[2] = uint8_t(in[x] >> 16);
    }
  }
  cairo_surface_destroy(surface);
  return true;
}

void write_png(const std::filesystem::path& path, const Picture& picture) {
  // Creates missing folders, so the first picture of a run or a new golden folder needs no
  // preparation.
  std::filesystem::create_directories(path.parent_path());
  cairo_surface_t* surface = to_surface(picture);
  cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
}

std::filesystem::path golden_path(const std::string& name) {
  return std::filesystem::path(TGL_GOLDEN_DIR) / (name + ".png");
}

}  // namespace

void save_screenshot(const std::string& name, const Picture& picture) {
  // The path is relative, so screenshots land under the directory the tests are run from.
  write_png(std::filesystem::path("screenshots") / "tgl" / (name + ".png"), picture);
}

::testing::AssertionResult matches_golden(const std::string& name, const Picture& picture) {
  // Saved before any check, so a failed or missing golden still leaves the picture to look at.
  save_screenshot(name, picture);
  const std::filesystem::path path = golden_path(name);
  const char* update = std::getenv("ORVEX_TGL_UPDATE_GOLDEN");
  // Only the exact value 1 switches to update mode, which overwrites the golden file and reports
  // success without comparing anything.
  if (update != nullptr && std::string(update) == "1") {
    write_png(path, picture);
    return ::testing::AssertionSuccess();
  }
  Picture golden;
  if (!from_png(path, golden)) return ::testing::AssertionFailure() << "no golden picture " << path;
  // Must precede the pixel loop, which uses the picture's coordinates to index the golden one.
  if (golden.width != picture.width || golden.height != picture.height) {
    return ::testing::AssertionFailure() << name << ": size " << picture.width << "x" << picture.height << ", golden "
                                         << golden.width << "x" << golden.height;
  }
  int differing = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        if (std::abs(int(picture.pixel(x, y)[c]) - int(golden.pixel(x, y)[c])) > 40) {
          ++differing;
          break;
        }
      }
    }
  }
  // One percent, rounded down: 320 x 240 has 76800 pixels and may differ in 768, while a picture
  // of fewer than 100 pixels may differ in none.
  const int allowed = picture.width * picture.height / 100;
  if (differing > allowed) {
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ (allowed " << allowed
                                         << "); see screenshots/tgl/" << name << ".png";
  }
  return ::testing::AssertionSuccess();
}

// The content depends on the size alone, so golden pictures can be repeated. The quadrants differ
// from one another, which makes a wrong turn or a mirrored picture visible.
Picture test_frame(int width, int height) {
  Picture picture{width, height, {}};
  picture.rows.assign(std::size_t(picture.stride()) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &picture.rows[std::size_t(y) * picture.stride() + 3 * x];
      const bool right = x >= width / 2, bottom = y >= height / 2;
      // Runs from 40 at the left edge to just under 160 at the right: at width 320 the last column
      // gets 40 + 119 = 159.
      const uint8_t ramp = uint8_t(40 + 120 * x / width);
      // Blue, green, red bytes: dark blue, dark green, dark red and grey quadrants.
      p[0] = !right && !bottom ? 160 : ramp / 2;
      p[1] = right && !bottom ? 140 : ramp / 2;
      p[2] = !right && bottom ? 150 : ramp / 2;
      // The later assignments win: grey replaces the halved ramp at the bottom right, and the
      // white mark goes over the top left quadrant. At 320 x 240 the mark covers columns 20 to 39
      // and rows 15 to 29.
      if (right && bottom) p[0] = p[1] = p[2] = ramp;
      if (x >= width / 16 && x < width / 8 && y >= height / 16 && y < height / 8) p[0] = p[1] = p[2] = 255;
    }
  }
  return picture;
}

}  // namespace tgl_test
