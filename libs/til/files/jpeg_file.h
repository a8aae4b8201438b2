// Writing a raw image as a JPEG file.
#pragma once

#include <cstdint>
#include <string>

namespace til {

// Encodes, then writes the file through a temporary name: an encoding failure
// leaves any existing file untouched. Raises the encoder's codes, 30 or 31.
void write_jpeg_file(const std::string& path, int format, int width, int height, const uint8_t* pixels, int quality,
                     int dpi_x, int dpi_y);

}  // namespace til
