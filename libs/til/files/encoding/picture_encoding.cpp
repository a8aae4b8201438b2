// JPEG through TurboJPEG, PNG through libpng and TIFF through libtiff, each set up as the
// programs' files have always been written; BMP is a header and the rows.
#include "picture_encoding.h"

#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <cctype>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <string>

namespace til {
namespace {

// OpenCV's writer parameter ids, which the callers' settings come in.
constexpr int kJpegQualityId = 1;
constexpr int kPngCompressionId = 16;
constexpr int kPngStrategyId = 17;

bool is_encodable(const cv::Mat& picture) {
  return !picture.empty() && picture.dims == 2 && picture.depth() == CV_8U &&
         (picture.channels() == 1 || picture.channels() == 3 || picture.channels() == 4);
}

std::vector<unsigned char> encode_jpeg(const cv::Mat& picture, int quality) {
  const std::unique_ptr<void, decltype(&tjDestroy)> encoder(tjInitCompress(), tjDestroy);
  if (!encoder) return {};
  const int channels = picture.channels();
  const int format = channels == 1 ? TJPF_GRAY : channels == 3 ? TJPF_BGR : TJPF_BGRX;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int status =
      tjCompress2(encoder.get(), picture.data, picture.cols, static_cast<int>(picture.step), picture.rows, format, &out,
                  &size, channels == 1 ? TJSAMP_GRAY : TJSAMP_420, std::clamp(quality, 1, 100), TJFLAG_ACCURATEDCT);
  const std::unique_ptr<unsigned char, decltype(&tjFree)> owned(out, tjFree);
  if (status != 0 || out == nullptr) return {};
  return std::vector<unsigned char>(out, out + size);
}

void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* bytes = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  bytes->insert(bytes->end(), data, data + length);
}

void flush_nothing(png_structp) {}

// The rows' pointers live outside the function that may jump back into it.
bool write_png(png_structp png, png_infop info, const cv::Mat& picture, const PictureSettings& settings,
               std::vector<png_bytep>& rows, std::vector<unsigned char>& bytes) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, &bytes, append_png_bytes, flush_nothing);
  int strategy = settings.png_strategy;
  if (settings.png_level >= 0) {
    png_set_compression_level(png, std::min(settings.png_level, Z_BEST_COMPRESSION));
    if (strategy < 0) strategy = Z_DEFAULT_STRATEGY;
  } else {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, Z_BEST_SPEED);
    if (strategy < 0) strategy = Z_RLE;
  }
  png_set_compression_strategy(png, std::min(strategy, Z_FIXED));
  const int channels = picture.channels();
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.cols), static_cast<png_uint_32>(picture.rows), 8,
               channels == 1   ? PNG_COLOR_TYPE_GRAY
               : channels == 3 ? PNG_COLOR_TYPE_RGB
                               : PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  return true;
}

std::vector<unsigned char> encode_png(const cv::Mat& picture, const PictureSettings& settings) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return {};
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(picture.rows);
  for (int y = 0; y < picture.rows; ++y) rows[y] = const_cast<png_bytep>(picture.ptr<unsigned char>(y));
  std::vector<unsigned char> bytes;
  const bool written = info != nullptr && write_png(png, info, picture, settings, rows, bytes);
  png_destroy_write_struct(&png, &info);
  return written ? bytes : std::vector<unsigned char>();
}

void put_le(std::vector<unsigned char>& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Bottom-up rows padded to four bytes, behind a 40-byte info header that gives no resolution.
std::vector<unsigned char> encode_bmp(const cv::Mat& picture) {
  const int channels = picture.channels();
  const std::size_t row_bytes = static_cast<std::size_t>(picture.cols) * channels;
  const std::size_t file_step = (row_bytes + 3) & ~std::size_t{3};
  const std::uint32_t palette_size = channels == 1 ? 1024 : 0;
  const std::uint32_t header_size = 14 + 40 + palette_size;
  const std::uint64_t file_size = file_step * picture.rows + header_size;
  if (file_size > INT32_MAX) return {};
  std::vector<unsigned char> bytes;
  bytes.reserve(file_size);
  bytes.push_back('B');
  bytes.push_back('M');
  put_le(bytes, static_cast<std::uint32_t>(file_size), 4);
  put_le(bytes, 0, 4);
  put_le(bytes, header_size, 4);
  put_le(bytes, 40, 4);
  put_le(bytes, static_cast<std::uint32_t>(picture.cols), 4);
  put_le(bytes, static_cast<std::uint32_t>(picture.rows), 4);
  put_le(bytes, 1, 2);
  put_le(bytes, static_cast<std::uint32_t>(channels * 8), 2);
  for (int field = 0; field < 6; ++field) put_le(bytes, 0, 4);  // no compression, sizes, resolution, colours
  for (int level = 0; channels == 1 && level < 256; ++level) {
    const auto grey = static_cast<unsigned char>(level);
    bytes.insert(bytes.end(), {grey, grey, grey, 0});
  }
  for (int y = picture.rows - 1; y >= 0; --y) {
    const unsigned char* row = picture.ptr<unsigned char>(y);
    bytes.insert(bytes.end(), row, row + row_bytes);
    bytes.insert(bytes.end(), file_step - row_bytes, 0);
  }
  return bytes;
}

// libtiff writes into a growing block through these.
struct TiffBlock {
  std::vector<unsigned char> bytes;
  toff_t at = 0;
};

tsize_t tiff_read(thandle_t, tdata_t, tsize_t) { return 0; }

tsize_t tiff_write(thandle_t handle, tdata_t data, tsize_t size) {
  auto* block = static_cast<TiffBlock*>(handle);
  const std::size_t end = block->at + static_cast<std::size_t>(size);
  if (end > block->bytes.size()) block->bytes.resize(end);
  std::memcpy(block->bytes.data() + block->at, data, static_cast<std::size_t>(size));
  block->at = end;
  return size;
}

toff_t tiff_seek(thandle_t handle, toff_t offset, int whence) {
  auto* block = static_cast<TiffBlock*>(handle);
  const toff_t base = whence == SEEK_CUR ? block->at : whence == SEEK_END ? block->bytes.size() : 0;
  block->at = base + offset;
  return block->at;
}

int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t handle) { return static_cast<TiffBlock*>(handle)->bytes.size(); }
int tiff_map(thandle_t, tdata_t*, toff_t*) { return 0; }
void tiff_unmap(thandle_t, tdata_t, toff_t) {}

