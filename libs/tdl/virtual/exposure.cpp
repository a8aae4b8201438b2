// How the virtual camera's exposure shows in its frames.
#include "virtual/exposure.h"

#include "virtual/frame_codec.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>

namespace tdl::virtualcam {
namespace {

using Table = std::array<uint8_t, 256>;

// Levels scaled about a black level and held inside [black, white].
Table scaled_levels(double factor, int black, int white) {
  Table table{};
  for (int level = 0; level < 256; ++level)
    table[size_t(level)] = uint8_t(std::clamp(int(std::lround(black + (level - black) * factor)), black, white));
  return table;
}

Status expose_mjpg(const std::string& frame, double factor, std::string& exposed) {
  std::optional<Picture> picture = decode_jpeg(frame);
  if (!picture) return EIO;
  const Table levels = scaled_levels(factor, 0, 255);
  for (uint8_t& value : picture->rgb) value = levels[value];
  return encode_jpeg(picture->rgb, {picture->width, picture->height}, exposed);
}

// YUY2 in BT.601 studio range: luma scales above 16, colour about its neutral 128.
void expose_yuy2(const std::string& frame, double factor, std::string& exposed) {
  const Table luma = scaled_levels(factor, 16, 235);
  Table colour{};
  for (int level = 0; level < 256; ++level)
    colour[size_t(level)] = uint8_t(std::clamp(int(std::lround(128 + (level - 128) * factor)), 16, 240));
  exposed.resize(frame.size());
  for (size_t i = 0; i < frame.size(); ++i) {
    const auto level = size_t(uint8_t(frame[i]));
    exposed[i] = char(i % 2 == 0 ? luma[level] : colour[level]);
  }
}

}  // namespace

double brightness_of_exposure(int value, int flags) {
  if (flags & kControlAuto) return 1.0;
  return double(std::clamp(value, kExposureMinimum, kExposureMaximum)) / kAutomaticExposure;
}

Status expose_frame(const std::string& frame, uint32_t fourcc, double factor, std::string& exposed) {
  if (fourcc == kFourccMjpg) return expose_mjpg(frame, factor, exposed);
  if (fourcc != kFourccYuy2) return EINVAL;
  expose_yuy2(frame, factor, exposed);
  return 0;
}

const std::string& ExposedFrames::frame(const std::string& source, uint32_t fourcc, double factor) {
  if (factor == 1.0) return source;
  if (factor != factor_) {
    made_.clear();
    factor_ = factor;
  }
  auto made = made_.find(&source);
  if (made == made_.end()) {
    std::string exposed;
    // A frame that cannot be decoded goes out as it is, and is not tried again.
    if (expose_frame(source, fourcc, factor, exposed) != 0) exposed = source;
    made = made_.emplace(&source, std::move(exposed)).first;
  }
  return made->second;
}

}  // namespace tdl::virtualcam
