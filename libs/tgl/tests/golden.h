// Golden pictures with a tolerance, and screenshots of every compared picture for a person to look at.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tgl_test {

// 24-bit rows (blue, green, red; padded to 4 bytes) of a picture.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rows;
  int stride() const { return (width * 3 + 3) / 4 * 4; }
  const uint8_t* pixel(int x, int y) const { return &rows[std::size_t(y) * stride() + 3 * x]; }
};

// Saves the picture as screenshots/<name>.png beside the test program.
void save_screenshot(const std::string& name, const Picture& picture);

// Compares with golden/<name>.png: at most 1 % of the pixels may differ by more than 40 in a channel
// (anti-aliased edges and glyphs move slightly between library versions). ORVEX_TGL_UPDATE_GOLDEN=1
// writes the golden picture instead.
::testing::AssertionResult matches_golden(const std::string& name, const Picture& picture);

// A test frame: four coloured quadrants, a white marker near the top left corner and a grey ramp,
// so that turns, mirrors, pans and zooms all show.
Picture test_frame(int width, int height);

}  // namespace tgl_test
