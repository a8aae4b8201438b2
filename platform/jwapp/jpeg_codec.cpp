// Decoding JPEG in pieces of rows side by side, turned upright as its Exif block says, and encoding it
// in stripes of rows side by side.
#include "jpeg_codec.h"

#include "failure.h"
#include "halving.h"
#include "large_pictures.h"
#include "side_by_side.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>

#include <jerror.h>
#include <jpeglib.h>
#include <turbojpeg.h>

namespace jwapp {
namespace {

struct HandleCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The orientation an Exif block gives (1 to 8), 1 when there is none: the tag of the
// first directory, read as OpenCV's decoder reads it.
int exif_orientation(const std::vector<unsigned char>& bytes) {
  std::size_t i = 2;
  while (i + 4 <= bytes.size() && bytes[i] == 0xFF) {
    const unsigned marker = bytes[i + 1];
    const std::size_t length = (std::size_t(bytes[i + 2]) << 8) | bytes[i + 3];
    if (marker == 0xDA || length < 2) break;  // image data begins
    const std::size_t body = i + 4, end = std::min(bytes.size(), i + 2 + length);
    if (marker == 0xE1 && body + 14 <= end && std::memcmp(&bytes[body], "Exif\0\0", 6) == 0) {
      const std::size_t tiff = body + 6;
      const bool little = bytes[tiff] == 'I';
      auto read = [&](std::size_t at, int size) {
        std::uint32_t value = 0;
        for (int k = 0; k < size; ++k) value |= std::uint32_t(bytes[at + (little ? k : size - 1 - k)]) << (8 * k);
        return value;
      };
      const std::size_t directory = tiff + read(tiff + 4, 4);
      if (directory < tiff || directory + 2 > end) return 1;
      const std::size_t entries = read(directory, 2);
      for (std::size_t e = 0; e < entries && directory + 2 + (e + 1) * 12 <= end; ++e) {
        const std::size_t entry = directory + 2 + e * 12;
        if (read(entry, 2) == 0x0112 && read(entry + 2, 2) == 3) return int(read(entry + 8, 2));
      }
      return 1;
    }
    i += 2 + length;
  }
  return 1;
}

// The picture turned upright as its orientation says, as OpenCV's decoder turns it.
cv::Mat upright(const cv::Mat& picture, int orientation) {
  cv::Mat turned;
  switch (orientation) {
    case 2: cv::flip(picture, turned, 1); break;
    case 3: cv::flip(picture, turned, -1); break;
    case 4: cv::flip(picture, turned, 0); break;
    case 5: cv::transpose(picture, turned); break;
    case 6:
      cv::transpose(picture, turned);
      cv::flip(turned, turned, 1);
      break;
    case 7:
      cv::transpose(picture, turned);
      cv::flip(turned, turned, -1);
      break;
    case 8:
      cv::transpose(picture, turned);
      cv::flip(turned, turned, 0);
      break;
    default: return picture;
  }
  return turned;
}

// The library's error exit must not end the process: it jumps back to the decoder instead.
struct JumpingErrors {
  jpeg_error_mgr manager;
  std::jmp_buf resume;
  bool cut_short;
};

[[noreturn]] void jump_back(j_common_ptr info) { std::longjmp(reinterpret_cast<JumpingErrors*>(info->err)->resume, 1); }

// Damaged data is decoded as far as it goes, as the library does by default; nothing is
// printed. Data that ends before the picture does is remembered: the file was cut short.
void note_warning(j_common_ptr info, int level) {
  auto* errors = reinterpret_cast<JumpingErrors*>(info->err);
  if (level < 0 && errors->manager.msg_code == JWRN_JPEG_EOF) errors->cut_short = true;
}

// Adobe's inverted inks to blue, green and red, as OpenCV's decoder turns them.
void cmyk_row_to_bgr(const uchar* cmyk, uchar* bgr, int width) {
  for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    const int black = cmyk[3];
    bgr[2] = uchar(black - ((255 - cmyk[0]) * black >> 8));
    bgr[1] = uchar(black - ((255 - cmyk[1]) * black >> 8));
    bgr[0] = uchar(black - ((255 - cmyk[2]) * black >> 8));
  }
}

struct Layout {
  cv::Size size;
  bool progressive = false;
  int row_group = 8;  // rows decoded together
};

constexpr int kMaxPieces = 8;
// Fewer rows are not worth a decoder of their own.
constexpr int kPieceRows = 256;

bool is_cmyk(const jpeg_decompress_struct& info) {
  return info.num_components == 4 && (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK);
}

// Plain C data only between setjmp and longjmp, so nothing is skipped when it jumps.
bool open_decoder(jpeg_decompress_struct& info, JumpingErrors& errors, const std::vector<unsigned char>& bytes) {
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jump_back;
  errors.manager.emit_message = note_warning;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  return jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK &&
         (info.num_components == 1 || info.num_components == 3 || is_cmyk(info)) && info.image_width > 0 &&
         info.image_height > 0;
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

enum class Rows {
  decoded,
  damaged,
  cut_short
};

// Rows [first, end) of the picture, and of the half where it is given (first is even). The
// piece that ends the picture reads on to the end marker, so that a file cut after the
// last row is told too.
Rows decode_rows(const std::vector<unsigned char>& bytes, cv::Mat& picture, cv::Mat* half, int first, int end) {
  jpeg_decompress_struct info{};
  JumpingErrors errors{};
  if (setjmp(errors.resume) != 0) {
    jpeg_destroy_decompress(&info);
    return errors.cut_short ? Rows::cut_short : Rows::damaged;
  }
  if (!open_decoder(info, errors, bytes)) {
    jpeg_destroy_decompress(&info);
    return errors.cut_short ? Rows::cut_short : Rows::damaged;
  }
  const bool cmyk = is_cmyk(info);
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  JSAMPARRAY inks =
      cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, info.output_width * 4, 1)
           : nullptr;
  if (first > 0) jpeg_skip_scanlines(&info, JDIMENSION(first));
  while (int(info.output_scanline) < end) {
    const int y = int(info.output_scanline);
    JSAMPROW row = picture.ptr<uchar>(y);
    if (cmyk) {
      jpeg_read_scanlines(&info, inks, 1);
      cmyk_row_to_bgr(inks[0], row, picture.cols);
    } else {
      jpeg_read_scanlines(&info, &row, 1);
    }
    if (half && y % 2 == 1 && y / 2 < half->rows)
      halve_rows(picture.ptr<uchar>(y - 1), row, half->ptr<uchar>(y / 2), half->cols, 3);
  }
  if (end == picture.rows)
    jpeg_finish_decompress(&info);
  else
    jpeg_abort_decompress(&info);
  jpeg_destroy_decompress(&info);
  return errors.cut_short ? Rows::cut_short : Rows::decoded;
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
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
  const std::optional<Layout> layout = read_layout(bytes);
  if (!layout) return std::nullopt;
  // A turned picture is halved once it is upright.
  const int orientation = exif_orientation(bytes);
  cv::Mat* decoding_half = orientation == 1 ? half : nullptr;
  cv::Mat picture = large_picture(layout->size, CV_8UC3);
  if (decoding_half) *decoding_half = large_picture({picture.cols / 2, picture.rows / 2}, CV_8UC3);
  // Each piece skips the rows above it, which costs their entropy decoding only; the pieces
  // nearer the end are made shorter so that all end together. A progressive file must be
  // decoded whole before its first row, so it stays one piece.
  const int count =
      layout->progressive ? 1 : std::clamp(std::min(cv::getNumThreads(), picture.rows / kPieceRows), 1, kMaxPieces);
  std::vector<int> bounds = piece_bounds(picture.rows, count, layout->row_group);
  std::atomic<bool> damaged = false, cut_short = false;
  cv::parallel_for_(cv::Range(0, count), [&](const cv::Range& pieces) {
    for (int i = pieces.start; i < pieces.end; ++i)
      switch (decode_rows(bytes, picture, decoding_half, bounds[i], bounds[i + 1])) {
        case Rows::decoded: break;
        case Rows::damaged: damaged = true; break;
        case Rows::cut_short: cut_short = true; break;
      }
  });
  if (cut_short) throw Failure(JW_ERR_READ, "JPEG cut short: its data ends before its picture does");
  if (damaged) return std::nullopt;
  if (orientation == 1) return picture;
  picture = upright(picture, orientation);
  if (half) *half = halved(picture);
  return picture;
}

namespace {

// One JPEG of the whole picture, or of a stripe of its rows.
std::vector<unsigned char> encoded_whole(const cv::Mat& source, int quality) {
  Handle encoder(tjInitCompress());
  if (!encoder) throw Failure(JW_ERR_INTERNAL, "no JPEG encoder");
  const bool gray = source.channels() == 1;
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

// Where an encoder's JPEG has its frame header and its scan: the compressed data run from
// the end of the scan header to the end marker, which closes the file.
struct JpegParts {
  std::size_t frame = 0;       // the frame header's marker
  std::size_t scan = 0;        // the scan header's marker
  std::size_t data_start = 0;  // just past the scan header
};

JpegParts parts_of(const std::vector<unsigned char>& jpeg) {
  JpegParts parts;
  for (std::size_t i = 2; i + 4 <= jpeg.size() && jpeg[i] == 0xFF;) {
    const unsigned marker = jpeg[i + 1];
    const std::size_t length = (std::size_t(jpeg[i + 2]) << 8) | jpeg[i + 3];
    if (marker == 0xC0) parts.frame = i;
    if (marker == 0xDA) {
      parts.scan = i;
      parts.data_start = i + 2 + length;
      break;
    }
    i += 2 + length;
  }
  if (parts.frame == 0 || parts.scan == 0 || parts.data_start + 2 > jpeg.size())
    throw Failure(JW_ERR_INTERNAL, "JPEG encoder wrote no baseline frame and scan");
  return parts;
}

// Rows per stripe: a whole number of the encoder's row groups (16 rows in 4:2:0 colour, 8 in
// gray) that keeps a stripe's count of blocks within a restart interval's 16 bits.
int stripe_rows(const cv::Mat& picture, int stripes) {
  const int group = picture.channels() == 1 ? 8 : 16;
  const int groups_across = (picture.cols + group - 1) / group;
  const int per_stripe = (picture.rows + stripes - 1) / stripes;
  const int groups = std::min((per_stripe + group - 1) / group, 65535 / groups_across);
  return std::max(1, groups) * group;
}

}  // namespace

std::vector<unsigned char> encode_jpeg(const cv::Mat& picture, int quality) {
  // Below this a page encodes in a millisecond or two: one stripe, the bytes as they always
  // were. A page's target is encoded after everything else: its stripes end the operation.
  constexpr int kStripeMinRows = 256, kMostStripes = 8;
  const int stripes = std::clamp(picture.rows / kStripeMinRows, 1, kMostStripes);
  const int rows = stripe_rows(picture, stripes);
  if (stripes == 1 || rows >= picture.rows || picture.cols > 65535) return encoded_whole(picture, quality);
  // The encoder is single-threaded: stripes of rows are encoded side by side and joined as one
  // picture whose restart interval is a stripe, as one encoder given that interval writes it.
  // Every stripe but the last is a whole number of row groups, so its blocks are those of the
  // whole picture; a restart starts each stripe's differences afresh, as its own file does.
  std::vector<std::vector<unsigned char>> pieces((picture.rows + rows - 1) / rows);
  std::vector<std::function<void()>> jobs;
  for (std::size_t i = 0; i < pieces.size(); ++i)
    jobs.push_back([&, i] {
      const int top = int(i) * rows;
      pieces[i] = encoded_whole(picture.rowRange(top, std::min(picture.rows, top + rows)), quality);
    });
  side_by_side(jobs);
  const std::vector<unsigned char>& first = pieces.front();
  const JpegParts head = parts_of(first);
  const int group = picture.channels() == 1 ? 8 : 16;
  const unsigned interval = unsigned(rows / group) * unsigned((picture.cols + group - 1) / group);
  std::vector<unsigned char> joined(first.begin(), first.begin() + long(head.scan));
  joined[head.frame + 5] = static_cast<unsigned char>(picture.rows >> 8);
  joined[head.frame + 6] = static_cast<unsigned char>(picture.rows & 0xFF);
  const unsigned char restart_interval[] = {
      0xFF, 0xDD, 0x00, 0x04, static_cast<unsigned char>(interval >> 8), static_cast<unsigned char>(interval & 0xFF)};
  joined.insert(joined.end(), std::begin(restart_interval), std::end(restart_interval));
  joined.insert(joined.end(), first.begin() + long(head.scan), first.begin() + long(head.data_start));
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) {
      joined.push_back(0xFF);
      joined.push_back(static_cast<unsigned char>(0xD0 + (i - 1) % 8));
    }
    const std::vector<unsigned char>& piece = pieces[i];
    const std::size_t start = i == 0 ? head.data_start : parts_of(piece).data_start;
    joined.insert(joined.end(), piece.begin() + long(start), piece.end() - 2);
  }
  joined.push_back(0xFF);
  joined.push_back(0xD9);
  return joined;
}

}  // namespace jwapp
