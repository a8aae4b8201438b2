// Exported JPEG, BMP and PNG functions: argument checks in the documented
// order, then the codec steps.
#include "failure.h"
#include "image_file.h"
#include "jpeg_codec.h"
#include "jpeg_file.h"
#include "utf8_path.h"

#include <til/til.h>

using namespace til;

namespace {

// Each export calls this first inside guarded, so a null handle is reported ahead of whatever else
// is wrong with the arguments. The handle is only tested against null here, and its contents are
// not read.
void require_handle(TIL_HANDLE handle) { require(handle != nullptr, TIL_ERROR_INVALID_HANDLE); }

// Shared body of TIL_DIB_To_BMP and TIL_DIB_To_PNG; file_type picks the encoder and decides
// whether TIL_DIB_BW is accepted. The order of the checks decides which code a caller gets when
// several arguments are bad.
int write_bitmap_export(int file_type, TIL_HANDLE handle, int fmt, int width, int height, const unsigned char* pixels,
                        const char16_t* path, int dpiX, int dpiY) {
  return guarded([&] {
    require_handle(handle);
    require(width > 0 && height > 0, TIL_ERROR_INVALID_SIZE);
    require(pixels != nullptr && path != nullptr, TIL_ERROR_NULL_POINTER);
    // One-bit pictures pass for BMP alone; the same call for PNG ends in
    // TIL_ERROR_INVALID_DIB_FORMAT.
    const bool accepted = fmt == TIL_DIB_RGB || fmt == TIL_DIB_RGBA || fmt == TIL_DIB_BGR || fmt == TIL_DIB_BGRA ||
                          fmt == TIL_DIB_GRAY || (fmt == TIL_DIB_BW && file_type == kFileTypeBmp);
    require(accepted, TIL_ERROR_INVALID_DIB_FORMAT);
    // Has to follow the format check because it needs the bits per pixel of a known format. A size
    // refused here gives the same code as a zero or negative side above.
    require(is_valid_size(width, height, bits_per_pixel(fmt)), TIL_ERROR_INVALID_SIZE);
    write_bitmap_file(file_type, fmt, width, height, pixels, utf8_path(path), dpiX, dpiY);
  });
}

// The caller's output pointers, carried together through the loaders. The exports fill it by
// position, so the order of the members must not change. A null dpi or pixels means the value is
// not wanted, while the other four are written without a null test.
struct ImageOutputs {
  int* file_type;
  int* fmt;
  int* width;
  int* height;
  int* dpi;                // two ints, or none
  unsigned char** pixels;  // or none
};

// Writes the results of a loaded bitmap in a fixed order: the format first, then size, resolution
// and pixels. When the format is refused, the caller finds -1 in fmt, and width, height and dpi
// stay as they were.
void report_bitmap(FIBITMAP* bitmap, Depth32 depth32, const ImageOutputs& out) {
  *out.fmt = -1;
  // The caller's depth32 choice takes effect here: a 32-bit bitmap gets a format or a negative
  // value depending on it.
  const int format = bitmap_format(bitmap, depth32);
  require(format >= 0, TIL_ERROR_INVALID_DIB_FORMAT);
  *out.fmt = format;
  *out.width = static_cast<int>(FreeImage_GetWidth(bitmap));
  *out.height = static_cast<int>(FreeImage_GetHeight(bitmap));
  if (out.dpi != nullptr) {
    const int dpi_x = dpi_from_dots_per_metre(FreeImage_GetDotsPerMeterX(bitmap));
    const int dpi_y = dpi_from_dots_per_metre(FreeImage_GetDotsPerMeterY(bitmap));
    // Each axis falls back to 96 on its own, so computed values of 300 and 0 are reported as 300
    // and 96.
    out.dpi[0] = dpi_x < 1 ? 96 : dpi_x;
    out.dpi[1] = dpi_y < 1 ? 96 : dpi_y;
  }
  // Done last, so a failure in an earlier step leaves the null that the export stored in pixels.
  // After release the caller owns the block.
  if (out.pixels != nullptr) *out.pixels = top_down_pixels(bitmap).pixels.release();
}

// Loads from a path. The file type is written before it is checked, so a caller whose file is
// refused, a TIFF for example, still learns what it was; FIF_UNKNOWN remains if the file cannot
// even be opened.
void load_file(const char16_t* path, Depth32 depth32, const ImageOutputs& out) {
  *out.file_type = FIF_UNKNOWN;
  const SourceFile source(utf8_path(path), TIL_ERROR_UNKNOWN_IMAGE_FORMAT);
  *out.file_type = file_type_of(source);
  require(is_bmp_jpeg_or_png(*out.file_type), TIL_ERROR_UNKNOWN_IMAGE_FORMAT);
  // A null pixels pointer does double duty: it also tells the loader to skip the pixel data, which
  // is how the EXIF exports read the header without a full decode.
  const Bitmap bitmap =
      load_bitmap(source, *out.file_type, {.pixels = out.pixels != nullptr ? Pixels::loaded : Pixels::skipped});
  report_bitmap(bitmap.get(), depth32, out);
}

// The in-memory counterpart of load_file. The type is not written here: load_memory_bitmap
// receives out.file_type itself. From the bitmap onwards both share report_bitmap.
void load_stream(const unsigned char* data, int length, Depth32 depth32, const ImageOutputs& out) {
  const Bitmap bitmap =
      load_memory_bitmap(data, length, out.pixels != nullptr ? Pixels::loaded : Pixels::skipped, out.file_type);
  report_bitmap(bitmap.get(), depth32, out);
}

}  // namespace

