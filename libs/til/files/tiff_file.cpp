// TIFF files through libtiff, with libtiff's error reports turned into library codes.
#include "tiff_file.h"

#include "failure.h"
#include "conversion_steps.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace til {

// The whole formatted message has to match, because the text is all that tells a file past the
// classic size limit from other failures. Any longer, shorter or differently worded message gets
// the general code.
til_error tiff_error_code(const char* message) {
  return std::strcmp(message, "Maximum TIFF file size exceeded") == 0 ? TIL_ERROR_TIFF_SIZE_EXCEEDED
                                                                      : TIL_ERROR_TIFF_OPERATION;
}

namespace {

// Frees the options on every way out of the TiffFile constructor, including when require() raises.
// They are needed only while the file is being opened; libtiff keeps its own copy of the handlers.
struct TiffOptions {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  ~TiffOptions() { TIFFOpenOptionsFree(options); }
};

// A non-zero result tells libtiff that the warning is dealt with, so it does not go on to the
// process-wide handler.
int ignore_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

// libtiff calls this from inside its own functions, so the failure is only recorded here and
// raised later by check(), once control is back in C++ code. Raising it here would unwind through
// C frames.
int TiffFile::on_error(TIFF*, void* user, const char*, const char* format, va_list arguments) {
  auto* file = static_cast<TiffFile*>(user);
  // vsnprintf cuts longer messages and still terminates them.
  char message[1024];
  std::vsnprintf(message, sizeof message, format, arguments);
  // The first report names the cause; later ones are its consequences.
  if (file->error_ == TIL_ERROR_NONE) file->error_ = tiff_error_code(message);
  // Non-zero again keeps the report from reaching the process-wide handler.
  return 1;
}

// Every failure here raises before tiff_ holds an open file, so nothing is left for the
// destructor, which does not run for a constructor that throws.
TiffFile::TiffFile(const std::string& path, const char* mode) {
  TiffOptions options;
  require(options.options != nullptr, TIL_ERROR_OUT_OF_MEMORY);
  // libtiff keeps this pointer for as long as the file is open, so the object must stay at its
  // address. That is why TiffFile cannot be copied.
  TIFFOpenOptionsSetErrorHandlerExtR(options.options, &TiffFile::on_error, this);
  TIFFOpenOptionsSetWarningHandlerExtR(options.options, &ignore_warning, nullptr);
  if (mode[0] == 'r') {
    // Reading first opens the file as a RegularFile, and libtiff then opens it through that
    // descriptor's path instead of the name. The file that was checked and the one that is parsed
    // are thus the same. For writing, source_ stays unopened, so size() has no meaning there.
    source_ = win::RegularFile(path, O_RDONLY);
    require(source_.is_open(), TIL_ERROR_LOAD_TIFF);
    tiff_ = TIFFOpenExt(source_.descriptor_path().c_str(), mode, options.options);
  } else {
    tiff_ = TIFFOpenExt(path.c_str(), mode, options.options);
  }
  require(tiff_ != nullptr, TIL_ERROR_LOAD_TIFF);
  // Reports made during a successful open are dropped. As on_error() keeps the first one, a
  // leftover would make every later check() raise.
  error_ = TIL_ERROR_NONE;
}

// Closes a file that close() did not, for example while an exception unwinds. Errors reported here
// are not raised; a writer that needs to know whether its data arrived must call close().
TiffFile::~TiffFile() {
  if (tiff_ != nullptr) TIFFClose(tiff_);
}

// A recorded error wins even if the call claimed success, and it gives the more exact code. The
// general code is used only when libtiff failed without a report.
void TiffFile::check(bool succeeded) const {
  if (error_ != TIL_ERROR_NONE) fail(error_);
  require(succeeded, TIL_ERROR_TIFF_OPERATION);
}

void TiffFile::close() {
  TIFF* tiff = tiff_;
  // Cleared before the check, which may raise; otherwise the destructor would close the same
  // handle a second time.
  tiff_ = nullptr;
  TIFFClose(tiff);
  // TIFFClose returns nothing, so failures of the last flush show only in the recorded error.
  check(true);
}

namespace {

// Rows in the layout the page will have. rows points either into the caller's pixels, with owned
// empty, or into owned; in the first case the caller's buffer must outlive this object. samples
// times bits gives the pixel depth that later decides the stride and the photometric tag.
struct PreparedRows {
  Dib owned;
  const uint8_t* rows = nullptr;
  uint16_t samples = 1;
  uint16_t bits = 8;
};

// A step that goes through the back end gives nothing on a handle that was
// never started: no page can be written then.
Dib started(Dib image) {
  require(static_cast<bool>(image), TIL_ERROR_INVALID_HANDLE);
  return image;
}

// The stride passed is that of the 32-bit source, not of the 24-bit result.
Dib bgra_to_bgr(const uint8_t* pixels, int width, int height) {
  return drop_fourth_byte(pixels, width, height, static_cast<size_t>(row_stride(width, 32)));
}

// Colour rows in R, G, B order, from format 3 or 4.
Dib rgb_rows(int format, int width, int height, const uint8_t* pixels) {
  if (format == TIL_DIB_BGRA) {
    const Dib bgr = bgra_to_bgr(pixels, width, height);
    return swap_red_blue_24(bgr.pixels.data(), width, height);
  }
  return swap_red_blue_24(pixels, width, height);
}

PreparedRows keep(const uint8_t* pixels, uint16_t samples, uint16_t bits) {
  return PreparedRows{Dib{}, pixels, samples, bits};
}

// Takes over converted rows; the pointer is read from the member that now owns them.
PreparedRows own(Dib rows, uint16_t samples, uint16_t bits) {
  PreparedRows prepared{std::move(rows), nullptr, samples, bits};
  prepared.rows = prepared.owned.pixels.data();
  return prepared;
}

// Every branch ends with one sample of one bit. BGRA takes two steps, losing its fourth byte
// before the threshold conversion, and the intermediate image lives until that is done. The
// default branch passes the rows on untouched and so expects BW.
PreparedRows bilevel_rows(const TIL_CONTEXT& handle, int format, int width, int height, const uint8_t* pixels) {
  switch (format) {
    case TIL_DIB_RGB: return own(started(rgb_to_bw(handle, pixels, width, height)), 1, 1);
    case TIL_DIB_BGR: return own(started(bgr_to_bw(handle, pixels, width, height)), 1, 1);
    case TIL_DIB_BGRA: {
      const Dib bgr = bgra_to_bgr(pixels, width, height);
      return own(started(bgr_to_bw(handle, bgr.pixels.data(), width, height)), 1, 1);
    }
    case TIL_DIB_GRAY: return own(started(pack_otsu(handle, pixels, width, height)), 1, 1);
    default: return keep(pixels, 1, 1);
  }
}

// Every branch ends with three samples of eight bits, because write_page_tags() declares each JPEG
// page as YCbCr fed with RGB rows. Gray and BW are therefore widened, and only RGB input is used
// without a copy.
PreparedRows jpeg_rows(const TIL_CONTEXT& handle, int format, int width, int height, const uint8_t* pixels) {
  switch (format) {
    case TIL_DIB_RGB: return keep(pixels, 3, 8);
    case TIL_DIB_GRAY: return own(started(gray_to_24(handle, pixels, width, height)), 3, 8);
    case TIL_DIB_BW: return own(started(bw_to_24(handle, pixels, width, height)), 3, 8);
    default: return own(rgb_rows(format, width, height, pixels), 3, 8);
  }
}

// Uncompressed and LZW pages keep gray and BW rows as they are.
PreparedRows plain_rows(int format, int width, int height, const uint8_t* pixels) {
  switch (format) {
    case TIL_DIB_RGB: return keep(pixels, 3, 8);
    case TIL_DIB_GRAY: return keep(pixels, 1, 8);
    case TIL_DIB_BW: return keep(pixels, 1, 1);
    default: return own(rgb_rows(format, width, height, pixels), 3, 8);
  }
}

// The compression is looked at first, since it limits which sample layouts are possible; the
// format then decides how to get there.
PreparedRows prepare_rows(const TIL_CONTEXT& handle, int format, int width, int height, const uint8_t* pixels,
                          int compression) {
  switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW: return plain_rows(format, width, height, pixels);
    case COMPRESSION_CCITTFAX4: return bilevel_rows(handle, format, width, height, pixels);
    case COMPRESSION_JPEG: return jpeg_rows(handle, format, width, height, pixels);
    default:
      // Other codings (CCITT G3, PackBits...) only make sense for bilevel rows.
      require(format == TIL_DIB_BW, TIL_ERROR_INVALID_DIB_FORMAT);
      return keep(pixels, 1, 1);
  }
}

// Makes a palette page look gray: entry i has the same value in all three channels, so entry 2 is
// 510 and the last is 255 * 255 = 65025, which still fits 16 bits. libtiff takes the number of
// entries from the bits per sample, so that tag must be set before.
void write_gray_colour_map(TiffFile& file) {
  uint16_t ramp[256];
  for (int i = 0; i < 256; ++i) ramp[i] = static_cast<uint16_t>(i * 255);
  file.check(TIFFSetField(file.get(), TIFFTAG_COLORMAP, ramp, ramp, ramp) == 1);
}

// The order matters. The compression comes before the JPEG quality and colour mode, which libtiff
// knows only once the JPEG codec is chosen, and the bits per sample come before the colour map.
void write_page_tags(TiffFile& file, const PreparedRows& rows, int width, int height, int compression, int dpi_x,
                     int dpi_y, int quality) {
  TIFF* tiff = file.get();
  file.check(TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1);
  file.check(TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width)) == 1);
  file.check(TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height)) == 1);
  file.check(TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, rows.samples) == 1);
  file.check(TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, rows.bits) == 1);
  file.check(TIFFSetField(tiff, TIFFTAG_COMPRESSION, static_cast<uint16_t>(compression)) == 1);
  // TIFFSetField is variadic and reads a double here, so an int must be converted explicitly. Zero
  // or negative values become 96.
  file.check(TIFFSetField(tiff, TIFFTAG_XRESOLUTION, dpi_x > 0 ? static_cast<double>(dpi_x) : 96.0) == 1);
  file.check(TIFFSetField(tiff, TIFFTAG_YRESOLUTION, dpi_y > 0 ? static_cast<double>(dpi_y) : 96.0) == 1);
  if (compression == COMPRESSION_JPEG) {
    file.check(TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, quality) == 1);
    file.check(TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR) == 1);
    // Rows are handed over as RGB and libtiff converts them to the YCbCr declared above.
    file.check(TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) == 1);
    return;
  }
  // 1 * 1 gives a bilevel page, 1 * 8 a palette page with the gray ramp, and 3 * 8 an RGB page.
  const int bits = rows.samples * rows.bits;
  if (bits == 1) {
    file.check(TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) == 1);
  } else if (bits == 8) {
    file.check(TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE) == 1);
    write_gray_colour_map(file);
  } else {
    file.check(TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) == 1);
  }
}

}  // namespace

