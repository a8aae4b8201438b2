// The shared set-up of the engine tests.
#include "engine_setup.h"

#include <turbojpeg.h>

#include <fstream>

namespace camvex::testing {

std::vector<unsigned char> quarters_page(int width, int height) {
  std::vector<unsigned char> rgb(size_t(width) * height * 3);
  const unsigned char colours[4][3] = {{220, 60, 60}, {60, 200, 60}, {60, 60, 220}, {230, 230, 230}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char* colour = colours[(y >= height / 2) * 2 + (x >= width / 2)];
      const bool cross = std::abs(x - width / 2) < width / 100 || std::abs(y - height / 2) < height / 100;
      unsigned char* pixel = &rgb[(size_t(y) * width + x) * 3];
      for (int c = 0; c < 3; ++c) pixel[c] = cross ? 20 : colour[c];
    }
  }
  return rgb;
}

void write_jpeg(const std::filesystem::path& path, int width, int height, const std::vector<unsigned char>& rgb) {
  tjhandle encoder = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long length = 0;
  tjCompress2(encoder, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &length, TJSAMP_444, 95, 0);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg), std::streamsize(length));
  tjFree(jpeg);
  tjDestroy(encoder);
}

EngineSetup::EngineSetup(const std::string& script, int surface_width, int surface_height)
    : camera_(script), host_(surface_width, surface_height), engine_(new CDLL_Camvex()) {
  host_.attach(engine_);
  engine_->TAVO_SetGdiMode(1);
  const std::u16string log = (camera_.path() / "camvex.log").u16string();
  initialised_ = engine_->TAVO_Initialize(log.c_str());
  engine_->TAVO_SetResultFolder((camera_.path() / "result").u16string().c_str());
  engine_->TAVO_SetSourceFolder((camera_.path() / "source").u16string().c_str());
  std::filesystem::create_directories(camera_.path() / "result");
  std::filesystem::create_directories(camera_.path() / "source");
  engine_->TAVO_SetHostWindow(host_.window(), 0, 0, surface_width, surface_height);
  engine_->TAVO_SetDeviceNames(u"VID_2E1A&PID_5C01", u"Orvex Virtual Microphone");
  host_.set_message_ids(*engine_);
}

EngineSetup::~EngineSetup() {
  engine_->TAVO_StopRecord();
  engine_->TAVO_Deinitialize();
  // Blocks still queued for the host go back while the engine exists.
  host_.drain();
  CDLL_CamvexImp* engine = engine_;
  CDLL_CamvexImp::Realease(engine);
}

bool wait_for_frames(HostHarness& host, int count, int timeout_ms) {
  return host.wait_for(kFrameMessage, host.count(kFrameMessage) + count, timeout_ms);
}

}  // namespace camvex::testing
