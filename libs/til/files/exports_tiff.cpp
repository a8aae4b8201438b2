// Exported TIFF functions.
#include "failure.h"
#include <win/replacing_file.h>
#include "tiff_file.h"
#include "utf8_path.h"

#include <til/til.h>

using namespace til;

namespace {

// Pages are written into a copy beside the file (a new, empty one unless
// appending) that replaces the file once the page is complete.
void write_tiff_file(TIL_HANDLE handle, int fmt, int width, int height, const uint8_t* pixels, bool append,
                     const std::string& path, int compression, int dpi_x, int dpi_y, int quality) {
  win::ReplacingFile replacement(path);
  // Appending starts from a copy of the existing pages. If that copy can't be made, as when the
  // first page of a new file is appended, it falls back to an empty one.
  require(append ? replacement.create_from_existing() || replacement.create() : replacement.create(),
          TIL_ERROR_LOAD_TIFF);
  TiffFile file(replacement.temp_path(), append ? "ab" : "wb");
  write_tiff_page(file, *handle, fmt, width, height, pixels, compression, dpi_x, dpi_y, quality);
  // Closed here and not left to the destructor, so that the page is complete in the copy before
  // commit puts it in the file's place. If an earlier step raises, commit is never reached.
  file.close();
  require(replacement.commit(), TIL_ERROR_TIFF_OPERATION);
}

}  // namespace

extern "C" {

int TIL_DIB_To_TIFF(TIL_HANDLE handle, int fmt, int width, int height, const unsigned char* pixels, bool append,
                    const char16_t* path, int compression, int dpiX, int dpiY, int quality) {
  return guarded([&] {
    require(handle != nullptr, TIL_ERROR_INVALID_HANDLE);
    require(width > 0 && height > 0, TIL_ERROR_INVALID_SIZE);
    require(quality >= 0 && quality <= 100, TIL_ERROR_INVALID_QUALITY);
    require(pixels != nullptr && path != nullptr, TIL_ERROR_NULL_POINTER);
    // TIL_DIB_RGBA is not among the accepted formats. This check comes before the size check
    // because bits_per_pixel below needs a known format.
    require(fmt == TIL_DIB_RGB || fmt == TIL_DIB_BGR || fmt == TIL_DIB_BGRA || fmt == TIL_DIB_GRAY || fmt == TIL_DIB_BW,
            TIL_ERROR_INVALID_DIB_FORMAT);
    require(is_valid_size(width, height, bits_per_pixel(fmt)), TIL_ERROR_INVALID_SIZE);
    write_tiff_file(handle, fmt, width, height, pixels, append, utf8_path(path), compression, dpiX, dpiY, quality);
  });
}

int TIL_TIFF_PAGE_COUNT(TIL_HANDLE handle, const char16_t* path, int* count) {
  return guarded([&] {
    require(handle != nullptr, TIL_ERROR_INVALID_HANDLE);
    require(path != nullptr, TIL_ERROR_NULL_POINTER);
    *count = 0;
    // The count is already 0 here, so a file that fails to open leaves the caller with 0.
    const TiffFile file(utf8_path(path), "r");
    *count = tiff_page_count(file);
  });
}

int TIL_TIFF_To_DIB(TIL_HANDLE handle, const char16_t* path, int page, int* fmt, int* width, int* height,
                    unsigned char** pixels) {
  return guarded([&] {
    require(handle != nullptr, TIL_ERROR_INVALID_HANDLE);
    require(path != nullptr, TIL_ERROR_NULL_POINTER);
    *pixels = nullptr;
    // The result is null until a page is read in full. On success release() hands the block to the
    // caller, who has to free it; the fuzz targets do so with TUL_Free.
    const TiffFile file(utf8_path(path), "r");
    *pixels = read_tiff_page(file, page, fmt, width, height).pixels.release();
  });
}

}  // extern "C"
