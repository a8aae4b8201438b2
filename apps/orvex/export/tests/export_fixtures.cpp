// Fixtures of the export writers' tests.
#include "export_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <test_support/temporary_folder.h>

#include "foundation/image_files.h"

namespace export_test {

// Builds test input and checks output through outside programs. Pictures get their density in a
// second step after OpenCV has written the file, and paths must pass through quoted before they
// are joined into a command for run.
void make_jpeg(const std::filesystem::path& path, int width, int height, int dpi, int channels, int quality) {
  cv::Mat page(height, width, channels == 1 ? CV_8UC1 : CV_8UC3, cv::Scalar::all(230));
  cv::rectangle(page, cv::Rect(width / 4, height / 4, width / 2, height / 3), cv::Scalar(40, 60, 90), cv::FILLED);
  cv::imwrite(path.string(), page, {cv::IMWRITE_JPEG_QUALITY, quality});
  if (dpi > 0) {
    SetMyExifInfo(path, dpi);
  }
}

std::string run(const std::string& command) {
  // The pipe is closed on every way out, but the command's exit status is dropped: a test sees a
  // failure only in the text, and a failed popen as an empty string.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  if (!pipe) {
    return output;
  }
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
    output.append(buffer, got);
  }
  return output;
}

std::string quoted(const std::filesystem::path& path) {
  std::string text = "'";
  for (char c : path.string()) {
    // A quote cannot be escaped inside single quotes, so the string is closed, an escaped quote
    // added and the string reopened: it's becomes 'it'\''s'.
    text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return text + "'";
}

void use_private_data_home() {
  // Being static, the folder is created on the first call and lasts until the process ends; later
  // calls set the same path again.
  static const test_support::TemporaryFolder home;
  setenv("XDG_DATA_HOME", home.path().c_str(), 1);
}

}  // namespace export_test
