// Presses on a frameless window's caption and borders: the window manager gets the pointer only
// for a drag, so that a plain click there leaves it nothing to wait for.
#include "frame_drag.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace dui::test {
namespace {

TEST(FrameDrag, OnlyADraggedPressOfTheFrameMovesOrSizesTheWindow) {
  const int far = QApplication::startDragDistance();
  const QPoint pressed(100, 20);
  const struct {
    const char* what;
    LRESULT hit;
    QPoint to;
    bool held;
    bool frames;      // the window gets no button messages for the press
    LRESULT started;  // what the window manager is asked to do
    LRESULT further;  // and on dragging on from there
  } cases[] = {
      {"a click on the caption", HTCAPTION, pressed, true, true, HTNOWHERE, HTCAPTION},
      {"a tremble on the caption", HTCAPTION, pressed + QPoint(far - 1, 0), true, true, HTNOWHERE, HTCAPTION},
      {"a drag of the caption", HTCAPTION, pressed + QPoint(far, 0), true, true, HTCAPTION, HTNOWHERE},
      {"a drag of a corner", HTBOTTOMRIGHT, pressed + QPoint(0, far + 5), true, true, HTBOTTOMRIGHT, HTNOWHERE},
      {"a move after a release the window missed", HTCAPTION, pressed + QPoint(far * 3, 0), false, true, HTNOWHERE,
       HTNOWHERE},
      {"a drag in the client area", HTCLIENT, pressed + QPoint(far * 3, 0), true, false, HTNOWHERE, HTNOWHERE},
  };
  for (const auto& c : cases) {
    FrameDrag drag;
    EXPECT_EQ(drag.Press(c.hit, pressed), c.frames) << c.what;
    EXPECT_EQ(drag.Move(c.to, c.held), c.started) << c.what;
    EXPECT_EQ(drag.Move(c.to + QPoint(far, far), c.held), c.further) << c.what << ", dragged on";
    EXPECT_EQ(drag.Release(), c.frames) << c.what;
    EXPECT_FALSE(drag.Release()) << c.what;
  }
}

TEST(FrameDrag, AClientPressAfterAFramePressIsTheWindowsAgain) {
  FrameDrag drag;
  EXPECT_TRUE(drag.Press(HTCAPTION, QPoint(5, 5)));
  EXPECT_FALSE(drag.Press(HTCLIENT, QPoint(5, 60)));
  EXPECT_EQ(drag.Move(QPoint(200, 200), true), HTNOWHERE);
  EXPECT_FALSE(drag.Release()) << "the button-up goes to the window";
}

}  // namespace
}  // namespace dui::test
