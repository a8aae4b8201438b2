// Generated test pictures.
#include <test_support/pictures.h>

#include <random>

namespace test_support {

namespace {
// Fills buffers of height rows, each dib_stride bytes long, and writes only the row_bytes that
// hold pixels, so the padding keeps its initial zeros.
size_t row_bytes(int width, int bits) { return (static_cast<size_t>(width) * bits + 7) / 8; }
}  // namespace

// Rounds up to a multiple of four: 5 pixels at 24 bits take 15 bytes, and (15 + 3) / 4 * 4 is 16.
size_t dib_stride(int width, int bits) { return (row_bytes(width, bits) + 3) / 4 * 4; }

std::vector<uint8_t> random_dib(int width, int height, int bits, unsigned seed) {
  std::vector<uint8_t> image(dib_stride(width, bits) * static_cast<size_t>(height), 0);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int y = 0; y < height; ++y)
    for (size_t i = 0; i < row_bytes(width, bits); ++i)
      image[y * dib_stride(width, bits) + i] = static_cast<uint8_t>(byte(random));
  return image;
}

std::vector<uint8_t> gradient_dib(int width, int height, int bits) {
  std::vector<uint8_t> image(dib_stride(width, bits) * static_cast<size_t>(height), 0);
  // The ramp runs from 0 at the first byte to 255 at the last; each row adds 3 and wraps at 256.
  const size_t bytes = row_bytes(width, bits);
  for (int y = 0; y < height; ++y)
    for (size_t i = 0; i < bytes; ++i)
      image[y * dib_stride(width, bits) + i] =
          static_cast<uint8_t>((i * 255 / (bytes > 1 ? bytes - 1 : 1) + static_cast<size_t>(y) * 3) & 0xFF);
  return image;
}

}  // namespace test_support
