// Decoding JPEG in pieces of rows side by side and encoding it, leaving Exif-turned files to the general decoder.
#include "jpeg_codec.h"

#include "failure.h"
#include "halving.h"
#include "large_pictures.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <turbojpeg.h>

namespace jwapp {
namespace {

struct HandleCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// An Exif block may turn the picture; those files go through the general decoder.
bool has_exif(const std::vector<unsigned char>& bytes) {
  std::size_t i = 2;
  while (i + 4 <= bytes.size() && bytes[i] == 0xFF) {
    unsigned marker = bytes[i + 1];
    std::size_t length = (std::size_t(bytes[i + 2]) << 8) | bytes[i + 3];
    if (marker == 0xDA) break;  // image data begins
    if (marker == 0xE1 && i + 10 <= bytes.size() && std::memcmp(&bytes[i + 4], "Exif", 4) == 0) return true;
    i += 2 + length;
  }
  return false;
}

// The library's error exit must not end the process: it jumps back to the decoder instead.
struct JumpingErrors {
  jpeg_error_mgr manager;
  std::jmp_buf resume;
};

[[noreturn]] void jump_back(j_common_ptr info) { std::longjmp(reinterpret_cast<JumpingErrors*>(info->err)->resume, 1); }

// Damaged data is decoded as far as it goes, as the library does by default; nothing is printed.
void stay_silent(j_common_ptr) {}

struct Layout {
  cv::Size size;
  bool progressive = false;
  int row_group = 8;  // rows decoded together
};

constexpr int kMaxPieces = 8;
// Fewer rows are not worth a decoder of their own.
constexpr int kPieceRows = 256;

// Plain C data only between setjmp and longjmp, so nothing is skipped when it jumps.
bool open_decoder(jpeg_decompress_struct& info, JumpingErrors& errors, const std::vector<unsigned char>& bytes) {
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jump_back;
  errors.manager.output_message = stay_silent;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  return jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && info.jpeg_color_space != JCS_CMYK &&
         info.jpeg_color_space != JCS_YCCK && info.image_width > 0 && info.image_height > 0;
}

std::optional<Layout> read_layout(const std::vector<unsigned char>& bytes) {
  jpeg_decompress_struct info{};
  JumpingErrors errors{};
  if (setjmp(errors.resume) != 0) {
    jpeg_destroy_decompress(&info);
    return std::nullopt;
  }
  if (!open_decoder(info, errors, bytes)) {
    jpeg_destroy_decompress(&info);
    return std::nullopt;
  }
  Layout layout{cv::Size(int(info.image_width), int(info.image_height)), info.progressive_mode != 0,
                info.max_v_samp_factor * DCTSIZE};
  jpeg_destroy_decompress(&info);
  return layout;
}

// Rows [first, end) of the picture, and of the half where it is given (first is even);
// false when the data cannot be decoded at all.
bool decode_rows(const std::vector<unsigned char>& bytes, cv::Mat& picture, cv::Mat* half, int first, int end) {
  jpeg_decompress_struct info{};
  JumpingErrors errors{};
  if (setjmp(errors.resume) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  if (!open_decoder(info, errors, bytes)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  if (first > 0) jpeg_skip_scanlines(&info, JDIMENSION(first));
  while (int(info.output_scanline) < end) {
    const int y = int(info.output_scanline);
    JSAMPROW row = picture.ptr<uchar>(y);
    jpeg_read_scanlines(&info, &row, 1);
    if (half && y % 2 == 1 && y / 2 < half->rows)
      halve_rows(picture.ptr<uchar>(y - 1), row, half->ptr<uchar>(y / 2), half->cols, 3);
  }
  jpeg_abort_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// Skipping a row costs about this share of decoding it.
constexpr double kSkipCost = 0.4;

// Row bounds of count pieces that take about equally long, each starting on a row group.
std::vector<int> piece_bounds(int rows, int count, int row_group) {
  // Piece i takes kSkipCost * start + length; the share t each piece takes is found by halving.
  auto reach = [count](double t) {
    double start = 0;
    for (int i = 0; i < count; ++i) start += t - kSkipCost * start;
    return start;
  };
  double low = 0, high = 1;
  for (int step = 0; step < 40; ++step) (reach((low + high) / 2) > 1 ? high : low) = (low + high) / 2;
  std::vector<int> bounds(count + 1, rows);
  double start = 0;
  for (int i = 0; i < count; ++i) {
    bounds[i] = std::min(rows, int(start * rows) / row_group * row_group);
    start += high - kSkipCost * start;
  }
  return bounds;
}

}  // namespace

std::optional<cv::Mat> decode_jpeg(const std::vector<unsigned char>& bytes, cv::Mat* half) {
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8 || has_exif(bytes)) return std::nullopt;
  const std::optional<Layout> layout = read_layout(bytes);
  if (!layout) return std::nullopt;
  cv::Mat picture = large_picture(layout->size, CV_8UC3);
  if (half) *half = large_picture({picture.cols / 2, picture.rows / 2}, CV_8UC3);
  // Each piece skips the rows above it, which costs their entropy decoding only; the pieces
  // nearer the end are made shorter so that all end together. A progressive file must be
  // decoded whole before its first row, so it stays one piece.
  const int count =
      layout->progressive ? 1 : std::clamp(std::min(cv::getNumThreads(), picture.rows / kPieceRows), 1, kMaxPieces);
  std::vector<int> bounds = piece_bounds(picture.rows, count, layout->row_group);
  std::atomic<bool> failed = false;
  cv::parallel_for_(cv::Range(0, count), [&](const cv::Range& pieces) {
    for (int i = pieces.start; i < pieces.end; ++i)
      if (!decode_rows(bytes, picture, half, bounds[i], bounds[i + 1])) failed = true;
  });
  if (failed) return std::nullopt;
  return picture;
}

std::vector<unsigned char> encode_jpeg(const cv::Mat& picture, int quality) {
  Handle encoder(tjInitCompress());
  if (!encoder) throw Failure(JW_ERR_INTERNAL, "no JPEG encoder");
  const cv::Mat& source = picture;
  bool gray = source.channels() == 1;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  if (tjCompress2(encoder.get(), source.data, source.cols, int(source.step), source.rows, gray ? TJPF_GRAY : TJPF_BGR,
                  &out, &size, gray ? TJSAMP_GRAY : TJSAMP_420, quality, 0) != 0) {
    tjFree(out);
    throw Failure(JW_ERR_WRITE, std::string("JPEG encoding failed: ") + tjGetErrorStr2(encoder.get()));
  }
  std::vector<unsigned char> bytes(out, out + size);
  tjFree(out);
  return bytes;
}

}  // namespace jwapp
