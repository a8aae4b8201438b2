// Exported reading of picture files for the programs: one bounded way in, each refusal with
// a code of its own.
#include "conversion_steps.h"
#include "failure.h"
#include "image_file.h"
#include "utf8_path.h"

#include <til/til.h>

using namespace til;

namespace {

// FreeImage's resolution of a file that stores none: 72 dots per inch.
constexpr unsigned kUnsetDotsPerMetre = 2835;

// Returns 0 for "no resolution stored". 72 / 0.0254 is about 2834.6, rounded to 2835, so a file
// that really stores 72 dots per inch as 2835 also gives 0. The other loaders put 96 in place of a
// value below 1 instead.
int stored_dpi(unsigned dots_per_metre) {
  return dots_per_metre == kUnsetDotsPerMetre ? 0 : dpi_from_dots_per_metre(dots_per_metre);
}

// Both directions count as grey, whether the lowest value is black or white.
bool is_grey(FIBITMAP* bitmap) {
  const FREE_IMAGE_COLOR_TYPE colours = FreeImage_GetColorType(bitmap);
  return colours == FIC_MINISBLACK || colours == FIC_MINISWHITE;
}

// The format the pixels come in. Depths the other loaders refuse (4 and 16 bits a pixel, 16
// bits a sample) come as what they show: gray, colour, or colour with alpha.
int shown_format(FIBITMAP* bitmap) {
  const int format = bitmap_format(bitmap, Depth32::accepted);
  if (format == TIL_DIB_BW) return TIL_DIB_GRAY;
  if (format >= 0) return format;
  switch (FreeImage_GetImageType(bitmap)) {
    case FIT_BITMAP: return is_grey(bitmap) ? TIL_DIB_GRAY : TIL_DIB_BGR;
    case FIT_UINT16: return TIL_DIB_GRAY;
    case FIT_RGB16: return TIL_DIB_BGR;
    case FIT_RGBA16: return TIL_DIB_BGRA;
    default: return -1;
  }
}

// Has to agree with shown_format case by case, since read_picture compares the two. FreeImage
// makes a new bitmap and leaves the old one alone, so the caller must free both. The default case
// handles 16-bit grey, stretched linearly so that its darkest value becomes 0 and its brightest
// 255.
FIBITMAP* converted_copy(FIBITMAP* bitmap) {
  switch (FreeImage_GetImageType(bitmap)) {
    case FIT_BITMAP: return is_grey(bitmap) ? FreeImage_ConvertToGreyscale(bitmap) : FreeImage_ConvertTo24Bits(bitmap);
    case FIT_RGB16: return FreeImage_ConvertTo24Bits(bitmap);
    case FIT_RGBA16: return FreeImage_ConvertTo32Bits(bitmap);
    default: return FreeImage_ConvertToStandardType(bitmap, TRUE);
  }
}

// Filled by position in the two exports below. The pixels pointer may be null only when decode is
// false.
struct PictureOutputs {
  int* file_type;
  int* fmt;
  int* width;
  int* height;
  int* dpi;
  unsigned char** pixels;
  bool decode;  // false: the header alone
};

// Common path of both exports: check the arguments, clear the outputs, load, report format, size
// and resolution, then convert and copy the pixels if decode is set.
void read_picture(TIL_HANDLE handle, const char16_t* path, int max_side, int reduction, int flags,
                  const PictureOutputs& out) {
  require(handle != nullptr, TIL_ERROR_INVALID_HANDLE);
  // All output pointers are tested before the first one is written, so a call refused here changes
  // nothing.
  require(path != nullptr && out.file_type != nullptr && out.fmt != nullptr && out.width != nullptr &&
              out.height != nullptr && out.dpi != nullptr && (!out.decode || out.pixels != nullptr),
          TIL_ERROR_NULL_POINTER);
  // Masking out TIL_PICTURE_ACCURATE must leave 0, so any unknown flag bit is refused. A bad side,
  // reduction or flag shares one code.
  require(max_side >= 0 && (reduction == 1 || reduction == 2 || reduction == 4 || reduction == 8) &&
              (flags & ~TIL_PICTURE_ACCURATE) == 0,
          TIL_ERROR_INVALID_SIZE);
  // From here on each failure leaves defined values behind: null pixels, format -1 and zeros, plus
  // the file type once it has been found.
  if (out.decode) *out.pixels = nullptr;
  *out.file_type = FIF_UNKNOWN;
  *out.fmt = -1;
  *out.width = *out.height = 0;
  out.dpi[0] = out.dpi[1] = 0;
  const SourceFile source(utf8_path(path), TIL_ERROR_NO_IMAGE_FILE, TIL_ERROR_NOT_REGULAR_FILE);
  *out.file_type = file_type_of(source);
  require(is_bmp_jpeg_or_png(*out.file_type), TIL_ERROR_UNKNOWN_IMAGE_FORMAT);
  // One set of limits and error codes serves both the load and require_loadable, so the
  // header-only call and the full one work to the same max_side.
  const Loading loading{.pixels = out.decode ? Pixels::loaded : Pixels::skipped,
                        .reduction = reduction,
                        .max_side = max_side,
                        .accurate = (flags & TIL_PICTURE_ACCURATE) != 0,
                        .too_large = TIL_ERROR_PICTURE_TOO_LARGE,
                        .cut_short = TIL_ERROR_PICTURE_CUT_SHORT,
                        .damaged = TIL_ERROR_LOAD_IMAGE_FILE};
  Bitmap bitmap = load_bitmap(source, *out.file_type, loading);
  // Without decode the pixel data was skipped, so this check gets the source as well as the bitmap
  // and stands in for the errors a full load would meet.
  if (!out.decode) require_loadable(source, bitmap.get(), loading);
  const int format = shown_format(bitmap.get());
  require(format >= 0, TIL_ERROR_UNKNOWN_IMAGE_FORMAT);
  *out.fmt = format;
  *out.width = static_cast<int>(FreeImage_GetWidth(bitmap.get()));
  *out.height = static_cast<int>(FreeImage_GetHeight(bitmap.get()));
  out.dpi[0] = stored_dpi(FreeImage_GetDotsPerMeterX(bitmap.get()));
  out.dpi[1] = stored_dpi(FreeImage_GetDotsPerMeterY(bitmap.get()));
  if (!out.decode) return;
  // Negative for the depths that shown_format names but top_down_pixels is not given directly,
  // such as 4-bit or 16-bit samples; those are converted first.
  const int stored = bitmap_format(bitmap.get(), Depth32::accepted);
  if (stored < 0) {
    // The copy is made before reset frees the old bitmap, as the argument is evaluated first.
    bitmap.reset(converted_copy(bitmap.get()));
    // A failed conversion gives null, which is tested first so that bitmap_format never sees it.
    // The second half keeps the pixels in step with the format already reported to the caller.
    require(bitmap != nullptr && bitmap_format(bitmap.get(), Depth32::accepted) == format, TIL_ERROR_OUT_OF_MEMORY);
  }
  Dib image = top_down_pixels(bitmap.get());
  // Black and white comes out as its two gray levels.
  if (stored == TIL_DIB_BW) image = expand_bw(image.pixels.data(), image.width, image.height);
  *out.pixels = image.pixels.release();
}

}  // namespace

extern "C" {

int TIL_PICTURE_To_DIB(TIL_HANDLE handle, const char16_t* path, int maxSide, int reduction, int flags, int* fileType,
                       int* fmt, int* width, int* height, int* dpi, unsigned char** pixels) {
  return guarded([&] {
    read_picture(handle, path, maxSide, reduction, flags, {fileType, fmt, width, height, dpi, pixels, true});
  });
}

// Passes reduction 1 and no flags, so the size reported is for an unreduced load; maxSide still
// applies.
int TIL_PICTURE_EXIF(TIL_HANDLE handle, const char16_t* path, int maxSide, int* fileType, int* fmt, int* width,
                     int* height, int* dpi) {
  return guarded([&] {
    read_picture(handle, path, maxSide, 1, 0, {fileType, fmt, width, height, dpi, nullptr, false});
  });
}

}  // extern "C"
