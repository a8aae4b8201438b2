// The shared set-up of the engine tests.
#include "engine_setup.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <opencv2/imgproc.hpp>

namespace camvex::testing {

cv::Mat quarters_page_mat(int width, int height) {
  cv::Mat page(height, width, CV_8UC3);
  const cv::Vec3b colours[4] = {{60, 60, 220}, {60, 200, 60}, {220, 60, 60}, {230, 230, 230}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The limits scale with the page: at 1600 x 1200 the arms cover distances below 16 and 12
      // pixels from the middle, so 31 columns and 23 rows. Under 100 pixels the division gives 0
      // and that arm disappears.
      const bool cross = std::abs(x - width / 2) < width / 100 || std::abs(y - height / 2) < height / 100;
      // The lower half adds 2 and the right half adds 1, so the bottom-left quarter is index 2,
      // blue in BGR order.
      page.at<cv::Vec3b>(y, x) = cross ? cv::Vec3b(20, 20, 20) : colours[(y >= height / 2) * 2 + (x >= width / 2)];
    }
  }
  // A dark spot near the top-left corner tells a cut-out middle from the whole page.
  cv::circle(page, cv::Point(width / 16, height / 16), height / 30, cv::Scalar(20, 20, 20), cv::FILLED);
  return page;
}

EngineSetup::EngineSetup(const std::string& script, int surface_width, int surface_height)
    : camera_(script), host_(surface_width, surface_height), engine_(new CDLL_Camvex()) {
  // The host needs its engine before the window is handed over below, because handle() gives
  // blocks back through this pointer.
  host_.attach(engine_);
  engine_->TAVO_SetGdiMode(1);
  const std::u16string log = (camera_.path() / "camvex.log").u16string();
  // The result is only stored; a test that cares reads it through initialise_result().
  initialised_ = engine_->TAVO_Initialize(log.c_str());
  engine_->TAVO_SetResultFolder((camera_.path() / "result").u16string().c_str());
  engine_->TAVO_SetSourceFolder((camera_.path() / "source").u16string().c_str());
  std::filesystem::create_directories(camera_.path() / "result");
  std::filesystem::create_directories(camera_.path() / "source");
  engine_->TAVO_SetHostWindow(host_.window(), 0, 0, surface_width, surface_height);
  engine_->TAVO_SetDeviceNames(u"VID_2E1A&PID_5C01", u"Orvex Virtual Microphone");
  host_.set_message_ids(*engine_);
}

// Stopping and deinitialising come before the drain so that blocks they post are still handled.
// The host's thread is running here, since members are destroyed after this body. After
// release_engine() there is nothing left to do.
EngineSetup::~EngineSetup() {
  if (!engine_) return;
  engine_->TAVO_StopRecord();
  engine_->TAVO_Deinitialize();
  // Blocks still queued for the host go back while the engine exists.
  host_.drain();
  CDLL_CamvexImp* engine = engine_;
  CDLL_CamvexImp::Realease(engine);
}

void EngineSetup::release_engine() {
  host_.attach(&stand_in_);
  // A block being handed back to the engine right now is done once this returns.
  host_.drain();
  CDLL_CamvexImp* engine = engine_;
  CDLL_CamvexImp::Realease(engine);
  engine_ = nullptr;
}

// The target is relative: with 5 frames counted and `count` 2 it waits for 7. Frames posted but
// not yet handled count as new, so drain first where that matters.
bool wait_for_frames(HostHarness& host, int count, int timeout_ms) {
  return host.wait_for(kFrameMessage, host.count(kFrameMessage) + count, timeout_ms);
}

bool wait_for_pictures(HostHarness& host, int count, int timeout_ms) {
  const int wanted = host.surface().presented_count() + count;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The count is tested before the deadline, so a picture presented during the last sleep still
  // counts as success.
  while (host.surface().presented_count() < wanted) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace camvex::testing
