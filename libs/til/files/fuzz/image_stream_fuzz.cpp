// BMP, JPEG and PNG loading from memory and from a file, and the programs' picture reader.
#include "fuzz_input.h"

namespace {

// The picture reader bounds what it decodes itself: no side past this.
constexpr int kMostSide = 4096;
static_assert(int64_t{kMostSide} * kMostSide <= fuzz::kMostPixels);

void read_picture(const char16_t* path) {
  int file_type = 0, format = 0, width = 0, height = 0, dpi[2] = {};
  TIL_PICTURE_EXIF(fuzz::handle(), path, kMostSide, &file_type, &format, &width, &height, dpi);
  for (const int reduction : {1, 8}) {
    unsigned char* pixels = nullptr;
    TIL_PICTURE_To_DIB(fuzz::handle(), path, kMostSide, reduction, reduction == 1 ? TIL_PICTURE_ACCURATE : 0,
                       &file_type, &format, &width, &height, dpi, &pixels);
    fuzz::free_block(pixels);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int length = static_cast<int>(size);
  const char16_t* file = fuzz::input_as_file(data, size);
  read_picture(file);
  int file_type = 0, format = 0, width = 0, height = 0, dpi[2] = {};
  if (TIL_STREAM_EXIF(fuzz::handle(), data, length, &file_type, &format, &width, &height, dpi) != 0 ||
      !fuzz::is_small_enough(width, height))
    return 0;
  unsigned char* pixels = nullptr;
  TIL_STREAM_To_DIB(fuzz::handle(), data, length, &file_type, &format, &width, &height, dpi, &pixels);
  fuzz::free_block(pixels);
  pixels = nullptr;
  TIL_IMAGE_To_DIB(fuzz::handle(), file, &file_type, &format, &width, &height, &pixels);
  fuzz::free_block(pixels);
  return 0;
}
