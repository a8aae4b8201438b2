// One engine on the virtual camera with a test host, initialised and wired like the scan window does.
#pragma once

#include <filesystem>
#include <string>

#include <opencv2/core.hpp>
#include <vector>

#include "engine.h"
#include "host_harness.h"
#include <test_support/virtual_camera_folder.h>

namespace camvex::testing {

// Every size the engine accepts, and one it refuses, in the camera's list.
inline const std::string kAllSizesScript =
    "mjpg 1600x1200 2592x1944 3264x2448 4000x3000 4160x3120 4320x3240 4608x3456 1920x1080\n"
    "current MJPG 1600x1200\n";

// A page of four coloured quarters (red, green / blue, white) with a dark cross, so that cuts
// and turns show, and a dark spot near the top-left corner. BGR, 1600 x 1200 unless asked otherwise.
cv::Mat quarters_page_mat(int width = 1600, int height = 1200);

class EngineSetup {
 public:
  // The page pictures are written into the camera's folder before the camera is listed.
  explicit EngineSetup(const std::string& script, int surface_width = 800, int surface_height = 600);
  ~EngineSetup();

  CDLL_Camvex& engine() { return *engine_; }
  // Deletes the engine in whatever state it is, as a host that releases it without shutting it
  // down does; a stand-in takes back the blocks that reach the host afterwards.
  void release_engine();
  HostHarness& host() { return host_; }
  const std::filesystem::path& folder() const { return camera_.path(); }
  test_support::VirtualCameraFolder& camera() { return camera_; }
  int initialise_result() const { return initialised_; }

 private:
  test_support::VirtualCameraFolder camera_;
  CDLL_Camvex stand_in_;  // outlives the host's thread
  HostHarness host_;
  CDLL_Camvex* engine_;
  int initialised_;
};

// Waits for `count` more frame messages than seen so far.
bool wait_for_frames(HostHarness& host, int count, int timeout_ms = 20000);
// Waits for `count` more pictures presented on the host's surface. A frame message says a frame
// was kept and drawn, but a picture being drawn during a change may still show the old state.
bool wait_for_pictures(HostHarness& host, int count, int timeout_ms = 60000);

}  // namespace camvex::testing
