// Reading source files whole with their checks, and encoding results by extension and JPEG quality.
#include "image_files.h"

#include "failure.h"
#include "halving.h"
#include "jpeg_codec.h"
#include "picture_header.h"

#include "picture_encoding.h"

#include <opencv2/imgproc.hpp>

#include <til/til.h>
#include <tul/tul.h>
#include <win/regular_file.h>
#include <win/text.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace jwapp {
namespace {

// The result keeps its leading dot, so "Scan.JPG" gives ".jpg", and a path without an extension
// gives an empty string. The cast to unsigned char is needed because std::tolower is undefined for
// the negative values that UTF-8 bytes can have as plain char.
std::string lower_extension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

bool is_known_extension(const std::string& extension) {
  // encode_image dereferences what til::picture_kind returns for the names other than the JPEG
  // ones, so a name added here must be one that function knows.
  static constexpr std::string_view known[] = {".jpg", ".jpeg", ".png", ".bmp", ".tif", ".tiff"};
  for (auto k : known)
    if (extension == k) return true;
  return false;
}

}  // namespace

// The path must not be null, since the view looks for its terminator at once: call require_paths
// first.
std::string utf8_path(const char16_t* path) {
  const std::u16string_view text(path);
  if (!win::is_well_formed_utf16(text)) throw Failure(JW_ERR_ARGUMENT, "path holds a lone surrogate");
  return win::utf16_to_utf8(text);
}

void require_paths(std::initializer_list<const char16_t*> paths) {
  for (const char16_t* path : paths)
    if (path == nullptr || path[0] == u'\0') throw Failure(JW_ERR_ARGUMENT, "missing path");
}

void require_param(const IMG_PROCESS_PARAM* param) {
  if (param == nullptr) throw Failure(JW_ERR_ARGUMENT, "missing parameter block");
}

namespace {

// The whole file; a FIFO, device or folder is refused at once instead of waited on.
std::vector<uchar> read_whole_file(const std::string& path) {
  const win::RegularFile file(path, O_RDONLY);
  if (!file.is_open()) throw Failure(JW_ERR_READ, "cannot open " + path + " as a regular file");
  if (file.size() == 0) throw Failure(JW_ERR_READ, "empty " + path);
  std::vector<uchar> bytes(file.size());
  // pread may return fewer bytes than asked, so the loop goes on from the offset reached until the
  // buffer is full.
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::pread(file.descriptor(), bytes.data() + done, bytes.size() - done, off_t(done));
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ended before the size taken at opening; failing here keeps a tail of
    // unread zeros from reaching the decoders.
    if (got <= 0) throw Failure(JW_ERR_READ, "cannot read " + path);
    done += std::size_t(got);
  }
  return bytes;
}

// Only the image library's file functions are used: a handle that was never started serves them.
TIL_HANDLE picture_library() {
  static const TIL_HANDLE handle = TIL_Create();
  return handle;
}

