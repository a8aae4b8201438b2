// JPEG through TurboJPEG: encoding raw images, decoding, and reading a header
// (size, JFIF density, colour space) without decoding pixels.
#pragma once

#include "raw_image.h"

#include <cstdint>

namespace til {

struct EncodedJpeg {
  LibraryBlock bytes;
  int length = 0;
};

// Formats 0 to 6; a BW image (7) fails with 43. A dpi below 1 is stamped as 96.
EncodedJpeg encode_jpeg(int format, int width, int height, const uint8_t* pixels, int quality, int dpi_x, int dpi_y);

// TurboJPEG's colour-space numbers.
enum JpegColourSpace {
  jpeg_rgb = 0,
  jpeg_ycbcr = 1,
  jpeg_gray = 2,
  jpeg_cmyk = 3,
  jpeg_ycck = 4
};

struct JpegHeader {
  int width = 0;
  int height = 0;
  int dpi_x = 96;
  int dpi_y = 96;
  int colour_space = jpeg_ycbcr;
  // Adobe's CMYK and YCCK files store inverted ink values.
  bool adobe_inverted = false;
};

// Raises 39 or 40.
JpegHeader read_jpeg_header(const uint8_t* jpeg, int length);

// Decodes into a new block in format 0, 1, 3, 4 or 6, reporting the size as
// soon as the header is read; raises 39, 40, 41, or 9 for a picture past the pixel
// ceiling.
Dib decode_jpeg(const uint8_t* jpeg, int length, int format, int* width, int* height);

}  // namespace til
