// The camera, recording and playback engines live in a module the program loads when it first
// needs one of them: their libraries (video codecs, sound and picture output) are nearly half of
// what the program would otherwise load before its splash.
#pragma once

#include <camvex/camvex.h>
#include <movanx/movanx.h>

#include <string>

struct VideoEngines {
  CDLL_CamvexImp* (*create_camera)();
  void (*release_camera)(CDLL_CamvexImp*& engine);
  CTavoCammerGrabberImp* (*create_grabber)(HWND host, RECT display);
  // The process-wide grabber.
  CTavoCammerGrabberImp* (*grabber)();
  bool (*start_image_server)(int instance);
  void (*stop_image_server)(int instance);
  int (*release_image_processing)();
};

inline constexpr char kVideoEnginesModule[] = "liborvex_video.so";
inline constexpr char kVideoEnginesEntry[] = "orvex_video_engines";

struct VideoEnginesLoad {
  const VideoEngines* engines = nullptr;
  std::string error;  // why the module gave no engines
};

// Loads the module by file name from the folder of the program's libraries; it stays loaded.
VideoEnginesLoad LoadVideoEngines(const char* module);

// The program's engines, loaded on the first call; null when the module cannot be loaded (logged).
const VideoEngines* VideoEnginesLoaded();
// The same for what the user asked for (a scan, a recording, a playback): a failure is also shown
// to them, over the main window.
const VideoEngines* VideoEnginesForUser();
