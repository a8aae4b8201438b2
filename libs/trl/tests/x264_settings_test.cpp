// Rate control and stream settings handed to the encoder.
#include <gtest/gtest.h>

#include "x264_settings.h"

namespace trl {
namespace {

// Checks the x264 parameters that fill_x264_settings produces, without opening an encoder. The
// tests cover the three rate modes with their fallback values, a mode it does not know, and the
// stream shape together with the sizes it refuses.
TEST(X264Settings, RateControlChoicesAndTheirFallbacks) {
  // A field of -1 is not compared, as the mode does not use it. Zero is a real rate factor, so {3,
  // 0} stays 0, while a bitrate of 0 falls back to 2000. Quantisers end at 51, so 52 and 60 both
  // become 28.
  const struct {
    TRL_RATE rate;
    int method;
    int bitrate;
    int quantiser;
    float rate_factor;
  } cases[] = {
      {{1, 800}, X264_RC_ABR, 800, -1, -1},  {{1, 0}, X264_RC_ABR, 2000, -1, -1}, {{2, 20}, X264_RC_CQP, -1, 20, -1},
      {{2, 60}, X264_RC_CQP, -1, 28, -1},    {{2, -1}, X264_RC_CQP, -1, 28, -1},  {{3, 35}, X264_RC_CRF, -1, -1, 35.0f},
      {{3, 52}, X264_RC_CRF, -1, -1, 28.0f}, {{3, 0}, X264_RC_CRF, -1, -1, 0.0f},
  };
  for (const auto& c : cases) {
    x264_param_t settings{};
    ASSERT_EQ(fill_x264_settings(c.rate, {0, 640, 480, 10}, settings), TRL_ERROR_NONE);
    EXPECT_EQ(settings.rc.i_rc_method, c.method) << c.rate.mode << "/" << c.rate.value;
    if (c.bitrate >= 0) {
      EXPECT_EQ(settings.rc.i_bitrate, c.bitrate) << c.rate.value;
    }
    if (c.quantiser >= 0) {
      EXPECT_EQ(settings.rc.i_qp_constant, c.quantiser) << c.rate.value;
    }
    if (c.rate_factor >= 0) {
      EXPECT_FLOAT_EQ(settings.rc.f_rf_constant, c.rate_factor) << c.rate.value;
    }
  }
}

TEST(X264Settings, OtherModesKeepThePresetRateControl) {
  x264_param_t preset{};
  // Preset and tune must be the ones fill_x264_settings uses, or the comparison below means
  // nothing.
  x264_param_default_preset(&preset, "faster", "zerolatency");
  x264_param_t settings{};
  // Mode 7 matches no case, so its value 10 must not reach the rate control.
  ASSERT_EQ(fill_x264_settings({7, 10}, {0, 640, 480, 10}, settings), TRL_ERROR_NONE);
  EXPECT_EQ(settings.rc.i_rc_method, preset.rc.i_rc_method);
  EXPECT_FLOAT_EQ(settings.rc.f_rf_constant, preset.rc.f_rf_constant);
}

TEST(X264Settings, StreamShapeFollowsTheVideoRecord) {
  x264_param_t settings{};
  ASSERT_EQ(fill_x264_settings({3, 35}, {0, 1920, 1080, 15}, settings), TRL_ERROR_NONE);
  EXPECT_EQ(settings.i_width, 1920);
  EXPECT_EQ(settings.i_height, 1080);
  EXPECT_EQ(settings.i_csp, X264_CSP_NV12);
  // At 15 frames a second, 15 frames between key frames make one second.
  EXPECT_EQ(settings.i_keyint_max, 15);
  EXPECT_EQ(settings.i_keyint_min, 15);
  EXPECT_EQ(settings.i_bframe, 0);
  EXPECT_EQ(settings.b_annexb, 1);
  EXPECT_EQ(settings.b_repeat_headers, 1);
  EXPECT_EQ(settings.b_sliced_threads, 0);
  EXPECT_EQ(settings.i_fps_num, 15u);
  EXPECT_EQ(settings.i_timebase_den, 15u);
  for (const TRL_VIDEO video : {TRL_VIDEO{0, 0, 1080, 10}, TRL_VIDEO{0, 1920, -2, 10}, TRL_VIDEO{0, 1920, 1080, 0}}) {
    EXPECT_EQ(fill_x264_settings({3, 35}, video, settings), TRL_ERROR_INVALID_SIZE);
  }
}

}  // namespace
}  // namespace trl
