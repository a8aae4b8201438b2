// Writes one JPEG as one page of an open libharu document.
#pragma once

#include <hpdf.h>

class CPdfWrite {
 public:
  // Drawing mode 14 draws the image at its own pixel size; zoom is the page destination's.
  CPdfWrite(int mode = 14, int flag = 1, int zoom = 100) : mode_(mode), flag_(flag), zoom_(zoom) {}
  virtual ~CPdfWrite() = default;

  // Adds a page of the paper size (millimetres; 0 and 0: the image's own size) with the image
  // centred on it. A page that fails is logged and left out; the document goes on. The file
  // stays in place until the document is saved.
  // Returns false for a page left out.
  bool WritePage2FileAutoResize(HPDF_Doc document, HPDF_Font font, const char16_t* path, int page_width_mm,
                                int page_height_mm, int dpi);
  // Draws the JPEG on the current page at (x, y), at its pixel size. Its bytes are read from the
  // file again when the document is saved: the file stays in place until then.
  void DrawImage(HPDF_Doc document, const char* path, int x, int y);

 private:
  int mode_;
  int flag_;
  int zoom_;
};
