// Writing a raw image as a JPEG file.
#include "jpeg_file.h"

#include "failure.h"
#include "jpeg_codec.h"
#include <win/replacing_file.h>


namespace til {

// The picture is encoded fully in memory and then handed over in a single write, so an encoder
// failure surfaces before the path is touched.
void write_jpeg_file(const std::string& path, int format, int width, int height, const uint8_t* pixels, int quality,
                     int dpi_x, int dpi_y) {
  const EncodedJpeg encoded = encode_jpeg(format, width, height, pixels, quality, dpi_x, dpi_y);
  const win::WholeFileWrite result =
      win::write_whole_file(path, encoded.bytes.data(), static_cast<size_t>(encoded.length));
  // Creation failure is told apart first; whatever else falls short of a full write gets the data
  // code.
  require(result != win::WholeFileWrite::not_created, TIL_ERROR_CREATE_JPEG_FILE);
  require(result == win::WholeFileWrite::written, TIL_ERROR_WRITE_JPEG_DATA);
}

}  // namespace til
