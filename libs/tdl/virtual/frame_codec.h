// The virtual camera's JPEG frames, decoded to and encoded from tightly packed RGB.
#pragma once

#include "backend.h"
#include "virtual/script.h"

#include <turbojpeg.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tdl::virtualcam {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // tightly packed, top-down
};

using TurboJpeg = std::unique_ptr<void, decltype(&tjDestroy)>;

// Nothing for bytes that are no JPEG or a picture too large to hold.
std::optional<Picture> decode_jpeg(const std::string& bytes);
// The frame as a camera's MJPG stream carries it: 4:2:0, quality 85.
Status encode_jpeg(const std::vector<uint8_t>& rgb, Size size, std::string& frame);

}  // namespace tdl::virtualcam
