// The selection frame control: one frame in the program's list, owner-relative rectangles,
// clicks, double clicks and drags that leave the control.
#include "imageviews/frame_selection_control.h"

#include <gtest/gtest.h>

#include "preview_test_support.h"

namespace {

using preview_test::Send;

// These tests drag, click and double-click on a FrameSelectionControl and read the result from the
// program-wide frame list and from the control's owner-relative rectangles. The owner sits at (40,
// 60), so these offsets are subtracted from control coordinates. Since the list is shared,
// constructing a control empties it, and frames stay there after the control is gone.
class FrameSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    owner.SetPos(RECT{40, 60, 640, 560});
    control.SetPos(RECT{0, 0, 700, 600});
  }
  // Hovers first, then presses, moves through the halfway point and on to the end with the button
  // held, and releases. The middle step makes the drag arrive as more than one move.
  void Drag(POINT from, POINT to) {
    Send(control, dui::UIEVENT_MOUSEMOVE, from);
    Send(control, dui::UIEVENT_BUTTONDOWN, from, dui::MK_LBUTTON);
    Send(control, dui::UIEVENT_MOUSEMOVE, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}, dui::MK_LBUTTON);
    Send(control, dui::UIEVENT_MOUSEMOVE, to, dui::MK_LBUTTON);
    Send(control, dui::UIEVENT_BUTTONUP, to);
  }
  // There is no move between press and release, which is what makes it a click and not a drag.
  void Click(POINT point) {
    Send(control, dui::UIEVENT_MOUSEMOVE, point);
    Send(control, dui::UIEVENT_BUTTONDOWN, point, dui::MK_LBUTTON);
    Send(control, dui::UIEVENT_BUTTONUP, point);
  }
  // Uses at, so a missing frame throws and fails the test instead of reading past the end.
  RECT Relative() const { return control.GetOwnerRelativeRects().at(0); }

  dui::CControlUI owner;
  FrameSelectionControl control{&owner};
};

TEST_F(FrameSelection, OwnerRelativeRectangleAtLeastTwoPixels) {
  Drag(POINT{100, 100}, POINT{300, 250});
  ASSERT_EQ(g_vecSelectFrames.size(), 1u);
  // Left and right are 100 - 40 = 60 and 300 - 40 = 260; top and bottom are 100 - 60 = 40 and 250
  // - 60 = 190.
  EXPECT_TRUE(dui::EqualRect(Relative(), RECT{60, 40, 260, 190}));
  EXPECT_EQ(g_vecSelectFrames[0].GetText(), QStringLiteral("1"));
  Drag(POINT{400, 100}, POINT{401, 300});
  ASSERT_EQ(g_vecSelectFrames.size(), 1u) << "one frame at most";
  // The drag is one pixel wide, from 360 to 361 relative to the owner, so the right side is pushed
  // out to 362.
  EXPECT_TRUE(dui::EqualRect(Relative(), RECT{360, 40, 362, 240}));
}

TEST_F(FrameSelection, ClickWithoutMovementLeavesNoFrame) {
  Click(POINT{100, 100});
  EXPECT_TRUE(g_vecSelectFrames.empty());
  EXPECT_TRUE(control.GetOwnerRelativeRects().empty());
  Drag(POINT{100, 100}, POINT{300, 250});
  ASSERT_EQ(g_vecSelectFrames.size(), 1u);
  Click(POINT{500, 500});  // off the frame: discarded, and nothing drawn
  EXPECT_TRUE(g_vecSelectFrames.empty());
}

TEST_F(FrameSelection, DoubleClickRemovesTheFrameAnywhere) {
  Drag(POINT{100, 100}, POINT{300, 250});
  // This point lies outside the frame and the second double click lies inside it; both must remove
  // the frame.
  Send(control, dui::UIEVENT_DBLCLICK, POINT{600, 500});
  EXPECT_TRUE(g_vecSelectFrames.empty());
  EXPECT_TRUE(control.GetOwnerRelativeRects().empty());
  Drag(POINT{100, 100}, POINT{300, 250});
  Send(control, dui::UIEVENT_DBLCLICK, POINT{200, 200});
  EXPECT_TRUE(g_vecSelectFrames.empty());
}

TEST_F(FrameSelection, DragLeavingTheControlStopsWhereTheLastMoveInsideLeftIt) {
  Drag(POINT{100, 100}, POINT{300, 250});
  preview_test::Paint(control);  // the handles the hit test uses are laid out by painting
  Send(control, dui::UIEVENT_MOUSEMOVE, POINT{300, 250});
  Send(control, dui::UIEVENT_BUTTONDOWN, POINT{300, 250}, dui::MK_LBUTTON);  // the corner handle
  // Still inside the 700 x 600 control, so the corner follows to 400 - 40 = 360 and 350 - 60 =
  // 290. The next move, to (800, 700), is outside and changes nothing, and the release out there
  // still ends the drag.
  Send(control, dui::UIEVENT_MOUSEMOVE, POINT{400, 350}, dui::MK_LBUTTON);
  Send(control, dui::UIEVENT_MOUSEMOVE, POINT{800, 700}, dui::MK_LBUTTON);
  Send(control, dui::UIEVENT_BUTTONUP, POINT{800, 700});
  EXPECT_TRUE(dui::EqualRect(Relative(), RECT{60, 40, 360, 290}));
}

TEST_F(FrameSelection, FramesOutliveTheControlUntilTheNextOne) {
  Drag(POINT{100, 100}, POINT{300, 250});
  {
    // The first control's frame disappears here, although that control still exists, because both
    // use the same list.
    FrameSelectionControl second(&owner);
    EXPECT_TRUE(g_vecSelectFrames.empty()) << "every construction starts without frames";
    second.SetPos(RECT{0, 0, 700, 600});
    Send(second, dui::UIEVENT_BUTTONDOWN, POINT{10, 10}, dui::MK_LBUTTON);
    Send(second, dui::UIEVENT_MOUSEMOVE, POINT{50, 50}, dui::MK_LBUTTON);
    Send(second, dui::UIEVENT_BUTTONUP, POINT{50, 50});
  }
  EXPECT_EQ(g_vecSelectFrames.size(), 1u);
  // The second control is already destroyed and its frame is still in the list, so it is removed
  // by hand.
  g_vecSelectFrames.clear();
}

TEST_F(FrameSelection, GoldenScreenshot) {
  // Made smaller than in SetUp before dragging, so the frame and the painted picture share this
  // size.
  control.SetPos(RECT{0, 0, 480, 320});
  Drag(POINT{60, 50}, POINT{380, 260});
  EXPECT_TRUE(preview_test::MatchesGolden(QStringLiteral("frame_selection"), preview_test::Paint(control)));
}

}  // namespace
