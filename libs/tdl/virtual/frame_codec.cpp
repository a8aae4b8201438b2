// The virtual camera's JPEG frames, decoded to and encoded from tightly packed RGB.
#include "virtual/frame_codec.h"

#include <cerrno>

namespace tdl::virtualcam {
namespace {

// Used for every frame encode_jpeg() makes; JPEGs passed through unchanged keep their own quality.
constexpr int kFrameQuality = 85;

}  // namespace

std::optional<Picture> decode_jpeg(const std::string& bytes) {
  // The owning pointer frees the handle on every return below.
  TurboJpeg decoder(tjInitDecompress(), tjDestroy);
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (!decoder || tjDecompressHeader3(decoder.get(), data, (unsigned long)bytes.size(), &width, &height, &subsampling,
                                      &colorspace) != 0)
    return std::nullopt;
  // Checked before the buffer is allocated, since the header alone decides its size. The product
  // is 64-bit because 50000 x 50000 would overflow an int.
  if (width <= 0 || height <= 0 || int64_t(width) * height > 100'000'000) return std::nullopt;
  Picture picture{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3)};
  // A pitch of 0 means rows without padding, as Picture::rgb expects.
  if (tjDecompress2(decoder.get(), data, (unsigned long)bytes.size(), picture.rgb.data(), width, 0, height, TJPF_RGB,
                    0) != 0)
    return std::nullopt;
  return picture;
}

Status encode_jpeg(const std::vector<uint8_t>& rgb, Size size, std::string& frame) {
  TurboJpeg encoder(tjInitCompress(), tjDestroy);
  // Null lets the library allocate the output, which then has to be released with tjFree, on
  // failure too.
  unsigned char* jpeg = nullptr;
  unsigned long length = 0;
  if (!encoder || tjCompress2(encoder.get(), rgb.data(), size.width, 0, size.height, TJPF_RGB, &jpeg, &length,
                              TJSAMP_420, kFrameQuality, TJFLAG_FASTDCT) != 0) {
    tjFree(jpeg);
    return EIO;
  }
  frame.assign(reinterpret_cast<const char*>(jpeg), length);
  tjFree(jpeg);
  return 0;
}

}  // namespace tdl::virtualcam
