// Overlay text is burned into the recorded picture the way the renderer draws it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "media_probe.h"
#include "recording_session.h"

namespace trl_test {
namespace {

constexpr int width = 320;
constexpr int height = 240;

// The picture the renderer composes for a frame, as RGB rows without padding.
std::vector<uint8_t> expected_rgb(std::vector<uint8_t> bgr, const TGL_TEXT& text) {
  GDI_HANDLE gdi = GDI_Create();
  EXPECT_EQ(GDI_Startup(gdi, width, height, nullptr), 0);
  TGL_IMAGE image{0, int32_t(bgr.size()), 24, width, height, 3, bgr.data()};
  EXPECT_EQ(GDI_Render(gdi, nullptr, &text, 0, 0, 0, nullptr, 0, 0, 100, &image), 0);
  GDI_Cleanup(gdi);
  GDI_Delete(gdi);
  std::vector<uint8_t> rgb;
  for (std::size_t i = 0; i < bgr.size(); i += 3) rgb.insert(rgb.end(), {bgr[i + 2], bgr[i + 1], bgr[i]});
  return rgb;
}

TEST(BurnIn, RecordedFrameShowsTheOverlayText) {
  const auto plain = make_uniform_frame(width, height, 40);
  TGL_TEXT* text = TGL_Text_Create();
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(TGL_Text_Add(text, 0, 48, u"TRL 42", 0, 0, 0, 255, 255, 255, 255), 0);
  const auto expected = expected_rgb(plain, *text);
  int text_pixels = 0;
  for (const uint8_t value : expected) text_pixels += value > 120;
  ASSERT_GT(text_pixels, 300) << "the overlay must cover part of the frame for this test to mean anything";

  RecordingSession session;
  const auto file = session.folder / "text.mp4";
  ASSERT_EQ(session.start(file, {0, width, height, 10}, pcm_format(1, 48000, 16), {2, 4}), TRL_ERROR_NONE);
  ASSERT_EQ(session.recorder.video.queue(text, {0, 100, 3, 1000, width, height, plain.data()}), TRL_ERROR_NONE);
  // The frame carries its own copy of the text: the caller's record may go at once.
  TGL_Text_Delete(text);
  ASSERT_EQ(session.record_frame(plain, width, height, 1100), TRL_ERROR_NONE);
  session.stop();

  const auto with_text = decoded_frame_rgb(file, 0);
  ASSERT_EQ(with_text.size(), expected.size());
  int64_t difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) difference += std::abs(int(with_text[i]) - int(expected[i]));
  EXPECT_LT(double(difference) / double(expected.size()), 3.0);

  const auto without_text = decoded_frame_rgb(file, 1);
  ASSERT_EQ(without_text.size(), expected.size());
  int bright = 0;
  for (const uint8_t value : without_text) bright += value > 120;
  EXPECT_EQ(bright, 0) << "a frame without text is recorded as it came";
}

}  // namespace
}  // namespace trl_test
