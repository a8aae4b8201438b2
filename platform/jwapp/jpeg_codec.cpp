// Decoding and encoding JPEG with libjpeg-turbo, leaving Exif-turned files to the general decoder.
#include "jpeg_codec.h"

#include "failure.h"

#include <turbojpeg.h>

#include <cstring>
#include <memory>

namespace jwapp {
namespace {

struct HandleCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// An Exif block may turn the picture; those files go through the general decoder.
bool has_exif(const std::vector<unsigned char>& bytes) {
  std::size_t i = 2;
  while (i + 4 <= bytes.size() && bytes[i] == 0xFF) {
    unsigned marker = bytes[i + 1];
    std::size_t length = (std::size_t(bytes[i + 2]) << 8) | bytes[i + 3];
    if (marker == 0xDA) break;  // image data begins
    if (marker == 0xE1 && i + 10 <= bytes.size() && std::memcmp(&bytes[i + 4], "Exif", 4) == 0) return true;
    i += 2 + length;
  }
  return false;
}

}  // namespace

std::optional<cv::Mat> decode_jpeg(const std::vector<unsigned char>& bytes) {
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8 || has_exif(bytes)) return std::nullopt;
  Handle decoder(tjInitDecompress());
  if (!decoder) return std::nullopt;
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(decoder.get(), bytes.data(), bytes.size(), &width, &height, &subsampling, &colourspace) !=
          0 ||
      colourspace == TJCS_CMYK || colourspace == TJCS_YCCK || width <= 0 || height <= 0)
    return std::nullopt;
  cv::Mat picture(height, width, CV_8UC3);
  if (tjDecompress2(decoder.get(), bytes.data(), bytes.size(), picture.data, width, int(picture.step), height, TJPF_BGR,
                    0) != 0 &&
      tjGetErrorCode(decoder.get()) == TJERR_FATAL)
    return std::nullopt;
  return picture;
}

std::vector<unsigned char> encode_jpeg(const cv::Mat& picture, int quality) {
  Handle encoder(tjInitCompress());
  if (!encoder) throw Failure(JW_ERR_INTERNAL, "no JPEG encoder");
  const cv::Mat& source = picture;
  bool gray = source.channels() == 1;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  if (tjCompress2(encoder.get(), source.data, source.cols, int(source.step), source.rows, gray ? TJPF_GRAY : TJPF_BGR,
                  &out, &size, gray ? TJSAMP_GRAY : TJSAMP_420, quality, 0) != 0) {
    tjFree(out);
    throw Failure(JW_ERR_WRITE, std::string("JPEG encoding failed: ") + tjGetErrorStr2(encoder.get()));
  }
  std::vector<unsigned char> bytes(out, out + size);
  tjFree(out);
  return bytes;
}

}  // namespace jwapp
