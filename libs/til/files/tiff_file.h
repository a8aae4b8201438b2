// TIFF files through libtiff, with libtiff's error reports turned into library
// codes per open file (45 for a file past the classic size limit, else 46).
#pragma once

#include "raw_image.h"

#include <til/til.h>
#include <win/regular_file.h>

#include <tiffio.h>

#include <cstdint>
#include <string>

namespace til {

til_error tiff_error_code(const char* message);

class TiffFile {
 public:
  // mode as TIFFOpen takes it; raises 44 when the file does not open, and for
  // reading when it is not a regular file.
  TiffFile(const std::string& path, const char* mode);
  ~TiffFile();
  TiffFile(const TiffFile&) = delete;
  TiffFile& operator=(const TiffFile&) = delete;

  TIFF* get() const { return tiff_; }
  // Bytes of a file opened for reading.
  std::uint64_t size() const { return source_.size(); }
  // Raises the recorded error, or 46 when a libtiff call failed without one.
  void check(bool succeeded) const;
  // Flushes and closes; raises what libtiff reported on the way.
  void close();

 private:
  static int on_error(TIFF*, void* user, const char* module, const char* format, va_list arguments);

  win::RegularFile source_;  // the file read, opened without blocking
  TIFF* tiff_ = nullptr;
  til_error error_ = TIL_ERROR_NONE;
};

// Writes one page (directory) in compression 1, 4, 5 or 7; other compressions
// only for BW images. The handle's conversions prepare the rows.
void write_tiff_page(TiffFile& file, const TIL_CONTEXT& handle, int format, int width, int height,
                     const uint8_t* pixels, int compression, int dpi_x, int dpi_y, int quality);

// Pages of an open file.
int tiff_page_count(const TiffFile& file);

// Reads page 1..count as format 7, 6 or 0 (RGB); reports format and size. A page
// past the pixel ceiling, or uncompressed with rows the file cannot hold, raises 46.
Dib read_tiff_page(const TiffFile& file, int page, int* format, int* width, int* height);

}  // namespace til
