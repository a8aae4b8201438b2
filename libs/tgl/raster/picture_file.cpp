// Reading a picture file through FreeImage into a surface the raster renderer can draw.
#include "raster/picture_file.h"

#include <FreeImage.h>

namespace tgl {

namespace {

struct BitmapRelease {
  void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using FreeImageBitmap = std::unique_ptr<FIBITMAP, BitmapRelease>;

FreeImageBitmap read_file(const std::string& path) {
  // The file's contents decide the format first; the name's extension is consulted only when they
  // are not recognised.
  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
  if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path.c_str());
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return nullptr;
  FreeImageBitmap loaded(FreeImage_Load(format, path.c_str(), 0));
  if (!loaded) return nullptr;
  // The loop in load_picture steps four bytes per pixel, so every bit depth is brought to 32 bits
  // here. The loaded bitmap is released on return, and a failed conversion yields an empty result.
  return FreeImageBitmap(FreeImage_ConvertTo32Bits(loaded.get()));
}

}  // namespace

Surface load_picture(const std::string& path) {
  const FreeImageBitmap bitmap = read_file(path);
  if (!bitmap) return nullptr;
  const int width = int(FreeImage_GetWidth(bitmap.get()));
  const int height = int(FreeImage_GetHeight(bitmap.get()));
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  // Cairo reports failure through an error surface rather than a null pointer, so the status has
  // to be checked before the data is used.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(surface.get());
  uint8_t* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < height; ++y) {
    // FreeImage keeps rows bottom-up, blue first; cairo wants them top-down with premultiplied alpha.
    const uint8_t* src = FreeImage_GetScanLine(bitmap.get(), height - 1 - y);
    auto* out = reinterpret_cast<uint32_t*>(data + std::size_t(y) * stride);
    for (int x = 0; x < width; ++x, src += 4) {
      const uint32_t a = src[FI_RGBA_ALPHA];
      // Premultiplies with integer division, rounding down: red 200 at alpha 128 gives 200 * 128 /
      // 255 = 100. Fully transparent pixels become all zero.
      const uint32_t r = src[FI_RGBA_RED] * a / 255;
      const uint32_t g = src[FI_RGBA_GREEN] * a / 255;
      const uint32_t b = src[FI_RGBA_BLUE] * a / 255;
      out[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  // Tells cairo that the pixels were changed directly; it pairs with the flush before the loop.
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

}  // namespace tgl