// Rows go in as R G B (A), one scanline at a time.
bool write_tiff_rows(TIFF* tiff, const cv::Mat& picture) {
  const int channels = picture.channels();
  const std::size_t row_bytes = static_cast<std::size_t>(picture.cols) * channels;
  const auto rows_per_strip = std::clamp<std::size_t>((1u << 13) / row_bytes, 1, picture.rows);
  const bool set =
      TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, picture.cols) && TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, picture.rows) &&
      TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
      TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, channels > 1 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK) &&
      TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
      TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(rows_per_strip)) &&
      TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT) &&
      TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) &&
      TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
  if (!set) return false;
  std::vector<unsigned char> row(row_bytes);
  for (int y = 0; y < picture.rows; ++y) {
    const unsigned char* source = picture.ptr<unsigned char>(y);
    std::memcpy(row.data(), source, row_bytes);
    if (channels > 1)
      for (std::size_t x = 0; x < row_bytes; x += channels) std::swap(row[x], row[x + 2]);
    if (TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) != 1) return false;
  }
  return TIFFWriteDirectory(tiff) != 0;
}

// The encoder's reports are answered by its result; nothing is printed.
int ignore_tiff_report(TIFF*, void*, const char*, const char*, va_list) { return 1; }

std::vector<unsigned char> encode_tiff(const cv::Mat& picture) {
  const std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                                 TIFFOpenOptionsFree);
  if (!options) return {};
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), ignore_tiff_report, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignore_tiff_report, nullptr);
  TiffBlock block;
  TIFF* tiff = TIFFClientOpenExt("picture", "w", &block, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size,
                                 tiff_map, tiff_unmap, options.get());
  if (tiff == nullptr) return {};
  const bool written = write_tiff_rows(tiff, picture);
  TIFFClose(tiff);
  return written ? std::move(block.bytes) : std::vector<unsigned char>();
}

}  // namespace

std::optional<PictureKind> picture_kind(const std::filesystem::path& name) {
  std::string extension = name.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".jpg" || extension == ".jpeg" || extension == ".jpe") return PictureKind::jpeg;
  if (extension == ".png") return PictureKind::png;
  if (extension == ".bmp" || extension == ".dib") return PictureKind::bmp;
  if (extension == ".tif" || extension == ".tiff") return PictureKind::tiff;
  return std::nullopt;
}

PictureSettings picture_settings(const std::vector<int>& pairs) {
  PictureSettings settings;
  for (std::size_t i = 0; i + 1 < pairs.size() && pairs[i] != 0; i += 2) {
    const int value = pairs[i + 1];
    switch (pairs[i]) {
      case kJpegQualityId: settings.jpeg_quality = std::clamp(value, 1, 100); break;
      case kPngCompressionId:
        settings.png_level = std::clamp(value, 0, Z_BEST_COMPRESSION);
        settings.png_strategy = -1;
        break;
      case kPngStrategyId: settings.png_strategy = std::clamp(value, 0, Z_FIXED); break;
      default: break;
    }
  }
  return settings;
}

std::vector<unsigned char> encode_picture(PictureKind kind, const cv::Mat& picture, const PictureSettings& settings) {
  if (!is_encodable(picture)) return {};
  switch (kind) {
    case PictureKind::jpeg: return encode_jpeg(picture, settings.jpeg_quality);
    case PictureKind::png: return encode_png(picture, settings);
    case PictureKind::bmp: return encode_bmp(picture);
    case PictureKind::tiff: return encode_tiff(picture);
  }
  return {};
}

}  // namespace til
