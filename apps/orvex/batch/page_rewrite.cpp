// Page rewrites of the batch tools.
#include "batch/page_rewrite.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "foundation/image_files.h"
#include "foundation/page_list.h"
#include "foundation/replacing_write.h"

namespace {

// Writers may pad after the end marker; it is looked for in this many closing bytes.
constexpr std::streamoff kEndMarkerWindow = 1024;

}  // namespace

bool IsWholeJpeg(const std::filesystem::path& path) {
  if (!IsJPGFile(path)) return false;
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = file.tellg();
  if (!file || size < 4) return false;
  const std::streamoff window = std::min(size, kEndMarkerWindow);
  std::vector<char> tail(static_cast<std::size_t>(window));
  file.seekg(size - window);
  if (!file.read(tail.data(), window)) return false;
  constexpr std::array<char, 2> kEnd = {static_cast<char>(0xFF), static_cast<char>(0xD9)};
  return std::search(tail.begin(), tail.end(), kEnd.begin(), kEnd.end()) != tail.end();
}

bool WriteJpegReplacing(const std::filesystem::path& path, const cv::Mat& image, int quality, int dpi) {
  return WriteReplacing(path, [&](const std::filesystem::path& temporary) {
    const std::vector<int> parameters = {cv::IMWRITE_JPEG_QUALITY, quality};
    if (!cv::imwrite(temporary.string(), image, parameters)) return false;
    return dpi < 1 || SetMyExifInfo(temporary, dpi);
  });
}

std::optional<ImageUnitCells> PageRecordOf(const IMG_INDEX_PATH& page) {
  std::optional<ImageUnitCells> record;
  g_vecImageUnits.visit(static_cast<std::size_t>(page.index), [&](const ImageUnitCells& unit) {
    if (unit.filePath == page.path) record = unit;
  });
  return record;
}

void UpdatePageSize(const IMG_INDEX_PATH& page, int width, int height) {
  g_vecImageUnits.edit(static_cast<std::size_t>(page.index), [&](ImageUnitCells& unit) {
    if (unit.filePath != page.path) return;
    unit.width = width;
    unit.height = height;
  });
}
