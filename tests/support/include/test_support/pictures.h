// Generated pictures in the libraries' raw layout: rows padded to four bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace test_support {

// Bytes per row of a picture bits per pixel deep, padded to four bytes.
size_t dib_stride(int width, int bits);
// Pixels from a fixed-seed generator, padding zero: the same picture on every run.
std::vector<uint8_t> random_dib(int width, int height, int bits, unsigned seed = 7);
// A smooth ramp across each row that shifts down the rows: compresses like a photograph.
std::vector<uint8_t> gradient_dib(int width, int height, int bits);

}  // namespace test_support
