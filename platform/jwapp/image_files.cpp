// Reading source files whole with their checks, and encoding results by extension and JPEG quality.
#include "image_files.h"

#include "failure.h"
#include "halving.h"
#include "jpeg_codec.h"
#include "picture_header.h"

#include <opencv2/imgcodecs.hpp>

#include <win/regular_file.h>
#include <win/text.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace jwapp {
namespace {

std::string lower_extension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

bool is_known_extension(const std::string& extension) {
  static constexpr std::string_view known[] = {".jpg", ".jpeg", ".png", ".bmp", ".tif", ".tiff"};
  for (auto k : known)
    if (extension == k) return true;
  return false;
}

}  // namespace

std::string utf8_path(const char16_t* path) {
  const std::u16string_view text(path);
  if (!win::is_well_formed_utf16(text)) throw Failure(JW_ERR_ARGUMENT, "path holds a lone surrogate");
  return win::utf16_to_utf8(text);
}

void require_paths(std::initializer_list<const char16_t*> paths) {
  for (const char16_t* path : paths)
    if (path == nullptr || path[0] == u'\0') throw Failure(JW_ERR_ARGUMENT, "missing path");
}

void require_param(const IMG_PROCESS_PARAM* param) {
  if (param == nullptr) throw Failure(JW_ERR_ARGUMENT, "missing parameter block");
}

namespace {

// The whole file; a FIFO, device or folder is refused at once instead of waited on.
std::vector<uchar> read_whole_file(const std::string& path) {
  const win::RegularFile file(path, O_RDONLY);
  if (!file.is_open()) throw Failure(JW_ERR_READ, "cannot open " + path + " as a regular file");
  if (file.size() == 0) throw Failure(JW_ERR_READ, "empty " + path);
  std::vector<uchar> bytes(file.size());
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::pread(file.descriptor(), bytes.data() + done, bytes.size() - done, off_t(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw Failure(JW_ERR_READ, "cannot read " + path);
    done += std::size_t(got);
  }
  return bytes;
}

}  // namespace

cv::Mat read_image(const std::string& path, cv::Mat* half) {
  const std::vector<uchar> bytes = read_whole_file(path);
  const std::optional<DeclaredPicture> declared = declared_picture(bytes.data(), bytes.size());
  if (!declared) throw Failure(JW_ERR_READ, "not a JPEG, PNG, BMP or TIFF picture " + path);
  if (!is_decodable(*declared, bytes.size()))
    throw Failure(JW_ERR_READ, "picture larger than its file or the pixel limit " + path);
  cv::Mat image;
  if (auto jpeg = decode_jpeg(bytes, half))
    image = *jpeg;
  else if (image = cv::imdecode(bytes, cv::IMREAD_COLOR); half && !image.empty())
    *half = halved(image);
  if (image.empty()) throw Failure(JW_ERR_READ, "cannot decode image " + path);
  if (image.cols < kMinimumImageSide || image.rows < kMinimumImageSide)
    throw Failure(JW_ERR_READ, "image too small " + path);
  return image;
}

int jpeg_quality(const IMG_PROCESS_PARAM* param) {
  if (param == nullptr || param->quality <= 0 || param->quality > 100) return 80;
  return param->quality;
}

std::vector<uchar> encode_image(const std::string& path, const cv::Mat& image, int quality, const std::string& format) {
  std::string extension = format.empty() ? lower_extension(path) : format;
  if (!is_known_extension(extension)) extension = ".jpg";
  std::vector<uchar> bytes;
  if (extension == ".jpg" || extension == ".jpeg")
    bytes = encode_jpeg(image, quality);
  else if (!cv::imencode(extension, image, bytes) || bytes.empty())
    throw Failure(JW_ERR_WRITE, "cannot encode " + path);
  return bytes;
}

}  // namespace jwapp
