// The edge-adjustment view through its own events: fitting, drags and their reach, cursors,
// re-entering a cleared part, clamping, restoring, and the corner editor.
#include "imageviews/image_control_ex3.h"

#include <cstring>
#include <vector>

#include "edge_view_fixture.h"
#include "imageviews/page_edges.h"

namespace {

using edge_view_test::EdgeViewTest;

TEST_F(EdgeViewTest, ALargePageIsFittedIntoTheView) {
  // A factor of 0.2 brings 4000 x 2000 to 800 x 400. The size getters report the fitted picture,
  // not the file.
  enter(ImageControlEx3::kEditEdges, write_page("wide.png", 4000, 2000));
  EXPECT_FLOAT_EQ(view->GetDisplayScale(), 0.2f);
  EXPECT_EQ(view->GetImageWidth(), 800);
  EXPECT_EQ(view->GetImageHeight(), 400);
}

TEST_F(EdgeViewTest, AMissingPageLeavesTheViewEmpty) {
  enter(ImageControlEx3::kEditEdges, write_page("page.png", 800, 400));
  // A failed load drops the earlier picture but still records the requested name. Drawing
  // afterwards must cope with having no image.
  view->LoadPage(u"/no/such/page.jpg");
  view->DrawEdges();
  EXPECT_EQ(view->GetImageWidth(), -1);
  EXPECT_EQ(view->GetImageFile(), u"/no/such/page.jpg");
}

// Starts with an upright middle line at x = 400 and a curve of three control points on an 800 x
// 400 page. Pointer positions and image positions use the same numbers here. The points are set
// directly, so RecomputeCurve has to follow to lay the curve through them.
class EdgeDragTest : public EdgeViewTest {
 protected:
  void SetUp() override {
    EdgeViewTest::SetUp();
    enter(ImageControlEx3::kEditEdges, write_page("page.png", 800, 400));
    PageEdgeSet& edges = view->GetEdges();
    edges.MiddleLine[0] = {400, 50};
    edges.MiddleLine[1] = {400, 350};
    edges.LT.CPCnt = 3;
    edges.LT.CtrlPts[0] = {100, 60};
    edges.LT.CtrlPts[1] = {250, 40};
    edges.LT.CtrlPts[2] = {390, 60};
    RecomputeCurve(edges.LT);
  }
};

TEST_F(EdgeDragTest, APressWithinReachOfAnEndpointDragsItFurtherOutTheWholeLine) {
  struct Case {
    JW_Point2f first;
    POINT pressed;
    int index;
  };
  // Index 0 or 1 is an end of the line and 2 is the line as a whole. A distance of 5 still counts.
  // In the second case the first point has moved to 5.1 away, and the press takes the whole line
  // because it lies on its extension.
  const std::vector<Case> cases = {
      {{400, 50}, {400, 45}, 0},     // exactly 5 from the first point
      {{400, 50.1f}, {400, 45}, 2},  // 5.1 away, on the line's extension
      {{400, 50}, {400, 355}, 1},    // 5 from the second point
      {{400, 50}, {404, 200}, 2},    // beside the line
  };
  for (const Case& c : cases) {
    view->GetEdges().MiddleLine[0] = c.first;
    view->SetSelectedPart(kEdgeMiddleLine);
    press(c.pressed);
    EXPECT_EQ(view->GetDragIndex(), c.index) << c.pressed.x << "," << c.pressed.y;
    EXPECT_EQ(view->GetDragPart(), static_cast<int>(kEdgeMiddleLine));
    release(c.pressed);
    // Letting go resets the index, so the next case starts without a drag.
    EXPECT_EQ(view->GetDragIndex(), -1);
  }
  view->SetSelectedPart(kEdgeMiddleLine);
  press(POINT{420, 200});
  EXPECT_EQ(view->GetDragIndex(), -1) << "20 pixels from the line catches nothing";
}

TEST_F(EdgeDragTest, TheHoverCursorShowsOnlyStrictlyWithinReach) {
  view->SetSelectedPart(kEdgeMiddleLine);
  // Hovering needs less than 5 pixels, while a press accepts exactly 5. At (405, 50) the arrow
  // therefore stays, although the press at the end of this test catches the point.
  const std::vector<std::pair<POINT, dui::UiCursor>> cases = {
      {{405, 50}, dui::UiCursor::Arrow},     // exactly 5 from the point and from the line
      {{404, 50}, dui::UiCursor::SizeAll},   // 4 away
      {{400, 200}, dui::UiCursor::SizeAll},  // on the line
      {{600, 200}, dui::UiCursor::Arrow},
  };
  for (const auto& [at, cursor] : cases) {
    move(at);
    EXPECT_EQ(view->GetCursor(), cursor) << at.x << "," << at.y;
  }
  press(POINT{405, 50});
  EXPECT_EQ(view->GetDragIndex(), 0) << "a press at exactly 5 still catches the point";
}

TEST_F(EdgeDragTest, DraggingAControlPointRelaysTheCurveAndStopsAtTheImageEdge) {
  view->SetSelectedPart(kEdgeTopLeft);
  view->DrawEdges();
  // A copy is needed, because GetEdges refers to the live outline that the drag is about to
  // change.
  const EdgeCurve before = view->GetEdges().LT;
  press(POINT{250, 40});
  ASSERT_EQ(view->GetDragIndex(), 1);
  move(POINT{250, 20});
  EXPECT_EQ(view->GetEdges().LT.CtrlPts[1].y, 20);
  EXPECT_NE(std::memcmp(view->GetEdges().LT.CurvePts, before.CurvePts, sizeof before.CurvePts), 0);
  EXPECT_EQ(view->GetModified(), 1);
  // Calls the move directly with a place beyond the page: x = 850 is brought back to 800, the
  // image width.
  view->MoveEdgePoint(kEdgeTopLeft, JW_Point2f{850, 20}, 1);
  EXPECT_EQ(view->GetEdges().LT.CtrlPts[1].x, 800) << "the column count, not one less";
  release(POINT{250, 20});

  view->RestoreDetectedEdges(0);
  EXPECT_EQ(std::memcmp(&view->GetEdges(), &view->GetDetectedEdges(), sizeof(PageEdgeSet)), 0);
  EXPECT_EQ(view->GetModified(), 0);
}

TEST_F(EdgeDragTest, AWholeLineMovesByThePointerAndStaysInside) {
  view->SetSelectedPart(kEdgeMiddleLine);
  // The press lands 2 pixels beside the line and that offset is kept. Moving the pointer by (50,
  // -20) takes x from 400 to 450 and the ends from 50 and 350 to 30 and 330.
  press(POINT{402, 200});
  ASSERT_EQ(view->GetDragIndex(), 2);
  move(POINT{452, 180});
  EXPECT_EQ(view->GetEdges().MiddleLine[0].x, 450);
  EXPECT_EQ(view->GetEdges().MiddleLine[0].y, 30);
  EXPECT_EQ(view->GetEdges().MiddleLine[1].y, 330);
  // Another 80 pixels up would put the first point at 30 - 80 = -50, so it stops at 0.
  move(POINT{452, 100});
  EXPECT_EQ(view->GetEdges().MiddleLine[0].y, 0) << "clamped into the image";
}

TEST_F(EdgeDragTest, AClearedCurveIsEnteredAgainPointByPoint) {
  view->SetSelectedPart(kEdgeTopLeft);
  view->ClearEdge(kEdgeTopLeft);
  EXPECT_EQ(view->GetReentryPart(), static_cast<int>(kEdgeTopLeft));
  // A reference to the live curve, so each check in the loop sees the points entered so far.
  const EdgeCurve& curve = view->GetEdges().LT;
  for (int click = 1; click <= 16; ++click) {
    // Clicks run to the right in steps of 30, from x = 50 to x = 500, and alternate between y =
    // 105 and y = 100.
    press(POINT{20 + 30 * click, 100 + 5 * (click % 2)});
    release(POINT{20 + 30 * click, 100});
    // Clicks beyond the limit add no further point. By the end of the loop the re-entry is over.
    const int expected = std::min(click, ImageControlEx3::kMaxHandEnteredPoints);
    ASSERT_EQ(curve.CPCnt, expected) << "click " << click;
    if (click == 1) {
      EXPECT_EQ(curve.CurveCnt, 0) << "one point lays no curve";
      EXPECT_EQ(view->GetModified(), 0);
    }
    // Two points already lay a curve and count as a modification, but the owner is enabled only
    // from the third.
    if (click == 2) {
      EXPECT_GT(curve.CurveCnt, 1);
      EXPECT_EQ(view->GetModified(), 1);
      EXPECT_EQ(owner.enabled, 0);
    }
    if (click == 3) {
      EXPECT_EQ(owner.enabled, 1) << "three points make the curve usable";
    }
  }
  EXPECT_EQ(view->GetReentryPart(), 0);
}

TEST_F(EdgeDragTest, AClearedLineTakesTwoClicks) {
  view->SetSelectedPart(kEdgeLeftLine);
  view->ClearEdge(kEdgeLeftLine);
  press(POINT{30, 40});
  // After the first click the part is still being entered. The second sets the other end, finishes
  // the line and enables the owner at once, unlike a curve, which needs three points.
  EXPECT_EQ(view->GetReentryPart(), static_cast<int>(kEdgeLeftLine));
  press(POINT{35, 380});
  EXPECT_EQ(view->GetReentryPart(), 0);
  EXPECT_EQ(view->GetEdges().LeftLine[1].y, 380);
  EXPECT_EQ(owner.enabled, 1);
  view->ClearEdge(6);
  EXPECT_EQ(view->GetReentryPart(), 0) << "no part of that bit";
}

TEST_F(EdgeDragTest, TheSelectedCurveIsDrawnWithItsHandles) {
  view->SetSelectedPart(kEdgeTopLeft);
  view->DrawEdges();
  const cv::Mat& working = view->GetWorkingImage();
  // The circle of the middle control point: its rim lies 5 pixels out, its centre stays paper.
  EXPECT_NE(working.at<cv::Vec3b>(40, 255), cv::Vec3b(230, 230, 230));
  EXPECT_EQ(working.at<cv::Vec3b>(300, 600), cv::Vec3b(230, 230, 230));
  // (400, 200) lies on the middle line, which is drawn although another part is selected. Channel
  // 2 is red and channel 0 is blue.
  const cv::Vec3b line = working.at<cv::Vec3b>(200, 400);
  EXPECT_GT(line[2], line[0]) << "the orange outline";
}

// Works on a rectangle given as four corners from the top left clockwise: (10, 10), (110, 10),
// (110, 60) and (10, 60). Handles 0 to 3 are these corners, and handles 4 to 7 are the middles of
// the sides, beginning with the top.
class CornerTest : public EdgeViewTest {
 protected:
  void SetUp() override {
    EdgeViewTest::SetUp();
    enter(ImageControlEx3::kEditCorners, write_page("sheet.png", 800, 600));
    view->SetCorners(10, 10, 110, 10, 110, 60, 10, 60);
    view->DrawCorners();
  }
  JW_Point2f handle(int i) const { return view->GetHandles()[i]; }
  // Hover, press, and two steps: a step moves to the previous event's place.
  void drag(POINT from, POINT to) {
    move(from);
    press(from);
    // The first of the two moves still applies the place of the press and shifts nothing. The
    // second brings the handle to its target.
    move(to);
    move(to);
    release(to);
  }
};

TEST_F(CornerTest, MidpointsFollowTheCorners) {
  // Listed as top, right, bottom, left. The top one is at x = (10 + 110) / 2 = 60 and the right
  // one at y = (10 + 60) / 2 = 35.
  const std::vector<JW_Point2f> expected = {{60, 10}, {110, 35}, {60, 60}, {10, 35}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(handle(4 + i).x, expected[i].x) << i;
    EXPECT_EQ(handle(4 + i).y, expected[i].y) << i;
  }
}

TEST_F(CornerTest, ASideMovesBothItsCornersAlongTheNeighbouringSides) {
  // Pulling the top middle down by 5 takes corners 0 and 1 to y = 15. Their x values stay, because
  // both neighbouring sides are vertical.
  drag(POINT{60, 10}, POINT{60, 15});
  EXPECT_EQ(handle(0).y, 15);
  EXPECT_EQ(handle(1).y, 15);
  EXPECT_EQ(handle(0).x, 10);
  EXPECT_EQ(handle(1).x, 110);
  EXPECT_EQ(handle(4).y, 15);
  EXPECT_EQ(view->GetModified(), 1);
}

TEST_F(CornerTest, ASlopedNeighbourCarriesTheCornerSideways) {
  // The right side now runs from (110, 10) to (130, 60). At y = 35, half of its height, x is 110 +
  // 20 / 2 = 120.
  view->SetCorners(10, 10, 110, 10, 130, 60, 10, 60);
  view->DrawCorners();
  drag(POINT{60, 10}, POINT{60, 35});
  EXPECT_EQ(handle(0).y, 35);
  EXPECT_EQ(handle(0).x, 10) << "the left side is vertical";
  EXPECT_EQ(handle(1).x, 120) << "half-way down the right side";
}

TEST_F(CornerTest, ACornerDraggedPastItsNeighbourTakesItsPlace) {
  // Corner 0 passes corner 1 at x = 110 and the two are renumbered: the dragged one becomes 1, and
  // the one left behind becomes 0.
  drag(POINT{10, 10}, POINT{150, 10});
  EXPECT_EQ(handle(1).x, 150);
  EXPECT_EQ(handle(0).x, 110);
  EXPECT_EQ(view->GetHandleState(), 2) << "released over corner 1";

  move(POINT{150, 10});
  press(POINT{150, 10});
  // A hovered handle has the state 1 + its number, and a dragged one 11 + its number. Corner 1
  // therefore gives 2 before the press and 12 after it. State 0 means no handle.
  EXPECT_EQ(view->GetHandleState(), 12);
}

TEST_F(CornerTest, ACornerStaysInsideTheImage) {
  const int width = view->GetImageWidth();
  // A place past the width lands on width - 1, the width itself is kept, and -5 lands on 1.
  const std::vector<std::pair<int, float>> cases = {
      {width + 10, static_cast<float>(width - 1)}, {width, static_cast<float>(width)}, {-5, 1.0f}};
  for (const auto& [x, landed] : cases) {
    view->SetCorners(10, 10, 110, 10, 110, 60, 10, 60);
    view->DragCornerHandle(ImageControlEx3::kHandleDrag + 2, x, 60);
    // The number is read back from the state because the drag can renumber the corners: at x = -5
    // corner 2 passes corner 3, which stands at x = 10.
    EXPECT_EQ(handle(view->GetHandleState() - ImageControlEx3::kHandleDrag).x, landed) << x;
  }
}

TEST_F(CornerTest, OnlyAHandleWithinEightPixelsIsCaught) {
  // Measured from corner 0 at (10, 10): x = 18 is 8 away and still caught, while x = 19 is 9 away
  // and not.
  for (const auto& [at, state] : {std::pair{POINT{18, 10}, 11}, std::pair{POINT{19, 10}, 0}}) {
    // Moves well away first, so that no hover state is left over from the previous round.
    move(POINT{300, 300});
    move(at);
    press(at);
    EXPECT_EQ(view->GetHandleState(), state) << at.x;
    release(at);
  }
}

TEST_F(CornerTest, ASideWithoutExtentAcrossTheMoveStaysPut) {
  // The top side runs across; its left neighbour lies flat, so the slide has no slope.
  view->SetCorners(10, 10, 110, 10, 110, 60, 40, 10);
  // Handle 4 is the middle of the top side, asked to go down by 10. The right side could let
  // corner 1 slide, but the flat left side holds both corners at y = 10.
  view->DragCornerHandle(ImageControlEx3::kHandleDrag + 4, 60, 20);
  EXPECT_EQ(handle(0).y, 10);
  EXPECT_EQ(handle(1).y, 10);
}

}  // namespace
