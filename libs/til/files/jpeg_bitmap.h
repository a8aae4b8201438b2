// JPEG files and blocks decoded by libjpeg into bitmaps as FreeImage's loader makes them
// (the fast transform, plain upsampling, Adobe's inverted inks turned into colours), so
// that the decoder itself tells a file cut short: libjpeg warns when the data ends before
// the end marker. Whatever follows the end marker, as phone cameras append their own
// data there, is never read.
#pragma once

#include "image_file.h"

#include <cstddef>
#include <cstdint>

namespace til {

// The bytes come from an open file through its descriptor, or from a block.
struct JpegBytes {
  int descriptor = -1;
  const uint8_t* data = nullptr;
  size_t length = 0;
};

// What a decoding that does not give a picture raises.
struct JpegRefusals {
  til_error cut_short;  // the data ended before the picture did
  til_error damaged;    // anything else the decoder cannot read
};

// A header-only bitmap of the picture's size, depth and resolution, read by libjpeg alone:
// FreeImage's own JPEG header reading parses Exif blocks, and a malformed one crashes it.
Bitmap read_jpeg_header(const JpegBytes& bytes, const JpegRefusals& refusals);

// Decodes at 1/reduction of the size (1, 2, 4 or 8) into a 24-bit BGR or 8-bit gray
// bitmap; the caller has checked the header against the ceiling. accurate takes libjpeg's
// accurate transform and smooth upsampling, as OpenCV decodes, instead of FreeImage's way.
Bitmap decode_jpeg_bitmap(const JpegBytes& bytes, int reduction, bool accurate, const JpegRefusals& refusals);

}  // namespace til
