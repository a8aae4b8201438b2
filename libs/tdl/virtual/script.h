// The virtual camera's description: what it offers and how its firmware answers ("camera.txt" in its folder).
#pragma once

#include "backend.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tdl::virtualcam {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// One picture of the camera's play list and how long it is shown.
struct Showing {
  std::string picture;  // file name in the camera's folder (or its subfolder of the frame size)
  int ms = 0;
};

struct VirtualScript {
  std::string name = "Orvex Virtual Camera";
  std::string vendor_id = "2E1A";
  std::string product_id = "5C01";
  std::vector<Size> mjpg_sizes = {{3264, 2448}, {2592, 1944}, {1920, 1080}, {1280, 720}, {640, 480}};
  std::vector<Size> yuy2_sizes = {{1280, 720}, {640, 480}};
  uint32_t current_fourcc = kFourccMjpg;
  Size current_size = {1920, 1080};
  int rate = 15;  // frames per second; 0 delivers as fast as the receiver takes them
  int page_ms = 2000;
  std::vector<Showing> show;  // the play list; empty: every picture by name, page_ms each
  bool has_still_pin = false;

  std::string version = "V1.0.0-VIRTUAL";
  std::optional<std::string> serial = "VC00000000000001";  // none: the camera leaves the serial frame unanswered
  std::string hardware_id = "ORVEX-VIRTUAL-CAMERA";
  std::string flash_serial = "VF000001";
  std::array<uint8_t, 3> focus = {1, 0, 0};
  int gain = 32;
  int exposure_raw = 2000;

  std::vector<int64_t> presses;  // ms after the stream started
  std::string press_file = "press";
  std::vector<int64_t> stills;
  std::optional<int64_t> vanish_at;
  std::string vanish_file = "vanish";
  std::string next_file = "next";  // ends the picture being shown, the play list going on with the next
  std::optional<std::pair<int64_t, int64_t>> stall;  // from, for how long (ms)
  std::string journal;  // file in the folder that records every firmware request; empty: none
};

// Lines "key value...", '#' starts a comment. An error names the line and leaves nothing parsed.
std::optional<VirtualScript> parse_script(std::string_view text, std::string& error);

}  // namespace tdl::virtualcam
