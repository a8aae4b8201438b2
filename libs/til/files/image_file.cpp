#include "image_file.h"

#include "failure.h"
#include <win/replacing_file.h>

#include <cmath>
#include <cstring>

namespace til {

namespace {

// Halves round away from zero, as the stored resolution fields always have.
int round_half_away(double value) {
  return static_cast<int>(value > 0 ? std::floor(value + 0.5) : std::ceil(value - 0.5));
}

// FreeImage keeps colour pixels in B, G, R(, A) order: formats 0 and 1 have
// their first and third bytes exchanged on the way in.
void copy_row_for_bitmap(int format, int width, const uint8_t* source, uint8_t* target, size_t row_bytes) {
  if (format != TIL_DIB_RGB && format != TIL_DIB_RGBA) {
    std::memcpy(target, source, row_bytes);
    return;
  }
  const int step = format == TIL_DIB_RGB ? 3 : 4;
  for (int x = 0; x < width; ++x, source += step, target += step) {
    target[0] = source[2];
    target[1] = source[1];
    target[2] = source[0];
    if (step == 4) target[3] = source[3];
  }
}

void set_palette(FIBITMAP* bitmap, int format) {
  RGBQUAD* palette = FreeImage_GetPalette(bitmap);
  if (palette == nullptr) return;
  const int entries = format == TIL_DIB_BW ? 2 : 256;
  for (int i = 0; i < entries; ++i) {
    const auto level = static_cast<BYTE>(format == TIL_DIB_BW ? i * 255 : i);
    palette[i] = RGBQUAD{level, level, level, 0};
  }
}

}  // namespace

bool is_bmp_jpeg_or_png(int file_type) {
  return file_type == file_type_bmp || file_type == file_type_jpeg || file_type == file_type_png;
}

int file_type_of(const std::string& path) { return FreeImage_GetFileType(path.c_str(), 0); }

Bitmap load_bitmap(const std::string& path, int file_type, Pixels pixels) {
  const int flags = pixels == Pixels::skipped ? FIF_LOAD_NOPIXELS : 0;
  Bitmap bitmap(FreeImage_Load(static_cast<FREE_IMAGE_FORMAT>(file_type), path.c_str(), flags));
  require(bitmap != nullptr, TIL_ERROR_LOAD_IMAGE_FILE);
  return bitmap;
}

int bitmap_format(FIBITMAP* bitmap, Depth32 depth32) {
  if (FreeImage_GetImageType(bitmap) != FIT_BITMAP) return -1;
  switch (FreeImage_GetBPP(bitmap)) {
    case 1: return TIL_DIB_BW;
    case 8: return TIL_DIB_GRAY;
    case 24: return TIL_DIB_BGR;
    case 32: return depth32 == Depth32::accepted ? TIL_DIB_BGRA : -1;
    default: return -1;
  }
}

int dpi_from_dots_per_metre(unsigned dots_per_metre) { return round_half_away(dots_per_metre / 39.37); }

unsigned dots_per_metre_from_dpi(int dpi) { return static_cast<unsigned>(round_half_away(dpi * 39.37)); }

Dib top_down_pixels(FIBITMAP* bitmap) {
  const int width = static_cast<int>(FreeImage_GetWidth(bitmap));
  const int height = static_cast<int>(FreeImage_GetHeight(bitmap));
  const int bits = static_cast<int>(FreeImage_GetBPP(bitmap));
  Dib image = Dib::allocate(width, height, bits);
  const auto stride = static_cast<size_t>(row_stride(width, bits));
  for (int row = 0; row < height; ++row)
    std::memcpy(image.pixels.data() + static_cast<size_t>(row) * stride,
                FreeImage_GetScanLine(bitmap, height - 1 - row), stride);
  return image;
}

LoadedImage load_image_file(const std::string& path, Depth32 depth32) {
  const int file_type = file_type_of(path);
  require(is_bmp_jpeg_or_png(file_type), TIL_ERROR_UNKNOWN_IMAGE_FORMAT);
  const Bitmap bitmap = load_bitmap(path, file_type);
  LoadedImage loaded;
  loaded.format = bitmap_format(bitmap.get(), depth32);
  require(loaded.format >= 0, TIL_ERROR_INVALID_DIB_FORMAT);
  loaded.dpi_x = dpi_from_dots_per_metre(FreeImage_GetDotsPerMeterX(bitmap.get()));
  loaded.dpi_y = dpi_from_dots_per_metre(FreeImage_GetDotsPerMeterY(bitmap.get()));
  loaded.image = top_down_pixels(bitmap.get());
  return loaded;
}

void write_bitmap_file(int file_type, int format, int width, int height, const uint8_t* pixels, const std::string& path,
                       int dpi_x, int dpi_y) {
  const int bits = bits_per_pixel(format);
  const Bitmap bitmap(FreeImage_AllocateT(FIT_BITMAP, width, height, bits));
  require(bitmap != nullptr, TIL_ERROR_ALLOCATE_MEMORY);

  const auto stride = static_cast<size_t>(row_stride(width, bits));
  for (int row = 0; row < height; ++row)
    copy_row_for_bitmap(format, width, pixels + static_cast<size_t>(row) * stride,
                        FreeImage_GetScanLine(bitmap.get(), height - 1 - row), stride);
  FreeImage_SetDotsPerMeterX(bitmap.get(), dots_per_metre_from_dpi(dpi_x < 0 ? 96 : dpi_x));
  FreeImage_SetDotsPerMeterY(bitmap.get(), dots_per_metre_from_dpi(dpi_y < 0 ? 96 : dpi_y));
  set_palette(bitmap.get(), format);

  // FreeImage does not check its own writes: it encodes into memory and
  // the file is written here, every write checked.
  const std::unique_ptr<FIMEMORY, MemoryClose> encoded(FreeImage_OpenMemory(nullptr, 0));
  require(encoded != nullptr, TIL_ERROR_OUT_OF_MEMORY);
  require(FreeImage_SaveToMemory(static_cast<FREE_IMAGE_FORMAT>(file_type), bitmap.get(), encoded.get(), 0),
          TIL_ERROR_SAVE_BMP_PNG);
  BYTE* bytes = nullptr;
  DWORD length = 0;
  require(FreeImage_AcquireMemory(encoded.get(), &bytes, &length), TIL_ERROR_SAVE_BMP_PNG);
  require(win::write_whole_file(path, bytes, length) == win::WholeFileWrite::written, TIL_ERROR_SAVE_BMP_PNG);
}

}  // namespace til
