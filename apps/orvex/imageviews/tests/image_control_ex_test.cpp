// The main view's geometry through its own events: painting rectangles, zoom, panning, frame
// parts and their limits, drawing a frame.
#include "imageviews/image_control_ex.h"

#include <pixfunc/pixfunc.h>

#include <cerrno>
#include <fstream>
#include <map>

#include "image_control_ex_fixture.h"
#include "batch_processing.h"
#include "imageviews/image_save_dialog.h"
#include "imageviews/multiple_rect_control.h"
#include "page_list.h"


namespace {

using view_test::same;
using view_test::ViewTest;
namespace fs = std::filesystem;

// Places a view in an 800 x 600 panel, gives it positions, zooms and pointer events, and checks
// the rectangles, painted pixels and child controls that follow. Painting is part of the path: the
// picture's rectangle, the frame's place on the page, the size label and the corner buttons are
// checked after a paint, so tests set a position, paint, act and often paint again. Later tests
// cover the drawing tools, reloading and Save as. The page list and the save dialog are shared by
// the whole program, so the tests that set them put them back.
TEST_F(ViewTest, AViewAsLargeAsThePanelPaintsEdgeToEdgeASmallerOneInsideTheShadow) {
  view->SetPos(RECT{0, 0, 800, 600});
  QImage canvas = paint();
  EXPECT_TRUE(same(view->GetImageRect(), RECT{0, 0, 800, 600}));
  EXPECT_EQ(canvas.pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(canvas.pixel(799, 599), qRgb(255, 0, 0));

  view->SetPos(RECT{100, 100, 500, 400});
  canvas = paint();
  const RECT image = view->GetImageRect();
  // The shadow margin takes 13 pixels of the width and 10 of the height, which keeps the page's
  // 4:3 shape: 387 * 3 / 4 is about 290.
  EXPECT_EQ(image.right - image.left, 387);
  EXPECT_EQ(image.bottom - image.top, 290);
  EXPECT_GT(image.left, 100);
  EXPECT_EQ(canvas.pixel(image.left, image.top), qRgb(0, 0, 255));
  // The pixel just left of the picture, halfway down, belongs to the shadow and must be a light
  // grey rather than page colour.
  const QRgb ring = canvas.pixel(image.left - 1, (image.top + image.bottom) / 2);
  EXPECT_EQ(qRed(ring), qGreen(ring));
  EXPECT_GE(qRed(ring), 224);
  EXPECT_LE(qRed(ring), 240);
}

TEST_F(ViewTest, WithoutOwnerTheParentIsTheViewport) {
  // Built without an owner, so the size to compare with comes from panel_control, which the
  // fixture made 800 x 600. One pixel less in height is enough to bring the margin back.
  auto* lone = new ImageControlEx;
  lone->SetFloat(true);
  panel_control.Add(lone);
  lone->SetImageFile(win::utf8_to_utf16(file.string()));
  QImage canvas(800, 600, QImage::Format_RGB32);
  for (const auto& [pos, edge_to_edge] : {std::pair{RECT{0, 0, 800, 600}, true}, {RECT{0, 0, 800, 599}, false}}) {
    lone->SetPos(pos);
    // Made anew in each pass, because the painter must end before another one may start on the
    // same canvas.
    QPainter painter(&canvas);
    lone->PaintBkImage(painter);
    EXPECT_EQ(same(lone->GetImageRect(), pos), edge_to_edge);
  }
}

TEST_F(ViewTest, HoverArmsAndEmptiesTheLabelInTheFrameModes) {
  auto* label = new dui::CLabelUI;
  view->Add(label);
  view->SetSizeLabel(label);
  view->SetMode(ImageControlEx::kModeCut);
  // Old text is put in first, so an empty label can only be the work of the events below.
  label->SetText(QStringLiteral("40 x 30"));
  send(dui::UIEVENT_MOUSELEAVE, POINT{});
  send(dui::UIEVENT_MOUSEHOVER, POINT{100, 100});
  EXPECT_TRUE(label->GetText().isEmpty());
}

TEST_F(ViewTest, NothingButTheBackgroundWithoutFile) {
  view->SetImageFile(u"");
  view->SetPos(RECT{0, 0, 800, 600});
  const QImage canvas = paint();
  // paint() fills the canvas with white beforehand, so a white centre means that no page pixel was
  // drawn over it.
  EXPECT_EQ(canvas.pixel(400, 300), qRgb(255, 255, 255));
  // Without a picture the width is -1, not 0, and a zoom is refused.
  EXPECT_EQ(view->GetImageWidth(), -1);
  EXPECT_FALSE(view->ZoomAt(1.1f, 400, 300));
}

TEST_F(ViewTest, AFileThatIsNoPictureLoadsNothing) {
  const auto bad = folder / "bad.jpg";
  std::ofstream(bad) << "not a picture";
  // A load that works returns the channel count, 3 for the fixture's page. A failed one returns 0
  // and also drops the page shown before, as the null working image proves.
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
  // The distances from the cursor to the view's sides are multiplied by the factor. For 1.1 at
  // (300, 250) the left side goes from 200 to 220 pixels away, so to 80, and the top from 150 to
  // 165, so to 85. The last case makes the view 29,600 wide, which is still taken.
  const Case cases[] = {
      {1.1f, {300, 250}, true, {80, 85, 520, 415}},       // the centre stays the centre
      {0.9f, {100, 100}, true, {100, 100, 460, 370}},     // the top-left corner stays put
      {1.1f, {50, 50}, false, {100, 100, 500, 400}},      // outside the view
      {0.02f, {300, 250}, false, {100, 100, 500, 400}},   // 8 x 6: too small
      {100.0f, {300, 250}, false, {100, 100, 500, 400}},  // 40,000 wide: past X11's coordinates
      {74.0f, {300, 250}, true, {-14500, -10850, 15100, 11350}},
  };
  for (const Case& c : cases) {
    // Each case starts from the same place, since a zoom that is taken moves the view.
    view->SetPos(RECT{100, 100, 500, 400});
    EXPECT_EQ(view->ZoomAt(c.factor, c.at.x, c.at.y), c.taken) << c.factor;
    // A refused zoom must leave the position untouched, so the rectangle is checked in both
    // outcomes.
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
  // Two empty frames would also agree below, so the frame must have a width first.
  ASSERT_GT(before.width, 0);
  view->ZoomAt(1.5f, 300, 250);
  paint();
  const cv::Rect after = view->GetSelectionInImage();
  // View positions are whole pixels, so converting to the page and back may be off by one.
  EXPECT_NEAR(after.x, before.x, 1);
  EXPECT_NEAR(after.y, before.y, 1);
  EXPECT_NEAR(after.width, before.width, 1);
  EXPECT_NEAR(after.height, before.height, 1);

  // Moved by the user, the frame is taken again relative to the page at the next paint.
  band->SetPos(RECT{200, 200, 260, 240});
  // Setting the band's position directly goes past the view's own tracking, so the view is told.
  // The paint must come before the next zoom, which would otherwise start from the frame's former
  // place on the page.
  view->MarkSelectionChanged();
  paint();
  const cv::Rect moved = view->GetSelectionInImage();
  view->ZoomAt(0.8f, 300, 250);
  paint();
  const cv::Rect zoomed = view->GetSelectionInImage();
  EXPECT_NEAR(zoomed.x, moved.x, 1);
  EXPECT_NEAR(zoomed.y, moved.y, 1);
  EXPECT_NEAR(zoomed.width, moved.width, 1);
}

TEST_F(ViewTest, PanningFollowsThePointerAndStopsNearThePanelEdge) {
  view->SetPos(RECT{100, 100, 500, 400});
  paint();
  send(dui::UIEVENT_BUTTONDOWN, POINT{300, 250});
  send(dui::UIEVENT_MOUSEMOVE, POINT{320, 260});
  EXPECT_TRUE(same(view->GetPos(), RECT{120, 110, 520, 410}));
  send(dui::UIEVENT_MOUSEMOVE, POINT{124, 260});  // 124 from the panel's left edge
  // Steps count from the pointer's last position, not from the press: 124 - 320 is -196, which
  // takes the left side from 120 to -76.
  EXPECT_TRUE(same(view->GetPos(), RECT{-76, 110, 324, 410}));
  send(dui::UIEVENT_MOUSEMOVE, POINT{300, 575});  // 25 from the bottom: no step
  EXPECT_TRUE(same(view->GetPos(), RECT{-76, 110, 324, 410}));
  // A move with key state 0 ends the drag without a step, which covers a release that the view was
  // not told of.
  send(dui::UIEVENT_MOUSEMOVE, POINT{300, 574}, 0);  // the button was released elsewhere
  EXPECT_FALSE(view->IsDragging());
  EXPECT_TRUE(same(view->GetPos(), RECT{-76, 110, 324, 410}));
}

TEST_F(ViewTest, FramePartsByDistanceFromCornersAndEdges) {
  // The fixture left the band hidden; the hit test goes by its position alone.
  band->SetPos(RECT{200, 200, 400, 350});
  struct Case {
    POINT at;
    int part;
  };
  // A part reaches 10 pixels to either side of its corner or edge: 190 still hits the corner at
  // 200 and 189 misses it. Corners win over edges and over the inside, so (210, 210) is the
  // top-left corner although it lies within the frame.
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
  // The picture spans 0 to 800 by 0 to 600, so sides are held between 1 and 799 or 599: a bottom
  // pulled to 900 stops at 599. A corner moves two sides and an edge one. Inside and none give an
  // empty rectangle, as no side is being tracked.
  const Case cases[] = {
      {kBandHitTop, {300, -40}, {200, 1, 400, 350}},        {kBandHitBottom, {300, 900}, {200, 200, 400, 599}},
      {kBandHitLeft, {-5, 300}, {1, 200, 400, 350}},        {kBandHitRight, {700, 300}, {200, 200, 700, 350}},
      {kBandHitTopLeft, {50, 60}, {50, 60, 400, 350}},      {kBandHitBottomRight, {900, 900}, {200, 200, 799, 599}},
      {kBandHitBottomLeft, {10, 500}, {10, 200, 400, 500}}, {kBandHitTopRight, {500, 0}, {200, 1, 500, 350}},
      {kBandHitInside, {300, 300}, {0, 0, 0, 0}},           {kBandHitNone, {300, 300}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The new rectangle is only returned. The band stays where it was, so every case starts from
    // the same frame.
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
  // The drag runs up and to the right, so its start gives the frame's left and bottom sides, and
  // its end is pulled back to the picture's top and right.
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
  // The child has no position of its own in this test; it takes the view's rectangle when the view
  // is placed.
  EXPECT_TRUE(same(rects->GetPos(), RECT{100, 100, 500, 400}));
  view->SetMode(ImageControlEx::kModeRectangles);
  // The events go straight to the child, so its own handling of press, move and release is what
  // makes the one rectangle.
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

// Lengths of the runs of the frame's accent colour and of the gaps between them along a row.
std::map<int, int> accent_runs(const QImage& canvas, int y, int from, int to, std::map<int, int>* gaps) {
  std::map<int, int> runs;
  int length = 0;
  bool in_accent = false;
  for (int x = from; x < to; ++x) {
    const QRgb pixel = canvas.pixel(x, y);
    // Ranges instead of one exact colour, so slightly blended dash pixels still count.
    const bool accent = qRed(pixel) > 230 && qGreen(pixel) > 140 && qGreen(pixel) < 190 && qBlue(pixel) < 40;
    // At a change of colour the length just finished is counted for the old state, so in_accent
    // may only be updated afterwards. The length test skips the change at the very first pixel,
    // where nothing has been counted yet.
    if (accent != in_accent && length > 0) ++(in_accent ? runs : *gaps)[length], length = 0;
    in_accent = accent;
    ++length;
  }
  // The run still open at the end is not counted, but one cut off at the start is, so callers
  // should look at the most frequent length.
  return runs;
}

TEST_F(ViewTest, TheFramesLabelCornerButtonsAndDashesFollowItsSize) {
  auto* label = new dui::CLabelUI;
  label->SetFloat(true);
  view->Add(label);
  auto* bar = new dui::CHorizontalLayoutUI;
  bar->SetFloat(true);
  view->Add(bar);
  view->SetSizeLabel(label);
  view->SetClipButtons(nullptr, nullptr, bar);
  // GetCornerLayout() gives null until the buttons are created, and again once they are removed.
  view->CreateCornerButtons();
  view->SetPos(RECT{0, 0, 800, 600});
  band->SetVisible(true);
  struct Case {
    RECT frame;
    QString text;
    bool bar_shown;
    bool corners_shown;
  };
  // A frame 4 wide gets neither text nor bar, 33 gets both, and 34 is the first width here with
  // corner buttons. The text gives view pixels: 33 x 100, although the page is painted at twice
  // its size.
  const Case cases[] = {
      {{100, 100, 104, 200}, QString(), false, false},
      {{100, 100, 133, 200}, QStringLiteral("33 x 100"), true, false},
      {{100, 100, 134, 200}, QStringLiteral("34 x 100"), true, true},
  };
  for (const Case& c : cases) {
    // Shown before each paint, so a hidden bar is the result of this case's frame.
    bar->SetVisible(true);
    band->SetPos(c.frame);
    paint();
    EXPECT_EQ(label->GetText(), c.text);
    EXPECT_EQ(bar->IsOwnVisible(), c.bar_shown) << c.text.toStdString();
    EXPECT_EQ(view->GetCornerLayout()->IsOwnVisible(), c.corners_shown) << c.text.toStdString();
  }
  EXPECT_TRUE(same(label->GetPos(), RECT{102, 170, 202, 195})) << "inside the frame's lower-left corner";
  // The buttons' layout reaches past the frame (100, 100)-(134, 200) by 5 on the left, 4 at the
  // top and 6 on the right and bottom.
  EXPECT_TRUE(same(view->GetCornerLayout()->GetPos(), RECT{95, 96, 140, 206}));

  // Dashes along the top edge: 8 on and 4 off, or 5 and 3 on a frame under 34 pixels.
  struct Dashes {
    RECT frame;
    int on, off;
  };
  // The second frame is 400 wide but only 30 high, so the shorter side is enough to bring the
  // smaller dashes.
  for (const Dashes& d : {Dashes{{100, 100, 500, 300}, 8, 4}, Dashes{{100, 100, 500, 130}, 5, 3}}) {
    band->SetPos(d.frame);
    const QImage canvas = paint();
    std::map<int, int> gaps;
    // The line lies one pixel above the frame's top. Columns 150 to 450 keep clear of the corners,
    // and the most frequent lengths below leave out dashes cut off at either end.
    const std::map<int, int> runs = accent_runs(canvas, d.frame.top - 1, 150, 450, &gaps);
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(std::max_element(runs.begin(), runs.end(), [](auto a, auto b) { return a.second < b.second; })->first,
              d.on);
    EXPECT_EQ(std::max_element(gaps.begin(), gaps.end(), [](auto a, auto b) { return a.second < b.second; })->first,
              d.off);
  }
  view->RemoveCornerButtons();
  EXPECT_EQ(view->GetCornerLayout(), nullptr);
}

TEST_F(ViewTest, TheBrushMarksThePageInsteadOfPanningAndKeepsItsStroke) {
  view->SetPos(RECT{0, 0, 800, 600});
  paint();
  view->SetCurveMode(true);
  EXPECT_EQ(view->GetMode(), ImageControlEx::kModeBrush);
  EXPECT_EQ(temp_files(), 1u) << "a copy of the shown page";
  view->SetBrushSize(10);
  // Marks show over the page while the button is held and go with the next repaint after it.
  send(dui::UIEVENT_BUTTONDOWN, POINT{200, 200});
  send(dui::UIEVENT_MOUSEMOVE, POINT{300, 250});
  // The page is blue here and the pixel lies next to the stroke, so another colour must be the
  // brush's mark.
  EXPECT_NE(paint().pixel(300, 245), qRgb(0, 0, 255));
  send(dui::UIEVENT_MOUSEMOVE, POINT{400, 300});
  send(dui::UIEVENT_BUTTONUP, POINT{400, 300}, 0);
  EXPECT_EQ(paint().pixel(300, 245), qRgb(0, 0, 255));
  EXPECT_TRUE(same(view->GetPos(), RECT{0, 0, 800, 600}));
  // The release adds no point.
  EXPECT_EQ(view->GetBrushStroke().size(), 3u) << "the press and the two steps";
  view->SetCurveMode(false);
  // With the brush off, the same kind of drag pans the view again, by 100 and 50.
  drag(POINT{200, 200}, POINT{300, 250});
  EXPECT_TRUE(same(view->GetPos(), RECT{100, 50, 900, 650}));
  view->DeleteTempFile();
  EXPECT_EQ(temp_files(), 0u);
}

TEST_F(ViewTest, TheEraseToolDrawsAStroke) {
  view->SetPos(RECT{0, 0, 800, 600});
  paint();
  view->SetMode(ImageControlEx::kModeFill);
  view->SetDrawTool(2);
  drag(POINT{200, 200}, POINT{400, 300});
  const auto* pen = dynamic_cast<const CDrawPen*>(view->GetDrawObject());
  ASSERT_NE(pen, nullptr);
  // The press, two moves and the release each give a point, unlike the brush, which leaves out the
  // release.
  EXPECT_EQ(pen->GetPoints().size(), 4u);
  view->SetDrawTool(12);
  // Another tool puts a new object in place of the pen, so the pen is read before this drag.
  drag(POINT{200, 200}, POINT{400, 300});
  EXPECT_NE(dynamic_cast<const CDrawShape*>(view->GetDrawObject()), nullptr);
}

TEST_F(ViewTest, NothingButTheBackgroundWhileABatchRuns) {
  view->SetPos(RECT{0, 0, 800, 600});
  BatchProcessingScope batch;
  // With the page painted, this pixel would be red.
  EXPECT_EQ(paint().pixel(400, 300), qRgb(255, 255, 255));
}

TEST_F(ViewTest, ReloadingTheShownFileUpdatesThePagesSize) {
  ImageUnitCells page;
  page.filePath = win::utf8_to_utf16(file.string());
  g_vecImageUnits.append(page);
  g_nCurrentPage = 0;
  ASSERT_TRUE(cv::imwrite(file.string(), cv::Mat(120, 160, CV_8UC3, cv::Scalar(0))));
  // Only the page's record takes the new size here; the picture on screen changes with
  // ReloadImage() below.
  view->ReloadShowImage();
  // The record is copied out and the shared list cleared before the checks, so a failing one
  // leaves nothing behind for other tests.
  const auto record = g_vecImageUnits.copy(0);
  g_vecImageUnits.clear();
  g_nCurrentPage = -1;
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->width, 160);
  EXPECT_EQ(record->height, 120);
  EXPECT_EQ(view->GetImageWidth(), 400) << "the working image stays until reloaded";
  view->ReloadImage();
  EXPECT_EQ(view->GetImageWidth(), 160);
}

// Save as writes the chosen file in the kind its name says; a file it cannot write is told with
// the reason, a cancel writes nothing and tells nothing.
TEST_F(ViewTest, SaveAsWritesWhereTheDialogSaysOrSaysWhyNot) {
  // An empty path is the cancel, which counts as success. GIF is refused although the dialog's
  // filter offers it, and a name without an extension gives no kind to write.
  const struct {
    fs::path chosen;
    long result;
    FileProblem problem;
  } cases[] = {
      {folder / "chosen.png", 1, FileProblem::kNone},
      {folder / "chosen.tif", 1, FileProblem::kNone},
      {folder / "chosen.gif", 0, FileProblem::kNotImageType},
      {folder / "chosen", 0, FileProblem::kNotImageType},
      {folder / "no such folder" / "chosen.png", 0, FileProblem::kFolderMissing},
      {fs::path(), 1, FileProblem::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen.string());
    std::u16string filter;
    // Holds filter and c by reference, so it must not be called after the pass that installed it.
    InstallImageSaveDialog([&](const std::u16string& offered) {
      filter = offered;
      return c.chosen.u16string();
    });
    // Cleared so that a reason found afterwards comes from this save, and read right after it,
    // before other calls can change it.
    errno = 0;
    EXPECT_EQ(view->SaveAs(), c.result);
    const int error = errno;
    EXPECT_EQ(filter,
              u"BMP(*.bmp)|*.bmp|JPEG(*.jpg)|*.jpg|PNG(*.png)|*.png|GIF(*.gif)|*.gif|(*.tif)|*.tif|(*.*)|*.*||");
    EXPECT_EQ(LastImageSaveChoice(), c.chosen.u16string());
    if (c.result == 1 && !c.chosen.empty()) {
      // The file has the page's own size, whatever size the view has.
      EXPECT_EQ(cv::imread(c.chosen.string()).size(), cv::Size(400, 300));
    } else {
      EXPECT_FALSE(fs::exists(c.chosen));
    }
    if (c.result == 0) {
      // The reason is worked out from the chosen path together with the error kept from the save.
      EXPECT_EQ(ImageSaveProblem(c.chosen.u16string(), error), c.problem);
    }
  }
  SetSaveImgDialog(nullptr);
}

}  // namespace