// Adds one page at the end of what the file already holds. The prepared rows must live until the
// last scan line is written, and any failure raises from check() or a conversion, leaving the page
// unfinished.
void write_tiff_page(TiffFile& file, const TIL_CONTEXT& handle, int format, int width, int height,
                     const uint8_t* pixels, int compression, int dpi_x, int dpi_y, int quality) {
  const PreparedRows rows = prepare_rows(handle, format, width, height, pixels, compression);
  write_page_tags(file, rows, width, height, compression, dpi_x, dpi_y, quality);
  // The stride follows the prepared rows, not the incoming format: a BW image 40 pixels wide has 5
  // bytes of pixels per row, but 120 once widened for JPEG.
  const auto stride = static_cast<size_t>(row_stride(width, rows.samples * rows.bits));
  for (int row = 0; row < height; ++row)
    file.check(TIFFWriteScanline(file.get(), const_cast<uint8_t*>(rows.rows) + row * stride, static_cast<uint32_t>(row),
                                 0) == 1);
  // Ends the page, so that the next call starts a new one.
  file.check(TIFFWriteDirectory(file.get()) == 1);
}

int tiff_page_count(const TiffFile& file) { return static_cast<int>(TIFFNumberOfDirectories(file.get())); }

namespace {

// Maps the photometric tag to the format a page is delivered in, or -1 if there is none.
// Single-sample pages keep their depth and go through read_scanlines(); the colour kinds become
// RGB because read_rgb() lets libtiff convert them.
int page_format(TIFF* tiff, uint16_t photometric) {
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_PALETTE: {
      uint16_t bits = 0, samples = 1;
      // The defaulted getter supplies the TIFF default for an absent tag, which is 1 for both bits
      // and samples.
      TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
      TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
      if (samples != 1) return -1;
      return bits == 1 ? TIL_DIB_BW : bits == 8 ? TIL_DIB_GRAY : -1;
    }
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_SEPARATED:
    case PHOTOMETRIC_YCBCR:
    case PHOTOMETRIC_LOGL:
    case PHOTOMETRIC_LOGLUV: return TIL_DIB_RGB;
    default: return -1;
  }
}

