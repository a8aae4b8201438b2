// Preview geometry and the mouse: angle, wheel zoom, panning and the crop drag.
#include <gtest/gtest.h>

#include "engine_setup.h"

namespace camvex::testing {
namespace {

using QC = CDLL_CamvexImp;

void expect_outline(const Outline& actual, const Outline& expected, const char* what) {
  // EXPECT rather than ASSERT lets all eight values be compared, so one run shows the whole wrong
  // outline. The tolerance absorbs float rounding in the divisions by the picture size.
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4) << what << " value " << i;
}

// gtest builds a new fixture for each test, so zoom, pan and the host's counters start afresh. The
// device stays closed until a test calls open(), which the press handler requires.
class View : public ::testing::Test {
 protected:
  View() : setup(kAllSizesScript) {}
  void open() { ASSERT_EQ(setup.engine().TAVO_OpenDevice(0, 1600, 1200, 0, 0), QC::QC_ERR_NONE); }
  CDLL_Camvex& engine() { return setup.engine(); }
  EngineSetup setup;
};

TEST_F(View, QuarterTurnsTradeTheMinimumZoom) {
  open();
  // A refused angle leaves the view as it was, so the next call still starts from zoom 100.
  EXPECT_EQ(engine().TAVO_SetAngle(45), QC::QC_ERR_ANGLE);
  ASSERT_EQ(engine().TAVO_SetAngle(90), QC::QC_ERR_NONE);
  // 100 * 0.75 gives 75, which is also the new minimum; a step down to 65 is therefore refused
  // below.
  EXPECT_EQ(engine().view_snapshot().zoom, 75);
  engine().TAVO_OnMouseWheel(0, -120, 0, 0);
  EXPECT_EQ(engine().view_snapshot().zoom, 75) << "the wheel stops at the minimum";
  engine().TAVO_OnMouseWheel(0, 120, 0, 0);
  EXPECT_EQ(engine().view_snapshot().zoom, 85);
  ASSERT_EQ(engine().TAVO_SetAngle(270), QC::QC_ERR_NONE);
  // 90 and 270 share the minimum of 75, so going from one to the other leaves the zoom alone.
  EXPECT_EQ(engine().view_snapshot().zoom, 85);
  ASSERT_EQ(engine().TAVO_SetAngle(0), QC::QC_ERR_NONE);
  // 85 / 0.75 is 113.33, cut to 113.
  EXPECT_EQ(engine().view_snapshot().zoom, 113);
  EXPECT_EQ(engine().view_snapshot().min_zoom, 100);
  engine().TAVO_OnRButtonUp(0, 0, 0);
  EXPECT_EQ(engine().view_snapshot().zoom, 100);
}

TEST_F(View, WheelZoomGrowsTheFullRectangleAroundTheCentre) {
  open();
  engine().TAVO_OnMouseWheel(0, 120, 0, 0);
  const auto view = engine().view_snapshot();
  // Zoom 110 makes the 800 x 600 picture 880 x 660. Half of the extra 80 and 60 pixels goes to
  // each side, hence -40 and -30.
  EXPECT_EQ(view.full_rect.left, -40);
  EXPECT_EQ(view.full_rect.right, 840);
  EXPECT_EQ(view.full_rect.top, -30);
  EXPECT_EQ(view.full_rect.bottom, 630);
  EXPECT_EQ(view.visible_rect.left, 0);
  EXPECT_EQ(view.visible_rect.right, 800);
}

TEST_F(View, PressBeforeOpenDoesNothing) {
  engine().TAVO_OnLButtonDown(MK_LBUTTON, 10, 10);
  EXPECT_FALSE(engine().view_snapshot().dragging);
  EXPECT_EQ(setup.host().captures(), 0);
}

TEST_F(View, DragPansAndReleaseFreesTheMouse) {
  open();
  engine().TAVO_OnMouseWheel(0, 120, 0, 0);
  engine().TAVO_OnLButtonDown(MK_LBUTTON, 100, 100);
  engine().TAVO_OnMouseMove(MK_LBUTTON, 130, 90);
  // The wheel left the corner at (-40, -30); the mouse moves by (30, -10), which gives (-10, -40).
  EXPECT_EQ(engine().view_snapshot().full_rect.left, -10);
  EXPECT_EQ(engine().view_snapshot().full_rect.top, -40);
  engine().TAVO_OnLButtonUp(0, 130, 90);
  EXPECT_EQ(setup.host().captures(), 1);
  EXPECT_EQ(setup.host().releases(), 1);
  engine().TAVO_OnRButtonUp(0, 0, 0);
  // The right button clears the pan as well as the zoom, so the picture fills the window again.
  EXPECT_EQ(engine().view_snapshot().full_rect.left, 0);
}

// Ctrl drags in process type 3 on an 800 x 600 window.
TEST_F(View, CropDragGivesCaptureAndOverlayOutlines) {
  struct Case {
    int angle;
    POINT down, to;
    Outline capture, overlay;
  };
  const Case cases[] = {
      {0, {0, 0}, {800, 600}, {0, 0, 1, 0, 1, 1, 0, 1}, {0, 0, 1, 0, 1, 1, 0, 1}},
      {0,
       {200, 150},
       {600, 450},
       {.25f, .25f, .75f, .25f, .75f, .75f, .25f, .75f},
       {.25f, .25f, .75f, .25f, .75f, .75f, .25f, .75f}},
      // At 90 degrees the picture is 450 x 600 in the middle: x runs over the drag's y
      // extent and y over the mirrored x extent.
      {90, {175, 0}, {625, 600}, {0, 0, 1, 0, 1, 1, 0, 1}, {0, 0, 1, 0, 1, 1, 0, 1}},
      {90, {175, 0}, {400, 300}, {0, 0, .5f, 0, .5f, .5f, 0, .5f}, {0, .5f, .5f, .5f, .5f, 1, 0, 1}},
      {180, {175 + 225, 0}, {800, 300}, {.5f, 0, 1, 0, 1, .5f, .5f, .5f}, {0, .5f, .5f, .5f, .5f, 1, 0, 1}},
      {270, {0, 0}, {400, 300}, {0, 0, .5f, 0, .5f, .5f, 0, .5f}, {.5f, 0, 1, 0, 1, .5f, .5f, .5f}},
      // Points outside the picture are held at its edge.
      {90, {0, 0}, {900, 700}, {0, 0, 1, 0, 1, 1, 0, 1}, {0, 0, 1, 0, 1, 1, 0, 1}},
  };
  // The cases run in one session, so each also checks the change from the angle before it.
  open();
  ASSERT_EQ(engine().TAVO_SetProcessType(3), QC::QC_ERR_NONE);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "angle " << c.angle << " from " << c.down.x << "," << c.down.y);
    ASSERT_EQ(engine().TAVO_SetAngle(c.angle), QC::QC_ERR_NONE);
    engine().TAVO_OnLButtonDown(MK_LBUTTON | MK_CONTROL, c.down.x, c.down.y);
    engine().TAVO_OnMouseMove(MK_LBUTTON | MK_CONTROL, c.to.x, c.to.y);
    // Without the release the next press would be ignored, because a drag would still be running.
    // The outlines outlive the release and can be read afterwards.
    engine().TAVO_OnLButtonUp(MK_CONTROL, c.to.x, c.to.y);
    const auto view = engine().view_snapshot();
    expect_outline(view.capture_outline, c.capture, "capture");
    expect_outline(view.overlay_outline, c.overlay, "overlay");
  }
  // In process type 3 a double click empties both outlines.
  engine().TAVO_OnLButtonDblClk(0, 0, 0);
  EXPECT_EQ(engine().view_snapshot().capture_outline, Outline{});
  EXPECT_EQ(engine().view_snapshot().overlay_outline, Outline{});
}

TEST_F(View, CropPressIsHeldInsideThePicture) {
  open();
  ASSERT_EQ(engine().TAVO_SetProcessType(3), QC::QC_ERR_NONE);
  ASSERT_EQ(engine().TAVO_SetAngle(90), QC::QC_ERR_NONE);
  engine().TAVO_OnLButtonDown(MK_LBUTTON | MK_CONTROL, 20, 300);
  // At 90 degrees the picture starts at (800 - 450) / 2 = 175, so x moves from 20 to 175 while y
  // is already inside.
  EXPECT_EQ(setup.host().cursor().x, 175);
  EXPECT_EQ(setup.host().cursor().y, 300);
}

}  // namespace
}  // namespace camvex::testing
