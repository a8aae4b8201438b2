// Every export on sources exactly as large as the convention says, at sizes
// where rows carry padding or end in part of a byte or pixel pair: a read or
// write past a buffer shows up under the address sanitizer.
#include "test_images.h"

#include <til/til.h>

#include <gtest/gtest.h>

using namespace til_test;

namespace {

// Widths chosen for their row ends. At one bit, 9 and 17 spill a single pixel into a new byte and
// 33 spills into a second group of four bytes; at 24 bits, a width of 5 fills 15 of 16 bytes. Odd
// heights leave half a chroma block.
const std::pair<int, int> kAwkwardSizes[] = {{1, 1}, {1, 7}, {3, 2}, {5, 5}, {9, 4}, {17, 3}, {33, 2}};

// The source's own heap block, with nothing after the last byte.
std::vector<uint8_t> exact(size_t bytes) {
  std::vector<uint8_t> buffer(bytes);
  // A repeatable pattern instead of random noise. 37 is odd, so the bytes run through all 256
  // values before they repeat.
  for (size_t i = 0; i < bytes; ++i) buffer[i] = static_cast<uint8_t>(i * 37);
  return buffer;
}

// Rows here are padded, the last one included, as the exports without a step argument expect.
std::vector<uint8_t> exact_dib(int width, int height, int bits) {
  return exact(stride(width, bits) * static_cast<size_t>(height));
}

// Runs a call that hands out an image and frees the image.
template <class Call>
void expect_made(Call call, const std::string& what) {
  // Starts at null so that the second check proves the call set it. Both checks are EXPECTs, so
  // the free below is reached even when one fails.
  unsigned char* output = nullptr;
  EXPECT_EQ(call(&output), 0) << what;
  EXPECT_NE(output, nullptr) << what;
  TUL_Free(output);
}

}  // namespace

TEST(ExactBuffers, ConversionsStayInsideTheirBuffers) {
  using ShapeA = int (*)(TIL_HANDLE, int, int, const unsigned char*, unsigned char**);
  // The number beside each export is the bits per pixel of its source, which sets the size of the
  // block it may read.
  const std::pair<ShapeA, int> conversions[] = {{TIL_RGB_To_BGR, 24},   {TIL_RGB_To_RGBA, 24}, {TIL_RGBA_To_BGRA, 32},
                                                {TIL_BGRA_To_ARGB, 32}, {TIL_BGR_To_GRAY, 24}, {TIL_RGB_To_GRAY, 24},
                                                {TIL_GRAY_To_RGB, 8},   {TIL_GRAY_To_BGR, 8},  {TIL_BW_To_GRAY, 1},
                                                {TIL_BW_To_RGB, 1},     {TIL_GRAY_To_BW, 8},   {TIL_BGR_To_BW, 24},
                                                {TIL_RGB_To_BW, 24}};
  const Handle handle = started_handle();
  for (const auto& [width, height] : kAwkwardSizes) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    for (const auto& [convert, bits] : conversions) {
      const auto source = exact_dib(width, height, bits);
      expect_made([&](unsigned char** out) { return convert(handle.get(), width, height, source.data(), out); }, size);
    }
    using Strided = int (*)(TIL_HANDLE, int, int, int, const unsigned char*, unsigned char**);
    for (const auto& [convert, bytes] :
         {std::pair<Strided, int>{TIL_RGBA_To_RGB, 4}, std::pair<Strided, int>{TIL_BGRA_To_BGR, 4},
          std::pair<Strided, int>{TIL_GRAYA_To_GRAY, 2}}) {
      // Rows as tight as the step allows: the last one ends at the last pixel.
      const int step = width * bytes + 1;
      // Full steps for all rows but the last, which has no slack byte. For 3 x 2 pixels of four
      // bytes the step is 13 and the buffer 13 + 12 = 25 bytes, so code that reads a whole step
      // for the last row runs over.
      const auto source = exact(static_cast<size_t>(step) * (height - 1) + static_cast<size_t>(width) * bytes);
      expect_made([&](unsigned char** out) { return convert(handle.get(), width, height, step, source.data(), out); },
                  size);
    }
    // YUY2 rows have no padding here. At width 1 a row is two bytes, one luma and one Cb, so
    // looking for its Cr would leave the row.
    const auto yuy2 = exact(static_cast<size_t>(width) * 2 * height);
    expect_made(
        [&](unsigned char** out) {
          return TIL_YUY2_To_DIB(handle.get(), width, height, yuy2.data(), TIL_DIB_BGR, out);
        },
        size);

    const auto bgr = exact_dib(width, height, 24);
    const int chroma_stride = width + width % 2;
    // The caller owns both planes, and they too are exactly sized, so a write past either is
    // caught as well. No image is handed out, which is why expect_made is not used for this call.
    auto luma = exact(static_cast<size_t>(width) * height);
    auto chroma = exact(static_cast<size_t>(chroma_stride) * ((height + 1) / 2));
    unsigned char* const planes[2] = {luma.data(), chroma.data()};
    const int strides[2] = {width, chroma_stride};
    EXPECT_EQ(TIL_DIB_To_NV12(handle.get(), TIL_DIB_BGR, width, height, bgr.data(), planes, strides), 0) << size;
  }
}

