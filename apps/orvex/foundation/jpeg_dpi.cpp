// The resolution in a JPEG's JFIF header, read and written in place.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <win/regular_file.h>

#include "image_files.h"
#include "logger.h"

namespace {

// SOI, the APP0 marker and length, "JFIF\0", version, unit, X density, Y density.
constexpr std::size_t kJfifHeaderSize = 18;
constexpr std::size_t kUnitOffset = 13;
constexpr std::size_t kDensityOffset = 14;
constexpr unsigned char kDotsPerInch = 1;

using JfifHeader = std::array<unsigned char, kJfifHeaderSize>;

// Only regular files: a FIFO or a device named like a page is refused, never waited on.
win::RegularFile open_logged(const std::filesystem::path& path, int flags, const char* function) {
  win::RegularFile file(path.string(), flags);
  if (!file.is_open())
    g_logger.LogError("[%s--%d]fopen failed---FileName:%s, GLE = %d", function, __LINE__, path.c_str(), file.error());
  return file;
}

// Only data that open with the JFIF header have a resolution we may touch: at fixed offsets
// any other (Exif first, or no JPEG at all) would be damaged.
bool is_jfif_header(const unsigned char* header) {
  static constexpr unsigned char kStart[] = {0xFF, 0xD8, 0xFF, 0xE0};
  return std::memcmp(header, kStart, sizeof kStart) == 0 && std::memcmp(header + 6, "JFIF", 5) == 0;
}

bool read_jfif_header(const win::RegularFile& file, JfifHeader& header) {
  return ::pread(file.descriptor(), header.data(), header.size(), 0) == static_cast<ssize_t>(header.size()) &&
         is_jfif_header(header.data());
}

// The unit and both densities as the header stores them, from kUnitOffset on.
using DensityFields = std::array<unsigned char, 5>;

DensityFields density_fields(int dpi) {
  const auto high = static_cast<unsigned char>((dpi >> 8) & 0xFF);
  const auto low = static_cast<unsigned char>(dpi & 0xFF);
  return {kDotsPerInch, high, low, high, low};
}

void log_no_jfif_header(const char* function, const char* name) {
  g_logger.LogError("[%s--%d]No JFIF header to hold the resolution---FileName:%s", function, __LINE__, name);
}

}  // namespace

bool GetTavoJpegDpi(const std::filesystem::path& path, int* dpi) {
  const win::RegularFile file = open_logged(path, O_RDONLY, __func__);
  if (!file.is_open()) return false;
  JfifHeader header;
  if (!read_jfif_header(file, header) || header[kUnitOffset] != kDotsPerInch) {
    g_logger.LogError("[%s--%d]Resolution is not specified in DPI", __func__, __LINE__);
    return false;
  }
  *dpi = header[kDensityOffset] * 256 + header[kDensityOffset + 1];
  return true;
}

bool SetTavoJpegDpi(const std::filesystem::path& path, int dpi) {
  const win::RegularFile file = open_logged(path, O_RDWR, __func__);
  if (!file.is_open()) return false;
  JfifHeader header;
  if (!read_jfif_header(file, header)) {
    log_no_jfif_header(__func__, path.c_str());
    return false;
  }
  const DensityFields fields = density_fields(dpi);
  if (::pwrite(file.descriptor(), fields.data(), fields.size(), kUnitOffset) != static_cast<ssize_t>(fields.size())) {
    g_logger.LogError("[%s--%d]fwrite failed---FileName:%s, GLE = %d", __func__, __LINE__, path.c_str(), errno);
    return false;
  }
  return true;
}

bool GetMyExifInfo(const std::filesystem::path& path, int* dpi) {
  if (dpi == nullptr) return false;
  try {
    int stored = kDefaultImageDpi;
    *dpi = GetTavoJpegDpi(path, &stored) ? stored : kDefaultImageDpi;
    return true;
  } catch (...) {
    g_logger.LogError("[%s--%d]Catch unknow error.", __func__, __LINE__);
    return false;
  }
}

bool StampJpegDpi(std::vector<unsigned char>& jpeg, int dpi) {
  if (dpi < 1) return false;
  if (jpeg.size() < kJfifHeaderSize || !is_jfif_header(jpeg.data())) {
    log_no_jfif_header(__func__, "(in memory)");
    return false;
  }
  const DensityFields fields = density_fields(dpi);
  std::copy(fields.begin(), fields.end(), jpeg.begin() + kUnitOffset);
  return true;
}

bool SetMyExifInfo(const std::filesystem::path& path, int dpi) {
  if (dpi < 1) return false;
  try {
    return SetTavoJpegDpi(path, dpi);
  } catch (...) {
    g_logger.LogError("[%s--%d]catch unknow error code is %x", __func__, __LINE__, static_cast<unsigned>(errno));
    return false;
  }
}
