// PDF page counting and rendering at a low resolution, and adding a page to
// whatever the input is.
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char16_t* path = fuzz::input_as_file(data, size);
  int count = 0;
  if (TIL_PDF_PAGE_COUNT(fuzz::handle(), path, &count) == 0 && count > 0) {
    int width = 0, height = 0;
    unsigned char* pixels = nullptr;
    TIL_PDF_To_DIB(fuzz::handle(), path, 1, TIL_DIB_RGB, 9, &width, &height, &pixels);
    fuzz::free_block(pixels);
  }
  const unsigned char gray[4] = {0, 85, 170, 255};
  TIL_DIB_To_PDF(fuzz::handle(), TIL_DIB_GRAY, 4, 1, gray, 96, 96, 50, path);
  return 0;
}