extern "C" {

// Encodes into a new block that the caller owns after success. When encoding fails, jpeg is
// already null but jpegLength keeps its old value, so callers must go by the returned code.
int TIL_DIB_To_JPEG(TIL_HANDLE handle, int fmt, int width, int height, const unsigned char* pixels, int quality,
                    int dpiX, int dpiY, unsigned char** jpeg, int* jpegLength) {
  return guarded([&] {
    require_handle(handle);
    require(width > 0 && height > 0, TIL_ERROR_INVALID_SIZE);
    require(quality >= 0 && quality <= 100, TIL_ERROR_INVALID_QUALITY);
    require(pixels != nullptr, TIL_ERROR_NULL_POINTER);
    // A range test, which relies on the format constants from TIL_DIB_RGB to TIL_DIB_GRAY being
    // consecutive. The PDF exports let their range run on to TIL_DIB_BW; here one-bit pictures are
    // refused.
    require(fmt >= TIL_DIB_RGB && fmt <= TIL_DIB_GRAY, TIL_ERROR_INVALID_DIB_FORMAT);
    require(is_valid_size(width, height, bits_per_pixel(fmt)), TIL_ERROR_INVALID_SIZE);
    *jpeg = nullptr;
    EncodedJpeg encoded = encode_jpeg(fmt, width, height, pixels, quality, dpiX, dpiY);
    *jpegLength = encoded.length;
    *jpeg = encoded.bytes.release();
  });
}

// Same checks as TIL_DIB_To_JPEG, with the path tested together with the pixels. The result goes
// to the file, so there is no block for the caller to free.
int TIL_DIB_To_JPEG_EX(TIL_HANDLE handle, int fmt, int width, int height, const unsigned char* pixels,
                       const char16_t* path, int quality, int dpiX, int dpiY) {
  return guarded([&] {
    require_handle(handle);
    require(width > 0 && height > 0, TIL_ERROR_INVALID_SIZE);
    require(quality >= 0 && quality <= 100, TIL_ERROR_INVALID_QUALITY);
    require(pixels != nullptr && path != nullptr, TIL_ERROR_NULL_POINTER);
    require(fmt >= TIL_DIB_RGB && fmt <= TIL_DIB_GRAY, TIL_ERROR_INVALID_DIB_FORMAT);
    require(is_valid_size(width, height, bits_per_pixel(fmt)), TIL_ERROR_INVALID_SIZE);
    write_jpeg_file(utf8_path(path), fmt, width, height, pixels, quality, dpiX, dpiY);
  });
}

// Here fmt is an input, the layout the caller wants the pixels decoded to, unlike the image
// loaders, which report the layout they found.
int TIL_JPEG_To_DIB(TIL_HANDLE handle, const unsigned char* jpeg, int length, int fmt, int* width, int* height,
                    unsigned char** pixels) {
  return guarded([&] {
    require_handle(handle);
    // The length is tested before the pointer, while the stream exports do the reverse: a null
    // pointer with length 0 gives TIL_ERROR_INVALID_SIZE here and TIL_ERROR_NULL_POINTER there.
    require(length > 0, TIL_ERROR_INVALID_SIZE);
    require(jpeg != nullptr, TIL_ERROR_NULL_POINTER);
    require(
        fmt == TIL_DIB_RGB || fmt == TIL_DIB_RGBA || fmt == TIL_DIB_BGR || fmt == TIL_DIB_BGRA || fmt == TIL_DIB_GRAY,
        TIL_ERROR_INVALID_DIB_FORMAT);
    *pixels = nullptr;
    Dib image = decode_jpeg(jpeg, length, fmt, width, height);
    *pixels = image.pixels.release();
  });
}

// Reads the header into a local first, so a JPEG that cannot be read leaves all five outputs
// untouched.
int TIL_JPEG_EXIF(TIL_HANDLE handle, const unsigned char* jpeg, int length, int* width, int* height, int* dpiX,
                  int* dpiY, int* colourSpace) {
  return guarded([&] {
    require_handle(handle);
    require(length > 0, TIL_ERROR_INVALID_SIZE);
    require(jpeg != nullptr, TIL_ERROR_NULL_POINTER);
    const JpegHeader header = read_jpeg_header(jpeg, length);
    *width = header.width;
    *height = header.height;
    *dpiX = header.dpi_x;
    *dpiY = header.dpi_y;
    *colourSpace = header.colour_space;
  });
}

int TIL_DIB_To_BMP(TIL_HANDLE handle, int fmt, int width, int height, const unsigned char* pixels, const char16_t* path,
                   int dpiX, int dpiY) {
  return write_bitmap_export(kFileTypeBmp, handle, fmt, width, height, pixels, path, dpiX, dpiY);
}

int TIL_DIB_To_PNG(TIL_HANDLE handle, int fmt, int width, int height, const unsigned char* pixels, const char16_t* path,
                   int dpiX, int dpiY) {
  return write_bitmap_export(kFileTypePng, handle, fmt, width, height, pixels, path, dpiX, dpiY);
}

// Accepts 32-bit bitmaps and reports no resolution: the null in fifth place is dpi.
int TIL_IMAGE_To_DIB(TIL_HANDLE handle, const char16_t* path, int* fileType, int* fmt, int* width, int* height,
                     unsigned char** pixels) {
  return guarded([&] {
    require_handle(handle);
    require(path != nullptr, TIL_ERROR_NULL_POINTER);
    *pixels = nullptr;
    load_file(path, Depth32::accepted, {fileType, fmt, width, height, nullptr, pixels});
  });
}

// Differs from TIL_IMAGE_To_DIB in two ways: it reports the resolution, so dpi must point to two
// ints, and it refuses 32-bit bitmaps.
int TIL_IMAGE_To_DIB_V2(TIL_HANDLE handle, const char16_t* path, int* fileType, int* fmt, int* width, int* height,
                        int* dpi, unsigned char** pixels) {
  return guarded([&] {
    require_handle(handle);
    require(path != nullptr && dpi != nullptr, TIL_ERROR_NULL_POINTER);
    *pixels = nullptr;
    load_file(path, Depth32::refused, {fileType, fmt, width, height, dpi, pixels});
  });
}

// Same depth rule as TIL_IMAGE_To_DIB_V2, so both give the same answer on a 32-bit file; the null
// pixels pointer keeps the loader to the header.
int TIL_IMAGE_EXIF(TIL_HANDLE handle, const char16_t* path, int* fileType, int* fmt, int* width, int* height,
                   int* dpi) {
  return guarded([&] {
    require_handle(handle);
    require(path != nullptr && dpi != nullptr, TIL_ERROR_NULL_POINTER);
    load_file(path, Depth32::refused, {fileType, fmt, width, height, dpi, nullptr});
  });
}

int TIL_STREAM_To_DIB(TIL_HANDLE handle, const unsigned char* data, int length, int* fileType, int* fmt, int* width,
                      int* height, int* dpi, unsigned char** pixels) {
  return guarded([&] {
    require_handle(handle);
    require(data != nullptr && dpi != nullptr, TIL_ERROR_NULL_POINTER);
    require(length > 0, TIL_ERROR_INVALID_SIZE);
    *pixels = nullptr;
    load_stream(data, length, Depth32::refused, {fileType, fmt, width, height, dpi, pixels});
  });
}

// Header-only reading from memory. It accepts 32-bit bitmaps, which TIL_STREAM_To_DIB refuses, so
// a format reported here does not promise that the other call will return pixels.
int TIL_STREAM_EXIF(TIL_HANDLE handle, const unsigned char* data, int length, int* fileType, int* fmt, int* width,
                    int* height, int* dpi) {
  return guarded([&] {
    require_handle(handle);
    require(data != nullptr && dpi != nullptr, TIL_ERROR_NULL_POINTER);
    require(length > 0, TIL_ERROR_INVALID_SIZE);
    load_stream(data, length, Depth32::accepted, {fileType, fmt, width, height, dpi, nullptr});
  });
}

}  // extern "C"
