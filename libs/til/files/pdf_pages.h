// The page writers behind the PDF exports and the PDF job: one full-page
// image added to a document, from a raw image, JPEG bytes or an image file.
#pragma once

#include "pdf_writer.h"

#include <cstdint>
#include <string>

namespace til {

// A raw image JPEG-encoded at quality (BW through gray).
void add_raw_image_page(PdfWriter& writer, int format, int width, int height, const uint8_t* pixels, int dpi_x,
                        int dpi_y, int quality);

// A BMP or PNG file encoded at quality, or a JPEG file's bytes as they are;
// raises 6, 47, 5, 30 or 9 for files it cannot take.
void add_image_file_page(PdfWriter& writer, const std::string& path, int quality);

}  // namespace til
