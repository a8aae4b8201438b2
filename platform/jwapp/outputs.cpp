#include "outputs.h"

#include "image_files.h"

#include <filesystem>

namespace jwapp {

void write_outputs(const std::vector<Output>& outputs, int quality) {
  std::vector<std::string> written;
  try {
    for (const Output& output : outputs) {
      write_image(output.path, output.image, quality, output.format);
      written.push_back(output.path);
    }
  } catch (...) {
    std::error_code ignored;
    for (const std::string& path : written) std::filesystem::remove(path, ignored);
    throw;
  }
}

}  // namespace jwapp