bool is_uncompressed(TIFF* tiff) {
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  return compression == COMPRESSION_NONE;
}

// Copies rows without conversion, so it suits only pages whose file layout equals that of the
// image, as page_format() ensures for gray and BW.
void read_scanlines(const TiffFile& file, Dib& image, int bits) {
  const auto stride = static_cast<size_t>(row_stride(image.width, bits));
  // A scan line wider than our row would overrun it.
  require(TIFFScanlineSize64(file.get()) <= static_cast<uint64_t>(stride), TIL_ERROR_INVALID_DIB_FORMAT);
  // Rows are asked for in ascending order, since compressed data can be decoded only forwards.
  for (int row = 0; row < image.height; ++row)
    file.check(TIFFReadScanline(file.get(), image.pixels.data() + row * stride, static_cast<uint32_t>(row), 0) == 1);
}

// Lets libtiff decode any colour page into four bytes per pixel, then packs the first three into
// 24-bit rows. Both buffers exist at once, so the peak need is about seven bytes per pixel.
void read_rgb(const TiffFile& file, Dib& image) {
  const size_t pixel_count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  // Keeps the raster's byte count within a signed 32-bit value: at most 536870911 pixels of four
  // bytes.
  require(pixel_count <= INT32_MAX / 4, TIL_ERROR_OUT_OF_MEMORY);
  const LibraryBlock raster = LibraryBlock::allocate(pixel_count * 4);
  auto* abgr = reinterpret_cast<uint32_t*>(raster.data());
  // The last argument makes libtiff stop at the first decoding error instead of returning a partly
  // filled raster.
  file.check(TIFFReadRGBAImage(file.get(), static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height),
                               abgr, 1) == 1);
  const auto stride = static_cast<size_t>(row_stride(image.width, 24));
  // With a height of 5, row 0 is taken from raster row 4 and row 4 from raster row 0.
  for (int row = 0; row < image.height; ++row) {
    // The raster's rows run bottom-up.
    const uint32_t* source = abgr + static_cast<size_t>(image.height - 1 - row) * image.width;
    uint8_t* target = image.pixels.data() + row * stride;
    for (int x = 0; x < image.width; ++x, target += 3) {
      target[0] = static_cast<uint8_t>(TIFFGetR(source[x]));
      target[1] = static_cast<uint8_t>(TIFFGetG(source[x]));
      target[2] = static_cast<uint8_t>(TIFFGetB(source[x]));
    }
  }
}

}  // namespace

