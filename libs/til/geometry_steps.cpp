// Scaling, rotation, threshold, clip and paste of raw images.
#include "geometry_steps.h"

#include "conversion_steps.h"
#include "failure.h"
#include "ipp_steps.h"
#include "opencv_steps.h"
#include "row_loop.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>

namespace til {

namespace {

// Where the rows [top, bottom) of the source land in the turned image.
cv::Mat landing_of(cv::Mat& out, int source_rows, int top, int bottom, int rotation) {
  // A clockwise turn makes the top source row the rightmost column, so positions count back from
  // source_rows: of 100 rows, stripe [0, 64) lands in columns [36, 100). Counterclockwise, row 0
  // becomes column 0 and the numbers carry over. A half turn counts back the same way, but in
  // rows.
  switch (rotation) {
    case cv::ROTATE_90_CLOCKWISE: return out.colRange(source_rows - bottom, source_rows - top);
    case cv::ROTATE_90_COUNTERCLOCKWISE: return out.colRange(top, bottom);
    default: return out.rowRange(source_rows - bottom, source_rows - top);
  }
}

// Turns stripes of rows on OpenCV's worker threads: a whole-image turn runs on
// one thread and walks memory across the cache.
void rotate_into(const ImageView& source, int channels, int angle, Dib& result) {
  const cv::Mat in = as_mat(source, channels);
  cv::Mat out = as_mat(result);
  // 270 and -90 fall through to counterclockwise, and so would 0, which is why rotate_bytes deals
  // with 0 before it calls here.
  const int rotation = angle == 90 || angle == -270    ? cv::ROTATE_90_CLOCKWISE
                       : angle == 180 || angle == -180 ? cv::ROTATE_180
                                                       : cv::ROTATE_90_COUNTERCLOCKWISE;
  // Stripes land in separate columns or rows of out, so the workers share the image without a
  // lock. The last argument asks for about one stripe per 64 rows.
  cv::parallel_for_(
      cv::Range(0, source.height),
      [&](const cv::Range& rows) {
        // The landing has the turned stripe's size and type, so OpenCV writes into it.
        cv::Mat landing = landing_of(out, source.height, rows.start, rows.end, rotation);
        cv::rotate(in.rowRange(rows.start, rows.end), landing, rotation);
      },
      source.height / 64.0);
}

// Needs whole-byte pixels, since bits / 8 becomes the channel count; rotate_image therefore turns
// BW images as gray.
Dib rotate_bytes(const ImageView& source, int bits, int angle) {
  if (angle == 0) {
    Dib copy = Dib::allocate(source.width, source.height, bits);
    // One block copy covers rows and padding alike, which holds only while source.step equals the
    // stride of the copy, as it does for views made by dib_view.
    std::memcpy(copy.pixels.data(), source.data, copy.stride() * static_cast<size_t>(source.height));
    return copy;
  }
  const bool quarter = angle == 90 || angle == -90 || angle == 270 || angle == -270;
  Dib result =
      quarter ? Dib::allocate(source.height, source.width, bits) : Dib::allocate(source.width, source.height, bits);
  mapping_exceptions<cv::Exception>(TIL_ERROR_OUT_OF_MEMORY, [&] { rotate_into(source, bits / 8, angle, result); });
  return result;
}

// The leftmost pixel is the top bit: x = 10 tests byte 1 with mask 0x20.
bool bit_is_set(const uint8_t* row, int x) { return (row[x / 8] & (0x80 >> (x % 8))) != 0; }

// Copies clip_width pixels of a BW row from pixel x on, so the clip starts at x exactly.
void copy_bits(const uint8_t* from, int x, int clip_width, uint8_t* to) {
  if (x % 8 == 0) {
    std::memcpy(to, from + x / 8, (static_cast<size_t>(clip_width) + 7) / 8);
    // Clears the bits past the clip's last pixel, which the byte copy brought along from the
    // source: a width of 13 leaves 3 spare bits and masks byte 1 with 0xF8, while a width of 16
    // leaves none.
    const int spare = (8 - clip_width % 8) % 8;
    to[(clip_width - 1) / 8] &= static_cast<uint8_t>(0xFF << spare);
    return;
  }
  // This path only sets bits and writes nothing for black pixels, so the target row must arrive
  // zeroed.
  for (int i = 0; i < clip_width; ++i)
    if (bit_is_set(from, x + i)) to[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
}

}  // namespace

Dib scale_image(const TIL_CONTEXT& handle, ScaleKind kind, const ImageView& source, int bits, int width, int height) {
  switch (backend_of(handle)) {
    case Backend::generic: return resize_bilinear(source, bits, width, height);
    case Backend::ipp:
      return ipp_resize(handle.ipp, kind == ScaleKind::linear ? IppResize::linear : IppResize::antialiasing, source,
                        bits, width, height);
    case Backend::none: break;
  }
  // Reached for Backend::none; scale_bw and paste_image test for this empty result before they
  // touch any pixels.
  return {};
}

// Interpolation needs gray levels between black and white, so the bits are widened to bytes,
// scaled, and cut back to one bit by pack_otsu.
Dib scale_bw(const TIL_CONTEXT& handle, const uint8_t* bw, int src_width, int src_height, int width, int height) {
  const Dib gray = expand_bw(bw, src_width, src_height);
  const Dib scaled = scale_image(handle, ScaleKind::linear, dib_view(gray), 8, width, height);
  if (!scaled) return {};
  return pack_otsu(handle, scaled.pixels.data(), width, height);
}

Dib rotate_image(const TIL_CONTEXT& handle, til_dib_format format, const uint8_t* src, int width, int height,
                 int angle) {
  if (format != TIL_DIB_BW)
    return rotate_bytes(dib_view(src, width, height, bits_per_pixel(format)), bits_per_pixel(format), angle);
  const Dib gray = expand_bw(src, width, height);
  const Dib turned = rotate_bytes(dib_view(gray), 8, angle);
  // Takes the size from turned, because a quarter turn swaps the sides: 200 x 100 comes back as
  // 100 x 200. A BW image takes this route through gray even at angle 0.
  return pack_otsu(handle, turned.pixels.data(), turned.width, turned.height);
}

void threshold_binary(uint8_t* gray, int width, int height, int threshold) {
  mapping_exceptions<cv::Exception>(TIL_ERROR_THRESHOLD_BINARY, [&] {
    cv::Mat image = as_mat(dib_view(gray, width, height, 8), 1);
    // Source and destination are the same Mat over the caller's buffer. The comparison is strict:
    // at threshold 128, a pixel of 128 becomes 0 and one of 129 becomes 255.
    cv::threshold(image, image, threshold, 255, cv::THRESH_BINARY);
  });
}

Dib clip_image(int bits, const uint8_t* src, int width, int height, int x, int y, int clip_width, int clip_height) {
  const ImageView source = dib_view(src, width, height, bits);
  Dib result = Dib::allocate(clip_width, clip_height, bits);
  // Counts pixel bytes without padding: 5 pixels at 24 bits are 15 bytes in a 16-byte stride.
  // One-bit clips go through copy_bits, which works out its own length.
  const size_t row_bytes = static_cast<size_t>(clip_width) * static_cast<size_t>(bits) / 8;
  for_each_row(clip_height, [&](int i) {
    const uint8_t* from = source.row(y + i);
    if (bits == 1)
      copy_bits(from, x, clip_width, result.row(i));
    else
      std::memcpy(result.row(i), from + static_cast<size_t>(x) * static_cast<size_t>(bits) / 8, row_bytes);
  });
  return result;
}

void paste_image(const TIL_CONTEXT& handle, int bits, uint8_t* target, int target_width, int target_height, int x,
                 int y, const uint8_t* src, int src_width, int src_height) {
  const int room_width = target_width - x;
  const int room_height = target_height - y;
  ImageView piece = dib_view(src, src_width, src_height, bits);
  // Declared outside the branch because piece may borrow its pixels until the copy loop ends.
  Dib scaled;
  // One side too large is enough to scale both, so a 50 x 10 source in a 30 x 40 room becomes 30 x
  // 40.
  if (src_width > room_width || src_height > room_height) {
    scaled = scale_image(handle, ScaleKind::linear, piece, bits, room_width, room_height);
    if (!scaled) return;
    piece = dib_view(scaled);
  }
  const size_t target_stride = static_cast<size_t>(row_stride(target_width, bits));
  const size_t offset = static_cast<size_t>(x) * static_cast<size_t>(bits) / 8;
  // Leaves out the row padding, so target pixels to the right of the pasted piece keep their
  // values.
  const size_t row_bytes = static_cast<size_t>(piece.width) * static_cast<size_t>(bits) / 8;
  for (int i = 0; i < piece.height; ++i)
    std::memcpy(target + target_stride * static_cast<size_t>(y + i) + offset, piece.row(i), row_bytes);
}

}  // namespace til
