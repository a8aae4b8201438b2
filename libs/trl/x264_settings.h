// The encoder parameters of a recording.
#pragma once

#include <stdint.h>

extern "C" {
#include <x264.h>
}

#include <trl/trl.h>

namespace trl {

// Low-latency H.264 in NV12 with Annex B output, parameter sets before every key frame and one
// key frame a second. Gives 2 for sizes or a frame rate below 1.
int fill_x264_settings(const TRL_RATE& rate, const TRL_VIDEO& video, x264_param_t& settings);

}  // namespace trl
