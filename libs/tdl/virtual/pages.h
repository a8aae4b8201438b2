// The page pictures the virtual camera shows, prepared once per video mode as ready-made frames.
#pragma once

#include "backend.h"
#include "virtual/frame_codec.h"
#include "virtual/script.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tdl::virtualcam {

// The frames one mode plays in a loop, each with the time it is shown.
struct Reel {
  std::vector<std::string> frames;
  std::vector<int64_t> ends;  // ms after the reel's start at which each frame's showing ends, rising

  // The frame shown at this time after the start, the reel repeating.
  const std::string& frame_at(int64_t elapsed_ms) const;
  // The time after the start at which the showing after the one at elapsed_ms begins.
  int64_t next_start(int64_t elapsed_ms) const;
};

// The folder a mode takes its pictures from: the subfolder named after the frame size ("1920x1080")
// when there is one, otherwise the camera's folder itself.
std::filesystem::path pictures_folder(const std::filesystem::path& folder, Size size);

// The reel of one mode: the pictures the script's show lines name, in their order and for their times,
// or without show lines every ".jpg" / ".jpeg" by name, page_ms each. A picture of the frame's own size
// is sent as it is (MJPG); any other is laid, aspect kept, on a dark desk. Missing or unreadable
// pictures are passed over; with none left the reel is one drawn page, so the camera always shows
// something.
Status make_reel(const std::filesystem::path& folder, const VirtualScript& script, uint32_t fourcc, Size size,
                 Reel& reel);

}  // namespace tdl::virtualcam
