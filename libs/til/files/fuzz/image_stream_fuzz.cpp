// BMP, JPEG and PNG loading from memory and from a file.
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int length = static_cast<int>(size);
  int file_type = 0, format = 0, width = 0, height = 0, dpi[2] = {};
  if (TIL_STREAM_EXIF(fuzz::handle(), data, length, &file_type, &format, &width, &height, dpi) != 0 ||
      !fuzz::is_small_enough(width, height))
    return 0;
  unsigned char* pixels = nullptr;
  TIL_STREAM_To_DIB(fuzz::handle(), data, length, &file_type, &format, &width, &height, dpi, &pixels);
  fuzz::free_block(pixels);
  pixels = nullptr;
  TIL_IMAGE_To_DIB(fuzz::handle(), fuzz::input_as_file(data, size), &file_type, &format, &width, &height, &pixels);
  fuzz::free_block(pixels);
  return 0;
}
