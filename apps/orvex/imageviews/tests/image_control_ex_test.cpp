// The main view's geometry through its own events: painting rectangles, zoom, panning, frame
// parts and their limits, drawing a frame.
#include "imageviews/image_control_ex.h"

#include <fstream>

#include "image_control_ex_fixture.h"
#include "imageviews/multiple_rect_control.h"


namespace {

using view_test::same;
using view_test::ViewTest;

TEST_F(ViewTest, AViewAsLargeAsThePanelPaintsEdgeToEdgeASmallerOneInsideTheShadow) {
  view->SetPos(RECT{0, 0, 800, 600});
  QImage canvas = paint();
  EXPECT_TRUE(same(view->GetImageRect(), RECT{0, 0, 800, 600}));
  EXPECT_EQ(canvas.pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(canvas.pixel(799, 599), qRgb(255, 0, 0));

  view->SetPos(RECT{100, 100, 500, 400});
  canvas = paint();
  const RECT image = view->GetImageRect();
  EXPECT_EQ(image.right - image.left, 387);
  EXPECT_EQ(image.bottom - image.top, 290);
  EXPECT_GT(image.left, 100);
  EXPECT_EQ(canvas.pixel(image.left, image.top), qRgb(0, 0, 255));
  const QRgb ring = canvas.pixel(image.left - 1, (image.top + image.bottom) / 2);
  EXPECT_EQ(qRed(ring), qGreen(ring));
  EXPECT_GE(qRed(ring), 224);
  EXPECT_LE(qRed(ring), 240);
}

TEST_F(ViewTest, NothingButTheBackgroundWithoutFile) {
  view->SetImageFile(u"");
  view->SetPos(RECT{0, 0, 800, 600});
  const QImage canvas = paint();
  EXPECT_EQ(canvas.pixel(400, 300), qRgb(255, 255, 255));
  EXPECT_EQ(view->GetImageWidth(), -1);
  EXPECT_FALSE(view->ZoomAt(1.1f, 400, 300));
}

TEST_F(ViewTest, AFileThatIsNoPictureLoadsNothing) {
  const auto bad = folder / "bad.jpg";
  std::ofstream(bad) << "not a picture";
  EXPECT_EQ(view->SetImageFile(win::utf8_to_utf16(bad.string())), 0);
  EXPECT_EQ(view->GetWorkingImage(), nullptr);
  EXPECT_EQ(view->SetImageFile(u"/no/such/file.jpg"), 0);
}

TEST_F(ViewTest, ZoomKeepsThePointUnderTheCursorAndRefusesOutsideOrPastTheBounds) {
  struct Case {
    float factor;
    POINT at;
    bool taken;
    RECT expected;
  };
  const Case cases[] = {
      {1.1f, {300, 250}, true, {80, 85, 520, 415}},       // the centre stays the centre
      {0.9f, {100, 100}, true, {100, 100, 460, 370}},     // the top-left corner stays put
      {1.1f, {50, 50}, false, {100, 100, 500, 400}},      // outside the view
      {0.02f, {300, 250}, false, {100, 100, 500, 400}},   // 8 x 6: too small
      {100.0f, {300, 250}, false, {100, 100, 500, 400}},  // 40,000 wide: past X11's coordinates
      {74.0f, {300, 250}, true, {-14500, -10850, 15100, 11350}},
  };
  for (const Case& c : cases) {
    view->SetPos(RECT{100, 100, 500, 400});
    EXPECT_EQ(view->ZoomAt(c.factor, c.at.x, c.at.y), c.taken) << c.factor;
    const RECT r = view->GetPos();
    EXPECT_TRUE(same(r, c.expected)) << c.factor << ": " << r.left << ", " << r.top << ", " << r.right << ", "
                                     << r.bottom;
  }
}

TEST_F(ViewTest, AZoomedFrameKeepsItsPlaceOnThePage) {
  view->SetPos(RECT{100, 100, 500, 400});
  paint();
  view->SetMode(ImageControlEx::kModeFrameSelect);
  drag(POINT{150, 150}, POINT{250, 200});
  const cv::Rect before = view->GetSelectionInImage();
  ASSERT_GT(before.width, 0);
  view->ZoomAt(1.5f, 300, 250);
  paint();
  const cv::Rect after = view->GetSelectionInImage();
  EXPECT_NEAR(after.x, before.x, 1);
  EXPECT_NEAR(after.y, before.y, 1);
  EXPECT_NEAR(after.width, before.width, 1);
  EXPECT_NEAR(after.height, before.height, 1);
}

TEST_F(ViewTest, PanningFollowsThePointerAndStopsNearThePanelEdge) {
  view->SetPos(RECT{100, 100, 500, 400});
  paint();
  send(dui::UIEVENT_BUTTONDOWN, POINT{300, 250});
  send(dui::UIEVENT_MOUSEMOVE, POINT{320, 260});
  EXPECT_TRUE(same(view->GetPos(), RECT{120, 110, 520, 410}));
  send(dui::UIEVENT_MOUSEMOVE, POINT{124, 260});  // 124 from the panel's left edge
  EXPECT_TRUE(same(view->GetPos(), RECT{-76, 110, 324, 410}));
  send(dui::UIEVENT_MOUSEMOVE, POINT{300, 575});  // 25 from the bottom: no step
  EXPECT_TRUE(same(view->GetPos(), RECT{-76, 110, 324, 410}));
  send(dui::UIEVENT_MOUSEMOVE, POINT{300, 574}, 0);  // the button was released elsewhere
  EXPECT_FALSE(view->IsDragging());
  EXPECT_TRUE(same(view->GetPos(), RECT{-76, 110, 324, 410}));
}

TEST_F(ViewTest, FramePartsByDistanceFromCornersAndEdges) {
  band->SetPos(RECT{200, 200, 400, 350});
  struct Case {
    POINT at;
    int part;
  };
  const Case cases[] = {
      {{190, 190}, kBandHitTopLeft},    {{189, 190}, kBandHitNone},     {{210, 210}, kBandHitTopLeft},
      {{211, 211}, kBandHitInside},     {{410, 190}, kBandHitTopRight}, {{410, 360}, kBandHitBottomRight},
      {{190, 360}, kBandHitBottomLeft}, {{195, 300}, kBandHitLeft},     {{405, 300}, kBandHitRight},
      {{300, 211}, kBandHitInside},     {{300, 210}, kBandHitTop},      {{300, 359}, kBandHitBottom},
      {{300, 361}, kBandHitNone},       {{211, 189}, kBandHitNone},
  };
  for (const Case& c : cases) EXPECT_EQ(view->HitTestFrame(c.at.x, c.at.y), c.part) << c.at.x << ", " << c.at.y;
}

TEST_F(ViewTest, TrackedPartsStayOnePixelInsideThePicture) {
  view->SetPos(RECT{0, 0, 800, 600});
  paint();
  band->SetPos(RECT{200, 200, 400, 350});
  struct Case {
    int part;
    POINT to;
    RECT expected;
  };
  const Case cases[] = {
      {kBandHitTop, {300, -40}, {200, 1, 400, 350}},        {kBandHitBottom, {300, 900}, {200, 200, 400, 599}},
      {kBandHitLeft, {-5, 300}, {1, 200, 400, 350}},        {kBandHitRight, {700, 300}, {200, 200, 700, 350}},
      {kBandHitTopLeft, {50, 60}, {50, 60, 400, 350}},      {kBandHitBottomRight, {900, 900}, {200, 200, 799, 599}},
      {kBandHitBottomLeft, {10, 500}, {10, 200, 400, 500}}, {kBandHitTopRight, {500, 0}, {200, 1, 500, 350}},
      {kBandHitInside, {300, 300}, {0, 0, 0, 0}},           {kBandHitNone, {300, 300}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const RECT r = view->TrackFramePart(c.to.x, c.to.y, c.part);
    EXPECT_TRUE(same(r, c.expected)) << c.part << ": " << r.left << ", " << r.top << ", " << r.right << ", "
                                     << r.bottom;
  }
}

TEST_F(ViewTest, AFrameDraggedPastThePictureIsClippedToIt) {
  view->SetPos(RECT{100, 100, 500, 400});
  paint();
  const RECT image = view->GetImageRect();
  view->SetMode(ImageControlEx::kModeCut);
  drag(POINT{300, 250}, POINT{498, 102});  // in the view's shadow margin, past the picture
  EXPECT_TRUE(band->IsOwnVisible());
  const RECT framed = band->GetPos();
  EXPECT_TRUE(same(framed, RECT{300, image.top, image.right, 250}))
      << framed.left << ", " << framed.top << ", " << framed.right << ", " << framed.bottom << " in " << image.left
      << ", " << image.top << ", " << image.right << ", " << image.bottom;
  // A click without a drag in the cut mode frames the whole picture.
  drag(POINT{150, 350}, POINT{150, 350});
  EXPECT_TRUE(same(band->GetPos(), image));
}

TEST_F(ViewTest, TheMultipleRectangleChildFollowsTheViewAndIsActiveOnlyInItsMode) {
  auto* rects = new CMultipleRectControl;
  rects->SetName(QStringLiteral("MultipleRectControl"));
  view->Add(rects);
  view->SetPos(RECT{100, 100, 500, 400});
  EXPECT_TRUE(same(rects->GetPos(), RECT{100, 100, 500, 400}));
  view->SetMode(ImageControlEx::kModeRectangles);
  dui::TEventUI event;
  event.pSender = rects;
  for (const auto& [type, point] :
       {std::pair{dui::UIEVENT_BUTTONDOWN, POINT{150, 150}}, std::pair{dui::UIEVENT_MOUSEMOVE, POINT{200, 200}},
        std::pair{dui::UIEVENT_BUTTONUP, POINT{250, 250}}}) {
    event.Type = type;
    event.ptMouse = point;
    rects->DoEvent(event);
  }
  EXPECT_EQ(rects->GetRectCount(), 1);
  EXPECT_TRUE(same(view->GetPos(), RECT{100, 100, 500, 400})) << "the view does not pan in this mode";
}

}  // namespace
