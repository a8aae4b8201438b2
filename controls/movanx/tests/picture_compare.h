// Pictures of the drawing layer compared with golden PNG files under a tolerance, and saved as
// screenshots beside the test program.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace movanx_test {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgr;  // rows of width x 3 bytes
  const uint8_t* pixel(int x, int y) const { return bgr.data() + (std::size_t(y) * width + x) * 3; }
};

// Saves the picture as screenshots/movanx/<name>.png and compares it with golden/<name>.png: at most
// 0.5 % of the pixels may differ by more than 48 in a channel. ORVEX_MOVANX_UPDATE_GOLDEN=1 rewrites
// the golden file instead.
::testing::AssertionResult matches_golden(const std::string& name, const Picture& picture);

}  // namespace movanx_test