// Checks everything the tags claim before memory is allocated for it. Format, width and height are
// stored before those checks end, so they may be set although the call raises.
Dib read_tiff_page(const TiffFile& file, int page, int* format, int* width, int* height) {
  const int count = tiff_page_count(file);
  require(count > 0, TIL_ERROR_PDF_NO_PAGE);
  require(page >= 1 && page <= count, TIL_ERROR_PDF_PAGE_INDEX);
  TIFF* tiff = file.get();
  // Pages count from 1, libtiff's directories from 0.
  file.check(TIFFSetDirectory(tiff, static_cast<tdir_t>(page - 1)) == 1);

  uint32_t image_width = 0, image_length = 0;
  uint16_t photometric = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &image_width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &image_length);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  *width = static_cast<int>(image_width);
  *height = static_cast<int>(image_length);

  *format = page_format(tiff, photometric);
  require(*format >= 0, TIL_ERROR_INVALID_DIB_FORMAT);
  require(is_within_pixel_ceiling(image_width, image_length), TIL_ERROR_TIFF_OPERATION);
  // An uncompressed page needs all its bytes in the file: 1000 by 1000 pixels at 24 bits take
  // 3000000, so a shorter file is refused before allocation. Compressed pages are exempt, as they
  // may rightly be larger than their file.
  require(!is_uncompressed(tiff) || TIFFScanlineSize64(tiff) * image_length <= file.size(), TIL_ERROR_TIFF_OPERATION);
  const int bits = bits_per_pixel(*format);
  // The range tests come first, so is_valid_size() is reached only if both sizes kept their value
  // as int.
  require(image_width <= INT32_MAX && image_length <= INT32_MAX && is_valid_size(*width, *height, bits),
          TIL_ERROR_OUT_OF_MEMORY);
  Dib image = Dib::allocate(*width, *height, bits);
  if (*format == TIL_DIB_RGB)
    read_rgb(file, image);
  else
    read_scanlines(file, image, bits);
  return image;
}

}  // namespace til
