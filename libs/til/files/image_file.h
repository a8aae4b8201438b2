// BMP, JPEG and PNG files and memory blocks through FreeImage: type detection,
// loading, the depth-to-format rule, resolution, and BMP and PNG writing.
#pragma once

#include "raw_image.h"
#include "source_file.h"

#include <FreeImage.h>

#include <cstdint>
#include <memory>
#include <string>

namespace til {

struct FreeImageUnload {
  void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, FreeImageUnload>;

struct MemoryClose {
  void operator()(FIMEMORY* memory) const { FreeImage_CloseMemory(memory); }
};

// FreeImage's numbers for the types the loaders accept.
constexpr int kFileTypeBmp = FIF_BMP;
constexpr int kFileTypeJpeg = FIF_JPEG;
constexpr int kFileTypePng = FIF_PNG;
constexpr int kFileTypeTiff = FIF_TIFF;

bool is_bmp_jpeg_or_png(int file_type);

// The file's type from its contents (FIF_UNKNOWN, -1, when unrecognised).
int file_type_of(const SourceFile& source);

// Loads a file of a known type, or only its header (size, depth, resolution).
// Pixels are only decoded for a header within the pixel ceiling (and max_side, where
// given) whose rows fit the file, and come out as bitmap_format reports them (palette
// indices resolved); a JPEG whose data ends before its picture does is refused, whatever
// follows its end marker is not. A JPEG is decoded at 1/reduction of its size (1, 2, 4
// or 8), any other picture at its own.
enum class Pixels {
  loaded,
  skipped
};
struct Loading {
  Pixels pixels = Pixels::loaded;
  int reduction = 1;
  int max_side = 0;       // 0: only the pixel ceiling bounds the picture
  bool accurate = false;  // JPEGs as OpenCV decodes them, not as FreeImage does
  // What each refusal raises.
  til_error too_large = TIL_ERROR_LOAD_IMAGE_FILE;
  til_error cut_short = TIL_ERROR_LOAD_IMAGE_FILE;
  til_error damaged = TIL_ERROR_LOAD_IMAGE_FILE;
};
Bitmap load_bitmap(const SourceFile& source, int file_type, const Loading& loading = {});

// The checks load_bitmap makes on a header before it decodes, for callers that only
// read the header.
void require_loadable(const SourceFile& source, FIBITMAP* header, const Loading& loading);

// The same from a memory block, reporting its type as soon as it is known; raises 6,
// and 80 for what load_bitmap refuses.
Bitmap load_memory_bitmap(const uint8_t* data, int length, Pixels pixels, int* file_type);

// How a loaded bitmap's depth maps onto til_dib_format: 1 bit BW, 8 bits GRAY,
// 24 bits BGR, and 32 bits BGRA only where the caller accepts it. A 1- or 8-bit
// picture whose palette is not a plain gray ramp is what its palette says: its gray
// levels (GRAY, or BW when the entries are black and white), or its colours (BGR).
enum class Depth32 {
  accepted,
  refused
};
int bitmap_format(FIBITMAP* bitmap, Depth32 depth32);

// The plain palette of a BW (black, white) or GRAY (a ramp) bitmap.
void set_palette(FIBITMAP* bitmap, int format);

// Resolution in dots per inch from FreeImage's dots per metre (0 when unset).
int dpi_from_dots_per_metre(unsigned dots_per_metre);
unsigned dots_per_metre_from_dpi(int dpi);

// The bitmap's rows copied top-down into a new block of the convention.
Dib top_down_pixels(FIBITMAP* bitmap);

// A file loaded with the depth rule of bitmap_format; resolution as stored
// (0 when unset).
struct LoadedImage {
  int format = -1;
  int dpi_x = 0;
  int dpi_y = 0;
  Dib image;
};
// Raises 6 (missing, not a regular file, not BMP, JPEG or PNG), 47 or 5.
LoadedImage load_image_file(const std::string& path, Depth32 depth32);

// Writes format 0, 1, 3, 4, 6 (and 7 for BMP) as FIF_BMP or FIF_PNG into a
// temporary file renamed into place; raises 48 or 49.
void write_bitmap_file(int file_type, int format, int width, int height, const uint8_t* pixels, const std::string& path,
                       int dpi_x, int dpi_y);

}  // namespace til
