// The video opener: the camera check with its message, the main window's playback stopped, and the
// live-video window run modally until it is closed.
#include "video_window_fixture.h"

#include "scanning/video_window_opener.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace video_test {
namespace {

// Closes the visible top-level windows of one object name while the opener's modal loop runs.
class WindowCloser {
 public:
  explicit WindowCloser(const char* objectName) {
    QObject::connect(&m_poll, &QTimer::timeout, [this, objectName] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() != QLatin1String(objectName) || !widget->isVisible()) continue;
        ++closed;
        title = widget->windowTitle();
        widget->close();
      }
    });
    m_poll.start(50);
  }
  int closed = 0;
  QString title;

 private:
  QTimer m_poll;
};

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
