// Building PDF files of full-page JPEG images with MuPDF. A document is opened
// from a copy of an existing file (or started new), receives its pages, and
// replaces the file when saved, so a failure leaves the file as it was.
#pragma once

#include "mupdf_context.h"
#include <win/replacing_file.h>

#include <cstdint>
#include <string>

namespace til {

// One page's image: JPEG bytes passed into the PDF unchanged.
struct PageJpeg {
  const uint8_t* bytes = nullptr;
  int length = 0;
  int width = 0;
  int height = 0;
  int dpi_x = 96;
  int dpi_y = 96;
  int colour_space = 1;  // TurboJPEG's numbering: 2 gray, 3 CMYK, 4 YCCK
  bool adobe_inverted = false;
};

// The JPEG's own header decides size, density and colour space; raises 39 or 40.
PageJpeg page_jpeg_from_bytes(const uint8_t* bytes, int length);

// pdfaMode 1 to 8, or 0 for a plain PDF.
class PdfWriter {
 public:
  // Raises 10, 50, 51, 60, 72 or 82.
  PdfWriter(const std::string& path, int pdfa_mode);
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  // Raises 52 to 58.
  void add_page(const PageJpeg& page);
  // A JPEG file's bytes, read once and passed into the PDF unchanged;
  // raises 30 when the file cannot be read, and add_page's codes.
  void add_jpeg_file(const std::string& path);
  // An existing plain PDF receives one incremental update; a new file and
  // every PDF/A file are written whole. Raises 59.
  void save();

 private:
  // bytes, when given, already hold page's JPEG and are shared instead of copied.
  void add_page(const PageJpeg& page, fz_buffer* bytes);

  MupdfContext context_;
  win::ReplacingFile file_;
  OwnedDocument owned_{context_.get()};
  bool existed_ = false;
  bool pdfa_ = false;
};

}  // namespace til
