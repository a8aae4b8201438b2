// The page pictures the virtual camera shows, prepared once per video mode as ready-made frames.
#pragma once

#include "backend.h"
#include "virtual/script.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tdl::virtualcam {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // tightly packed, top-down
};

// Every ".jpg" or ".jpeg" in the folder, by name; unreadable files are passed over. A folder without
// pictures shows one drawn page, so the camera always has something to show.
std::vector<Picture> load_pages(const std::filesystem::path& folder);

// The page laid on a dark desk at the frame size (aspect kept), as one MJPG frame or one YUY2 image.
Status render_frame(const Picture& page, uint32_t fourcc, Size size, std::string& frame);

}  // namespace tdl::virtualcam
