// The any-document loader on arbitrary files: BMP, JPEG, PNG, TIFF, else PDF.
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int file_type = 0, format = 0, width = 0, height = 0, dpi[2] = {};
  if (TIL_STREAM_EXIF(fuzz::handle(), data, static_cast<int>(size), &file_type, &format, &width, &height, dpi) == 0 &&
      !fuzz::is_small_enough(width, height))
    return 0;
  // TIFF pages are fuzzed by their own target, which checks their sizes first.
  if (file_type == 18) return 0;
  const char16_t* path = fuzz::input_as_file(data, size);
  unsigned char* pixels = nullptr;
  TIL_IMAGE_To_DIB_EX(fuzz::handle(), path, -1, 9, &format, &width, &height, &pixels);
  fuzz::free_block(pixels);
  return 0;
}
