// Numbered rectangles drawn, replaced, deleted and read back through the control's events.
#include "imageviews/multiple_rect_control.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include <initializer_list>
#include <vector>

namespace {

class MultipleRects : public ::testing::Test {
 protected:
  // The control needs no window, as events go straight to DoEvent(). It is not activated here, so
  // the tests also rely on a new control accepting drawing.
  void SetUp() override {
    control.SetMaxRectCount(9);
    control.SetPos(RECT{0, 0, 800, 600});
  }

  void send(int type, POINT point) {
    dui::TEventUI event;
    event.Type = type;
    event.ptMouse = point;
    event.pSender = &control;
    control.DoEvent(event);
  }
  // The pointer comes to the press point first, as a hand would bring it.
  void drag(POINT from, POINT to) {
    send(dui::UIEVENT_MOUSEMOVE, from);
    send(dui::UIEVENT_BUTTONDOWN, from);
    // The halfway stop gives each drag two moves with the button down, as a real drag reports
    // several positions.
    send(dui::UIEVENT_MOUSEMOVE, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
    send(dui::UIEVENT_MOUSEMOVE, to);
    send(dui::UIEVENT_BUTTONUP, to);
  }
  // Rectangle i from (10 + 60 i, 10) to (50 + 60 i, 50).
  void draw(int count) {
    // The gap of 20 pixels keeps each press outside the rectangles drawn before it, so it starts a
    // new one.
    for (int i = 0; i < count; ++i) drag(POINT{10 + 60 * i, 10}, POINT{50 + 60 * i, 50});
  }
  std::vector<QString> labels() const {
    std::vector<QString> texts;
    for (int i = 0; i < control.GetRectCount(); ++i) texts.push_back(control.GetLabel(i));
    return texts;
  }
  std::vector<RECT> rects(float scale) const {
    std::vector<RECT> result;
    control.GetRects(result, scale);
    return result;
  }

  CMultipleRectControl control;
};

TEST_F(MultipleRects, ClicksAndTinyDragsLeaveNoRectangle) {
  drag(POINT{100, 100}, POINT{100, 100});
  // A drag of 10 pixels each way is still dropped, while 11 is kept; the two drags here pin that
  // limit from both sides.
  drag(POINT{100, 100}, POINT{110, 110});
  EXPECT_EQ(control.GetRectCount(), 0);
  drag(POINT{100, 100}, POINT{111, 111});
  EXPECT_EQ(control.GetRectCount(), 1);
}

TEST_F(MultipleRects, TenthRectangleDropsTheFirstAndIsNumberedNine) {
  draw(9);
  ASSERT_EQ(control.GetRectCount(), 9);
  drag(POINT{100, 300}, POINT{200, 400});
  ASSERT_EQ(control.GetRectCount(), 9);
  EXPECT_EQ(labels(), (std::vector<QString>{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  const auto read = rects(1.0f);
  // Labels alone cannot show which rectangle went, since they are numbered afresh from 1. The
  // positions can: the first left edge is now 70, that of the former rectangle 2.
  EXPECT_EQ(read.front().left, 70) << "rectangle 1 went";
  EXPECT_EQ(read.back().left, 100);
}

TEST_F(MultipleRects, DoubleClickDeletesOneOrAll) {
  draw(5);
  send(dui::UIEVENT_DBLCLICK, POINT{160, 30});  // inside rectangle 3
  ASSERT_EQ(control.GetRectCount(), 4);
  EXPECT_EQ(labels(), (std::vector<QString>{"1", "2", "3", "4"}));
  // The former rectangle 4, with its left edge at 10 + 60 x 3 = 190, has moved up to index 2.
  EXPECT_EQ(rects(1.0f)[2].left, 190);
  // This point lies outside the rectangles, and a double click there clears them all.
  send(dui::UIEVENT_DBLCLICK, POINT{700, 500});
  EXPECT_EQ(control.GetRectCount(), 0);
}

TEST_F(MultipleRects, RectanglesInImagePixels) {
  control.SetPos(RECT{100, 50, 900, 650});
  drag(POINT{120, 70}, POINT{220, 170});
  // The control's origin comes off first, then the scale divides: 120 - 100 = 20 and 20 / 0.5 =
  // 40, and at the far edge 120 / 0.5 = 240.
  const auto half = rects(0.5f);
  ASSERT_EQ(half.size(), 1u);
  EXPECT_TRUE(dui::EqualRect(half[0], RECT{40, 40, 240, 240}));
  // A zero or nearly zero scale gives an empty list instead of a division.
  EXPECT_TRUE(rects(0.0f).empty());
  EXPECT_TRUE(rects(0.0000001f).empty());
}

TEST_F(MultipleRects, InactiveControlKeepsItsRectanglesUnchanged) {
  draw(2);
  control.SetActive(0);
  drag(POINT{300, 300}, POINT{400, 400});
  send(dui::UIEVENT_DBLCLICK, POINT{30, 30});
  EXPECT_EQ(control.GetRectCount(), 2);
  control.SetActive(1);
  // The same double click that did nothing before now deletes, so it was the inactive state that
  // held it back and not the position.
  send(dui::UIEVENT_DBLCLICK, POINT{30, 30});
  EXPECT_EQ(control.GetRectCount(), 1);
}

// An older rectangle shrunk to a dot goes itself; the newest one stays.
TEST_F(MultipleRects, ShrinkingAnOlderRectangleRemovesThatOne) {
  draw(3);
  // Rectangle 1 by its bottom-right corner handle (painted first, so the handles are known)
  // dragged to a few pixels from its top-left corner.
  QImage picture(800, 600, QImage::Format_RGB32);
  QPainter painter(&picture);
  // The picture is only something to paint on; its pixels are never read.
  control.PaintBkImage(painter);
  painter.end();
  // This leaves 10 to 14, only 4 pixels each way and under the size that is kept. The remaining
  // left edges, 70 and 130, show that rectangle 1 went and not the last one drawn.
  drag(POINT{50, 50}, POINT{14, 14});
  ASSERT_EQ(control.GetRectCount(), 2);
  EXPECT_EQ(labels(), (std::vector<QString>{"1", "2"}));
  EXPECT_EQ(rects(1.0f)[0].left, 70);
  EXPECT_EQ(rects(1.0f)[1].left, 130);
}

TEST_F(MultipleRects, Screenshot) {
  // The control covers exactly the picture from (0, 0), so drag points and painted pixels share
  // coordinates.
  control.SetPos(RECT{0, 0, 480, 320});
  drag(POINT{30, 30}, POINT{200, 140});
  drag(POINT{240, 40}, POINT{440, 150});
  drag(POINT{60, 180}, POINT{420, 290});
  QImage picture(480, 320, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  control.PaintBkImage(painter);
  painter.end();
  // Saving does not create folders, so without this the save fails on a first run. The path is
  // relative to the working directory.
  QDir().mkpath(QStringLiteral("screenshots/imageview"));
  EXPECT_TRUE(picture.save(QStringLiteral("screenshots/imageview/numbered_rectangles.png")));
}

}  // namespace
