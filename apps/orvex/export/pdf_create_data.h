// One source image of a per-image PDF export.
#pragma once

#include <cstddef>

struct PDF_CREATE_DATA {
  char16_t imagePath[1040];  // zero-terminated, the rest zero
  float quality;             // 50, 75 or 100
  int pageWidth;             // millimetres; 0 and 0: the page takes the image's size
  int pageHeight;
  int pdfa;  // 1: PDF/A
};
static_assert(sizeof(PDF_CREATE_DATA) == 2096);
static_assert(offsetof(PDF_CREATE_DATA, quality) == 2080);
static_assert(offsetof(PDF_CREATE_DATA, pageWidth) == 2084);
static_assert(offsetof(PDF_CREATE_DATA, pageHeight) == 2088);
static_assert(offsetof(PDF_CREATE_DATA, pdfa) == 2092);
