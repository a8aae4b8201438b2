// Filling x264's parameters from a recording's rate and video settings, checking them first.
#include "x264_settings.h"

namespace trl {

namespace {

// Turns a recording's rate and video records into x264 parameters. Sizes are checked first, then
// the preset fills the whole structure, and the recording's own choices are written over it. That
// order matters, because a preset applied later would undo them.
constexpr int default_bitrate_kbps = 2000;
constexpr int default_quantiser = 28;

// The quantiser scale of 8-bit H.264; modes 2 and 3 share this range and the fallback of 28.
bool is_quantiser(int value) { return value >= 0 && value <= 51; }

void apply_rate(const TRL_RATE& rate, x264_param_t& settings) {
  switch (rate.mode) {
    case 1:
      settings.rc.i_rc_method = X264_RC_ABR;
      settings.rc.i_bitrate = rate.value > 0 ? rate.value : default_bitrate_kbps;
      break;
    case 2:
      settings.rc.i_rc_method = X264_RC_CQP;
      settings.rc.i_qp_constant = is_quantiser(rate.value) ? rate.value : default_quantiser;
      break;
    case 3:
      settings.rc.i_rc_method = X264_RC_CRF;
      settings.rc.f_rf_constant = float(is_quantiser(rate.value) ? rate.value : default_quantiser);
      break;
    // An unknown mode keeps the rate control that the preset chose.
    default: break;
  }
}

}  // namespace

int fill_x264_settings(const TRL_RATE& rate, const TRL_VIDEO& video, x264_param_t& settings) {
  // Refuses before the first write, so the caller's settings stay unchanged.
  if (video.width < 1 || video.height < 1 || video.fps < 1) return TRL_ERROR_INVALID_SIZE;
  x264_param_default(&settings);
  x264_param_default_preset(&settings, "faster", "zerolatency");
  // Keeps 8-bit input; the profile only lifts limits, so the stream comes out as High.
  x264_param_apply_profile(&settings, "high10");
  // Must match the layout of the picture that VideoEncoder allocates and converts into.
  settings.i_csp = X264_CSP_NV12;
  settings.b_opencl = 0;
  settings.b_annexb = 1;
  // The zerolatency tune turns sliced threads on. With them off x264 threads by frame and may hold
  // frames back, which VideoEncoder::drain fetches at the end.
  settings.b_sliced_threads = 0;
  settings.i_width = video.width;
  settings.i_height = video.height;
  apply_rate(rate, settings);
  settings.b_cabac = 1;
  settings.i_threads = X264_THREADS_AUTO;
  settings.i_lookahead_threads = X264_THREADS_AUTO;
  settings.i_frame_total = 0;
  settings.b_repeat_headers = 1;
  settings.b_open_gop = 0;
  settings.i_keyint_max = video.fps;
  settings.i_keyint_min = video.fps;
  // Without B-frames, pictures leave in the order they went in.
  settings.i_bframe = 0;
  settings.i_bframe_pyramid = X264_B_PYRAMID_NONE;
  settings.i_fps_num = uint32_t(video.fps);
  settings.i_fps_den = 1;
  settings.i_timebase_num = 1;
  settings.i_timebase_den = uint32_t(video.fps);
  settings.i_log_level = X264_LOG_NONE;
  return TRL_ERROR_NONE;
}

}  // namespace trl
