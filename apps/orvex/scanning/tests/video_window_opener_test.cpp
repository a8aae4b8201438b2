// The video opener: the camera check with its message, the main window's playback stopped, and the
// live-video window run modally until it is closed.
#include "video_window_fixture.h"

#include "scanning/video_window_opener.h"


namespace video_test {
namespace {

TEST_F(VideoWindowTest, OpenerWithoutACameraShowsTheMessageAndOpensNothing) {
  camera.reset();
  owner.playing = true;
  WindowCloser boxes("MsgDialog");
  WindowCloser windows("VideoDisplayWindow");
  OpenVideoWindow(owner, firmware);
  EXPECT_EQ(boxes.closed, 1) << "the camera is disconnected";
  EXPECT_EQ(windows.closed, 0);
  EXPECT_EQ(owner.stops, 0) << "the playback goes on";
}

// Closed as soon as it shows, before its camera is open: nothing the grabber made may stay behind.
TEST_F(VideoWindowTest, OpenerStopsThePlaybackAndRunsTheWindowUntilItCloses) {
  owner.playing = true;
  WindowCloser windows("VideoDisplayWindow");
  OpenVideoWindow(owner, firmware);
  EXPECT_EQ(windows.closed, 1);
  EXPECT_EQ(windows.title, QStringLiteral("VideoTabFrame"));
  EXPECT_EQ(owner.stops, 1);
  EXPECT_FALSE(owner.playing);
}

}  // namespace
}  // namespace video_test
