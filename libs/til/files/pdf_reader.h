// Counting and rendering the pages of a PDF file with MuPDF.
#pragma once

#include "mupdf_context.h"
#include "raw_image.h"
#include "source_file.h"

#include <string>

namespace til {

class PdfReader {
 public:
  // Raises 50, or 60 for a file that is missing, not a regular file, not a PDF, or
  // whose page tree is unsound.
  explicit PdfReader(const std::string& path);
  PdfReader(const PdfReader&) = delete;
  PdfReader& operator=(const PdfReader&) = delete;

  // Raises 61.
  int page_count();
  // Page 1..count in format 0, 3 or 6 at dpi (<= 0 means 96); raises 62 to 67, 65
  // for a rendering past the pixel ceiling.
  Dib render(int page, int format, int dpi, int* width, int* height);

 private:
  SourceFile source_;
  MupdfContext context_;
  OwnedDocument owned_{context_.get()};
};

}  // namespace til
