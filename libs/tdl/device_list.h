// The host's device lists: cameras with their MJPG capture sizes, microphones by name.
#pragma once

#include "backend.h"

#include <tdl/tdl.h>

#include <vector>

namespace tdl {

// MJPG sizes only, each once, larger width first and for equal widths larger height first.
std::vector<TDL_RESOLUTION> capture_sizes(const std::vector<VideoMode>& modes);

// Fills the host's list from what the back ends see: 0 with at least one device listed, 5 when there is
// no device at all, 1 when none could be listed.
int make_video_list(CLog* log, std::vector<CameraEntry> cameras, int& count, TDL_DEVICE*& list);
int make_audio_list(CLog* log, std::vector<MicrophoneEntry> microphones, int& count, TDL_DEVICE*& list);

}  // namespace tdl
