// Reading JPEG files whole.
#include "jpeg_reading.h"

#include <fstream>

std::vector<unsigned char> ReadJpegFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  // Opened at its end, the file tells its size here, or -1 when it would not open.
  const std::streamoff size = file.tellg();
  if (!file || size < 2) return {};
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  file.seekg(0);
  // Another kind of file is turned away before the rest is read.
  if (!file.read(reinterpret_cast<char*>(bytes.data()), 2) || bytes[0] != 0xFF || bytes[1] != 0xD8) return {};
  if (!file.read(reinterpret_cast<char*>(bytes.data()) + 2, size - 2)) return {};
  return bytes;
}
