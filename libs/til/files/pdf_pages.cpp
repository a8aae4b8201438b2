// The page writers behind the PDF exports and the PDF job.
#include "pdf_pages.h"

#include "conversion_steps.h"
#include "failure.h"
#include "image_file.h"
#include "jpeg_codec.h"

namespace til {

// Turns a picture into a JPEG page for a PdfWriter. JPEG files go to the writer as they are, while
// BMP and PNG files are loaded and join the path for raw images, which encodes them first.
void add_raw_image_page(PdfWriter& writer, int format, int width, int height, const uint8_t* pixels, int dpi_x,
                        int dpi_y, int quality) {
  // Declared out here because pixels points into it until the encoding is done.
  Dib gray;
  if (format == TIL_DIB_BW) {
    gray = expand_bw(pixels, width, height);
    pixels = gray.pixels.data();
    format = TIL_DIB_GRAY;
  }
  const EncodedJpeg jpeg = encode_jpeg(format, width, height, pixels, quality, 96, 96);
  PageJpeg page = page_jpeg_from_bytes(jpeg.bytes.data(), jpeg.length);
  // The density stamped by the encoder is replaced with the caller's, which then sets the page
  // size. The page borrows the bytes of jpeg, so jpeg must live until add_page returns.
  page.dpi_x = dpi_x > 0 ? dpi_x : 96;
  page.dpi_y = dpi_y > 0 ? dpi_y : 96;
  writer.add_page(page);
}

void add_image_file_page(PdfWriter& writer, const std::string& path, int quality) {
  const SourceFile source(path, TIL_ERROR_UNKNOWN_IMAGE_FORMAT);
  const int file_type = file_type_of(source);
  if (file_type == kFileTypeJpeg) {
    writer.add_jpeg_file(source.name());
    return;
  }
  require(file_type == kFileTypeBmp || file_type == kFileTypePng, TIL_ERROR_UNKNOWN_IMAGE_FORMAT);
  const LoadedImage loaded = load_image_file(source.name(), Depth32::accepted);
  add_raw_image_page(writer, loaded.format, loaded.image.width, loaded.image.height, loaded.image.pixels.data(),
                     loaded.dpi_x, loaded.dpi_y, quality);
}

}  // namespace til
