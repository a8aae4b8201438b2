// Camera samples to 24-bit BGR pictures and BGR pictures to JPEG.
#include "picture_conversions.h"

#include <cstdlib>
#include <cstring>
#include <turbojpeg.h>

#include <movanx/movanx.h>

namespace {

// Turns raw camera samples into tight, top-down BGR24 pictures, and such pictures into JPEG or
// into rows padded to 4 bytes. Each conversion works without shared state and returns its result
// in a malloc block that the caller owns. The two RGB formats share one flipping routine, while
// YUY2 goes through integer colour arithmetic.
constexpr int jpeg_quality = 70;

// width x height x bytes as a size, or 0 when the sizes are not positive.
std::size_t picture_bytes(int width, int height, int bytes_per_pixel) {
  if (width <= 0 || height <= 0) return 0;
  return std::size_t(width) * std::size_t(height) * std::size_t(bytes_per_pixel);
}

void write_bgr(int y, int u, int v, uint8_t* pixel) {
  // Video-range YUV in fixed point: the factors are scaled by 256, and adding 128 rounds before
  // the shift. With u = v = 128, y = 16 gives 0 and y = 235 gives (298 * 219 + 128) >> 8 = 255; y
  // = 255 would give 278, hence the clamp.
  const int c = y - 16;
  const int d = u - 128;
  const int e = v - 128;
  pixel[0] = ClampByte((298 * c + 516 * d + 128) >> 8);
  pixel[1] = ClampByte((298 * c - 100 * d - 208 * e + 128) >> 8);
  pixel[2] = ClampByte((298 * c + 409 * e + 128) >> 8);
}

// Copies the first three bytes of every pixel of a bottom-up picture into a top-down BGR24 block.
int flip_to_bgr24(int width, int height, const uint8_t* source, int source_pixel_bytes, uint8_t** out) {
  const std::size_t size = picture_bytes(width, height, 3);
  if (out == nullptr) return FFMPEG_ERROR_EXCEPTION;
  *out = size == 0 || source == nullptr ? nullptr : static_cast<uint8_t*>(std::malloc(size));
  // Sizes that are not positive and a NULL source also end here, with *out set to NULL.
  if (*out == nullptr) return FFMPEG_ERROR_MEMORY;
  const std::size_t source_row = std::size_t(width) * std::size_t(source_pixel_bytes);
  const std::size_t target_row = std::size_t(width) * 3;
  for (int row = 0; row < height; ++row) {
    // With a height of 3, target row 0 comes from source row 2. Source rows are taken to follow
    // each other without padding.
    const uint8_t* from = source + std::size_t(height - 1 - row) * source_row;
    uint8_t* to = *out + std::size_t(row) * target_row;
    if (source_pixel_bytes == 3) {
      std::memcpy(to, from, target_row);
      continue;
    }
    for (int x = 0; x < width; ++x) std::memcpy(to + x * 3, from + std::size_t(x) * source_pixel_bytes, 3);
  }
  return FFMPEG_ERROR_NONE;
}

}  // namespace

uint8_t ClampByte(int v) { return v < 0 ? 0 : v > 255 ? 255 : uint8_t(v); }

int TJPF_YUY2_TO_BGR24(int width, int height, const uint8_t* yuy2, uint8_t** out) {
  const std::size_t size = picture_bytes(width, height, 3);
  if (out == nullptr) return FFMPEG_ERROR_EXCEPTION;
  *out = size == 0 || yuy2 == nullptr ? nullptr : static_cast<uint8_t*>(std::malloc(size));
  if (*out == nullptr) return FFMPEG_ERROR_MEMORY;
  // Four bytes, Y0 U Y1 V, describe two neighbouring pixels that share U and V; 640 x 480 makes
  // 153,600 groups.
  const std::size_t groups = std::size_t(width) * std::size_t(height) / 2;
  uint8_t* pixel = *out;
  for (std::size_t group = 0; group < groups; ++group, yuy2 += 4, pixel += 6) {
    write_bgr(yuy2[0], yuy2[1], yuy2[3], pixel);
    write_bgr(yuy2[2], yuy2[1], yuy2[3], pixel + 3);
  }
  return FFMPEG_ERROR_NONE;
}

int TJPF_RGB32_TO_BGR24(int width, int height, const uint8_t* rgb32, uint8_t** out) {
  return flip_to_bgr24(width, height, rgb32, 4, out);
}

int TJPF_RGB24_TO_BGR24(int width, int height, const uint8_t* rgb24, uint8_t** out) {
  return flip_to_bgr24(width, height, rgb24, 3, out);
}

int TJPF_BGR24_TO_JPEG(int width, int height, const uint8_t* bgr, unsigned long* size, uint8_t** jpeg) {
  if (size == nullptr || jpeg == nullptr) return FFMPEG_ERROR_EXCEPTION;
  *jpeg = nullptr;
  tjhandle compressor = tjInitCompress();
  if (compressor == nullptr) return FFMPEG_ERROR_JPEG_COMPRESSOR;
  unsigned char* compressed = nullptr;
  unsigned long compressed_size = 0;
  // Bad input takes the same exit as a failed compression, so the compressor is destroyed on both.
  // The pitch of width * 3 requires tight rows, not the output of pad_bgr24_rows().
  const int failed = bgr == nullptr || width <= 0 || height <= 0 ||
                     tjCompress2(compressor, bgr, width, width * 3, height, TJPF_BGR, &compressed, &compressed_size,
                                 TJSAMP_444, jpeg_quality, 0) != 0;
  tjDestroy(compressor);
  if (failed) {
    tjFree(compressed);
    return FFMPEG_ERROR_JPEG_COMPRESS;
  }
  *jpeg = static_cast<uint8_t*>(std::malloc(compressed_size));
  // TurboJPEG's buffer must go back through tjFree(), so the caller gets a copy that plain free()
  // accepts.
  if (*jpeg != nullptr) std::memcpy(*jpeg, compressed, compressed_size);
  tjFree(compressed);
  if (*jpeg == nullptr) return FFMPEG_ERROR_MEMORY;
  *size = compressed_size;
  return FFMPEG_ERROR_NONE;
}

uint8_t* pad_bgr24_rows(uint8_t* tight, int width, int height) {
  const std::size_t row = std::size_t(width) * 3;
  // A width of 5 has rows of 15 bytes and a stride of 16; a width of 4 needs 12 for both and
  // returns unchanged.
  const std::size_t stride = (row + 3) / 4 * 4;
  if (row == stride || tight == nullptr) return tight;
  auto* padded = static_cast<uint8_t*>(std::realloc(tight, stride * std::size_t(height)));
  if (padded == nullptr) {
    // A failed realloc() leaves the old block alive, and the caller has given it up.
    std::free(tight);
    return nullptr;
  }
  // From the last row back, so that no row is overwritten before it has moved.
  for (int y = height - 1; y > 0; --y)
    std::memmove(padded + std::size_t(y) * stride, padded + std::size_t(y) * row, row);
  return padded;
}