// The library's top-down rows (each padded to four bytes) as B G R; black and white is a set bit
// for white, leftmost pixel in the top bit.
cv::Mat bgr_of(unsigned char* block, int width, int height, int format) {
  // The block is handed over here, so the caller frees it only when the library reports an error.
  const tul::Block<unsigned char> owned(block);
  const int bits = format == TIL_DIB_BW                             ? 1
                   : format == TIL_DIB_GRAY                         ? 8
                   : format == TIL_DIB_RGB || format == TIL_DIB_BGR ? 24
                                                                    : 32;
  // Rounds the row's bits up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31)
  // / 32 = 8 words, 32 bytes. The widening comes first so that the product cannot overflow an int.
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  cv::Mat bgr(height, width, CV_8UC3);
  if (format == TIL_DIB_BW) {
    for (int y = 0; y < height; ++y) {
      const unsigned char* row = block + stride * y;
      auto* out = bgr.ptr<cv::Vec3b>(y);
      // Pixel 10, for example, is in byte 1, shifted right by 7 - 2 = 5.
      for (int x = 0; x < width; ++x) out[x] = cv::Vec3b::all((row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0);
    }
    return bgr;
  }
  // This only wraps the block without copying it, so each case below must write into bgr, which
  // has its own memory.
  const cv::Mat rows(height, width, CV_8UC(bits / 8), block, stride);
  switch (format) {
    case TIL_DIB_GRAY: cv::cvtColor(rows, bgr, cv::COLOR_GRAY2BGR); break;
    case TIL_DIB_RGB: cv::cvtColor(rows, bgr, cv::COLOR_RGB2BGR); break;
    case TIL_DIB_BGR: rows.copyTo(bgr); break;
    case TIL_DIB_BGRA: cv::cvtColor(rows, bgr, cv::COLOR_BGRA2BGR); break;
    // An unlisted format was counted as 32 bits above; the empty picture makes read_image report a
    // decoding failure.
    default: return {};
  }
  return bgr;
}

// A BMP or PNG through the image library's picture reader, a TIFF's first page through its TIFF
// reader; empty when either refuses the file.
cv::Mat read_other_picture(const std::string& path, const std::vector<uchar>& bytes) {
  // The signature decides, not the extension; memcmp is used because the four bytes include a
  // zero.
  const bool tiff =
      bytes.size() >= 4 && (std::memcmp(bytes.data(), "II*\0", 4) == 0 || std::memcmp(bytes.data(), "MM\0*", 4) == 0);
  const std::u16string name = win::utf8_to_utf16(path);
  int file_type = -1, format = -1, width = 0, height = 0, dpi[2] = {};
  unsigned char* pixels = nullptr;
  const int code = tiff ? TIL_TIFF_To_DIB(picture_library(), name.c_str(), 1, &format, &width, &height, &pixels)
                        : TIL_PICTURE_To_DIB(picture_library(), name.c_str(), 0, 1, 0, &file_type, &format, &width,
                                             &height, dpi, &pixels);
  if (code != TIL_ERROR_NONE) {
    TUL_Free(pixels);
    return {};
  }
  return bgr_of(pixels, width, height, format);
}

}  // namespace

cv::Mat read_image(const std::string& path, cv::Mat* half) {
  const std::vector<uchar> bytes = read_whole_file(path);
  const std::optional<DeclaredPicture> declared = declared_picture(bytes.data(), bytes.size());
  if (!declared) throw Failure(JW_ERR_READ, "not a JPEG, PNG, BMP or TIFF picture " + path);
  // Judged from the header, before a decoder allocates memory for the size it declares.
  if (!is_decodable(*declared, bytes.size()))
    throw Failure(JW_ERR_READ, "picture larger than its file or the pixel limit " + path);
  cv::Mat image;
  // A file that is no JPEG, or a damaged one, gives no value and goes on to the image library,
  // whose picture then replaces whatever half held. A JPEG cut short throws instead, so it gets no
  // second try.
  if (auto jpeg = decode_jpeg(bytes, half))
    image = *jpeg;
  else if (image = read_other_picture(path, bytes); half && !image.empty())
    *half = halved(image);
  if (image.empty()) throw Failure(JW_ERR_READ, "cannot decode image " + path);
  // Measured on the decoded picture, after any Exif turn.
  if (image.cols < kMinimumImageSide || image.rows < kMinimumImageSide)
    throw Failure(JW_ERR_READ, "image too small " + path);
  return image;
}

int jpeg_quality(const IMG_PROCESS_PARAM* param) {
  // A null block is accepted here, unlike in require_param; 1 and 100 are both kept.
  if (param == nullptr || param->quality <= 0 || param->quality > 100) return 80;
  return param->quality;
}

std::vector<uchar> encode_image(const std::string& path, const cv::Mat& image, int quality, const std::string& format) {
  // Only the path's extension is lowered: format must already be lower case with its dot.
  std::string extension = format.empty() ? lower_extension(path) : format;
  // A path such as "page.gif" gets JPEG bytes while its name stays as it is.
  if (!is_known_extension(extension)) extension = ".jpg";
  if (extension == ".jpg" || extension == ".jpeg") return encode_jpeg(image, quality);
  // The made-up name carries just the extension, so that format can override the path's own;
  // quality plays no part in these kinds.
  std::vector<uchar> bytes = til::encode_picture(*til::picture_kind("picture" + extension), image);
  if (bytes.empty()) throw Failure(JW_ERR_WRITE, "cannot encode " + path);
  return bytes;
}

}  // namespace jwapp
