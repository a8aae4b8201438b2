// The module's one entry, found by name (kVideoEnginesEntry).
#include <camvex/image_process_client.h>

#include "foundation/video_engines.h"

// Builds one table of engine functions on the first call and returns its address, so a caller that
// found this entry by name reaches the engines through plain function pointers. Lambdas without
// captures convert to those pointers.
extern "C" __attribute__((visibility("default"))) const VideoEngines* orvex_video_engines() {
  // Static, so the returned address stays valid after the call.
  static const VideoEngines engines{
      .create_camera = [] { return CDLL_CamvexImp::CreateInstance(); },
      .release_camera = [](CDLL_CamvexImp*& engine) { CDLL_CamvexImp::Realease(engine); },
      .create_grabber = [](HWND host,
                           RECT display) { return CTavoCammerGrabberImp::CreateSelfInstance(host, display); },
      .grabber = [] { return CTavoCammerGrabberImp::CreateSelfInstance(); },
      .start_image_server = StartImageProcessServer,
      .stop_image_server = StopImageProcessServer,
      .release_image_processing = ReleaseImageProcessing,
  };
  return &engines;
}
