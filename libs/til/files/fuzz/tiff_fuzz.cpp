// TIFF page counting and reading of every page.
#include "fuzz_input.h"

#include <tiffio.h>

namespace {

// The pages' sizes read straight from libtiff, to skip inputs that only
// announce enormous pages.
bool pages_are_small(const char16_t* path) {
  // Undoes the widening of input_as_file, whose path is plain ASCII.
  const std::u16string wide(path);
  const std::string narrow(wide.begin(), wide.end());
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TIFF* tiff = TIFFOpen(narrow.c_str(), "r");
  // A file libtiff can't open counts as small, so that the library's own handling of it is still
  // tried.
  if (tiff == nullptr) return true;
  bool small = true;
  int pages = 0;
  // TIFFOpen has already read the first directory, so its size is checked before moving on. A
  // missing size tag leaves 0, which passes.
  do {
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    // Stops at the first page that is too large or at the ninth page, which also bounds a very
    // long chain of directories.
    small = small && int64_t{width} * height <= fuzz::kMostPixels && ++pages <= 8;
  } while (small && TIFFReadDirectory(tiff));
  TIFFClose(tiff);
  return small;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char16_t* path = fuzz::input_as_file(data, size);
  if (!pages_are_small(path)) return 0;
  int count = 0;
  if (TIL_TIFF_PAGE_COUNT(fuzz::handle(), path, &count) != 0) return 0;
  // Pages are numbered from 1.
  for (int page = 1; page <= count && page <= 8; ++page) {
    int format = 0, width = 0, height = 0;
    unsigned char* pixels = nullptr;
    TIL_TIFF_To_DIB(fuzz::handle(), path, page, &format, &width, &height, &pixels);
    fuzz::free_block(pixels);
  }
  return 0;
}
