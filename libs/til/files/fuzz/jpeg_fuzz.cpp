// JPEG header reading and decoding of arbitrary bytes.
#include "fuzz_input.h"

// Reads the header first and decodes only if that succeeds and the announced size is small enough,
// so a tiny input can't ask for an enormous picture.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int length = static_cast<int>(size);
  int width = 0, height = 0, dpi_x = 0, dpi_y = 0, colour_space = 0;
  if (TIL_JPEG_EXIF(fuzz::handle(), data, length, &width, &height, &dpi_x, &dpi_y, &colour_space) != 0 ||
      !fuzz::is_small_enough(width, height))
    return 0;
  // Decodes to both colour and gray, freeing each block before the next.
  for (const int format : {TIL_DIB_BGR, TIL_DIB_GRAY}) {
    unsigned char* pixels = nullptr;
    TIL_JPEG_To_DIB(fuzz::handle(), data, length, format, &width, &height, &pixels);
    fuzz::free_block(pixels);
  }
  return 0;
}