TEST(ExactBuffers, GeometryStaysInsideItsBuffers) {
  using ScaleExport = int (*)(TIL_HANDLE, int, int, const unsigned char*, int, int, unsigned char**);
  const std::pair<ScaleExport, int> scales[] = {{TIL_RGB_SCALE, 24},    {TIL_RGBA_SCALE, 32},   {TIL_GRAY_SCALE, 8},
                                                {TIL_RGB_AA_SCALE, 24}, {TIL_GRAY_AA_SCALE, 8}, {TIL_BW_SCALE, 1}};
  const Handle handle = started_handle();
  for (const auto& [width, height] : kAwkwardSizes) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    for (const auto& [scale, bits] : scales) {
      const auto source = exact_dib(width, height, bits);
      // Shrinks to a single pixel, then enlarges to a width that is again awkward: 5 x 5 becomes
      // 16 x 7.
      for (const auto& [to_width, to_height] : {std::pair{1, 1}, std::pair{width * 3 + 1, height + 2}}) {
        expect_made(
            [&](unsigned char** out) {
              return scale(handle.get(), width, height, source.data(), to_width, to_height, out);
            },
            size);
      }
    }
    // Relies on the numeric values of the formats: they must run without gaps from TIL_DIB_RGB to
    // TIL_DIB_BW, and apart from gray and BW those divisible by 3 are the 24-bit ones. Renumbering
    // them would make the source the wrong size.
    for (int format = TIL_DIB_RGB; format <= TIL_DIB_BW; ++format) {
      const int bits = format == TIL_DIB_BW ? 1 : format == TIL_DIB_GRAY ? 8 : format % 3 == 0 ? 24 : 32;
      const auto source = exact_dib(width, height, bits);
      for (int angle : {0, 90, 180, 270}) {
        // The export reports the turned size through these. They are not checked here, where only
        // the buffers matter.
        int out_width = 0;
        int out_height = 0;
        expect_made(
            [&](unsigned char** out) {
              return TIL_DIB_ROTATE(handle.get(), format, width, height, source.data(), angle, &out_width, &out_height,
                                    out);
            },
            size);
      }
    }
    for (int bits : {1, 8, 24, 32}) {
      const auto source = exact_dib(width, height, bits);
      // The clip runs from the middle to the far corner, so it ends exactly at the last pixel. At
      // width 9 it starts at column 4 and takes 5 columns, which at one bit begins inside a byte.
      expect_made(
          [&](unsigned char** out) {
            return TIL_DIB_CLIP(handle.get(), bits, width, height, source.data(), width / 2, height / 2,
                                width - width / 2, height - height / 2, out);
          },
          size);
    }
    // Not const, because the threshold works in place. The same buffer then serves as the target
    // of the paste.
    auto gray = exact_dib(width, height, 8);
    EXPECT_EQ(TIL_GRAY_Thresh_Binary(handle.get(), 100, width, height, gray.data()), 0) << size;
    const auto piece = exact_dib(4, 3, 8);
    // The piece is 4 x 3 but placed on the last pixel, so only its first pixel falls on the
    // picture. The call must still succeed and leave out the rest.
    EXPECT_EQ(TIL_DIB_PASTE(handle.get(), TIL_DIB_GRAY, width, height, gray.data(), width - 1, height - 1, 4, 3,
                            piece.data()),
              0)
        << size;
  }
}
