// The shared controls in a demonstration window: options and buttons, the two-thumb slider,
// the rubber band and the pro-cut layout, driven with QTest and synthetic events.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <memory>

#include <dui/paint_manager.h>

#include "app_paths.h"
#include "controls/shared_controls.h"
#include "controls/tool_flow.h"
#include "controls_demo_window.h"
#include "window_test_support.h"

namespace {

using namespace controls_test;
using dui::TEventUI;

// Works on the position in window coordinates, the same ones in which QTest and the synthetic
// events give the mouse.
QPoint center_of(const dui::CControlUI* control) {
  const RECT& rc = control->GetPos();
  return QPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

// Builds an event that is handed straight to DoEvent, past Qt and the window. The key state says
// whether the left button is held, which a drag uses to notice a release it never saw.
TEventUI mouse_event(int type, int x, int y, bool left_down = true) {
  TEventUI event;
  event.Type = type;
  event.ptMouse = POINT{x, y};
  event.wKeyState = left_down ? static_cast<UINT>(dui::MK_LBUTTON) : 0;
  return event;
}

// Opens a new demonstration window for each test and records what its controls report. Controls
// found by name and bands added to the view belong to that window, so their pointers are good only
// until TearDown.
class SharedControls : public ::testing::Test {
 protected:
  void SetUp() override {
    // The build's program folder, not the test program's own.
    g_appPaths.programFolder = startup_test::ProgramFolder().toStdU16String();
    ASSERT_TRUE(window_.Open());
    // Opening may already have caused notifications; tests compare whole lists, so they start from
    // an empty one.
    window_.notifications.clear();
  }
  void TearDown() override { window_.Close(); }

  // Sends a real Qt click to the widget, so that the window's own search for the control under the
  // mouse takes part, unlike in tests that call DoEvent.
  void click(const dui::CControlUI* control) {
    QTest::mouseClick(window_.GetWidget(), Qt::LeftButton, {}, center_of(control));
  }
  // Keeps only clicks and selection changes, in order of arrival, as entries such as "click:lone".
  // Other notifications would make the expected lists depend on things these tests do not examine.
  std::vector<QString> sequence() const {
    std::vector<QString> entries;
    for (const auto& n : window_.notifications) {
      if (n.type == u"click" || n.type == u"selectchanged") entries.push_back(n.type + u':' + n.sender);
    }
    return entries;
  }

  // The view's band, floating over it with the owners' usual frame.
  RubberBandControl* add_band(RECT rect) {
    // The band is both added as a child of the view and stored in its band member; the view's own
    // reaction to the band is tested further down.
    auto* view = window_.Find<StandInView>(QStringLiteral("view"));
    auto* band = new RubberBandControl;
    band->SetFloat(true);
    band->SetBorderSize(1);
    band->SetBorderColor(0xFF808080);
    view->Add(band);
    view->band = band;
    band->SetPos(rect);
    band->SetNotifyWindow(window_.GetHWND(), kBandMessage);
    return band;
  }

  ControlsDemoWindow window_;
};

TEST(SharedControlTags, MadeByTagWithoutRegardToCase) {
  struct Case {
    const char* tag;
    const char* control_class;
  };
  const Case cases[] = {{"ContainerButton", "ContainerButtonUI"},
                        {"containeroption", "CContainerOptionUI"},
                        {"SLIDEREX", "SliderExUI"},
                        {"VerLayoutUIProCut", "VerLayoutUIProCut"},
                        {"toolflow", "ToolFlowUI"}};
  for (const auto& c : cases) {
    // A control made by tag belongs to the caller until it is added to a container, so it is freed
    // here.
    std::unique_ptr<dui::CControlUI> control(CreateSharedControl(QString::fromLatin1(c.tag)));
    ASSERT_NE(control, nullptr) << c.tag;
    EXPECT_EQ(control->GetClass(), QString::fromLatin1(c.control_class));
  }
  EXPECT_EQ(CreateSharedControl(QStringLiteral("RubberBand")), nullptr) << "the band is made in code";
}

TEST_F(SharedControls, ParsesSkinColours) {
  struct Case {
    const char* text;
    DWORD color;
  };
  // The # may be left out, and reading stops at the first character that is no hex digit: "#12zz"
  // gives 0x12, and a text without any digit gives 0.
  const Case cases[] = {
      {"#FF112233", 0xFF112233}, {"FF112233", 0xFF112233}, {"#12zz", 0x12}, {"xyz", 0}, {"#", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseSkinColor(QString::fromLatin1(c.text)), c.color) << c.text;
}

TEST_F(SharedControls, GroupOptionsClickBeforeSelectionChanges) {
  auto* book = window_.Find<CContainerOption>(QStringLiteral("mode_book"));
  auto* page = window_.Find<CContainerOption>(QStringLiteral("mode_page"));
  ASSERT_TRUE(book && page);
  ASSERT_TRUE(book->IsSelected());
  click(page);
  // The click must be reported before the selection change, as the order of the list shows. Only
  // the newly selected option reports a change; the one that loses the selection says nothing.
  EXPECT_EQ(sequence(), (std::vector<QString>{u"click:mode_page"_qs, u"selectchanged:mode_page"_qs}));
  EXPECT_TRUE(page->IsSelected());
  EXPECT_FALSE(book->IsSelected());
  window_.notifications.clear();
  click(page);
  // A group always keeps one option selected, so clicking the selected one reports a click but no
  // change.
  EXPECT_EQ(sequence(), (std::vector<QString>{u"click:mode_page"_qs}));
  EXPECT_TRUE(page->IsSelected());
}

TEST_F(SharedControls, LoneOptionToggles) {
  // This option has no group, so a click may also take its selection away, and each click reports
  // a change.
  auto* lone = window_.Find<CContainerOption>(QStringLiteral("lone"));
  click(lone);
  EXPECT_TRUE(lone->IsSelected());
  click(lone);
  EXPECT_FALSE(lone->IsSelected());
  EXPECT_EQ(sequence(), (std::vector<QString>{u"click:lone"_qs, u"selectchanged:lone"_qs, u"click:lone"_qs,
                                              u"selectchanged:lone"_qs}));
  // The attribute's value is compared with regard to case: only the lower case "true" selects, and
  // "TRUE" counts as false.
  lone->SetAttribute(QStringLiteral("selected"), QStringLiteral("TRUE"));
  EXPECT_FALSE(lone->IsSelected());
  lone->SetAttribute(QStringLiteral("selected"), QStringLiteral("true"));
  EXPECT_TRUE(lone->IsSelected());
}

TEST_F(SharedControls, DisabledSelectedOptionKeepsItsSelectedLook) {
  auto* book = window_.Find<CContainerOption>(QStringLiteral("mode_book"));
  book->SetEnabled(false);
  // The comparison is exact: the state is the selected flag alone, with no disabled flag beside
  // it, so a disabled option still shows which choice is in force.
  EXPECT_EQ(book->GetButtonState(), dui::UISTATE_SELECTED);
  click(book);
  EXPECT_TRUE(window_.Of(QStringLiteral("click")).empty());
}

TEST_F(SharedControls, ButtonClicksAndDropsAnImageThatCannotBeDrawn) {
  auto* start = window_.Find<CContainerButton>(QStringLiteral("start"));
  EXPECT_TRUE(start->GetNormalImage().isEmpty()) << "the skin's missing image went at the first paint";
  // A bare button without a window shows the same on its own: the image name is kept when it is
  // set and dropped only by the first attempt to paint it.
  CContainerButton button;
  button.SetAttribute(QStringLiteral("normalimage"), QStringLiteral("missing_normal.png"));
  ASSERT_EQ(button.GetNormalImage(), QStringLiteral("missing_normal.png"));
  QImage canvas(10, 10, QImage::Format_RGB32);
  QPainter painter(&canvas);
  button.PaintStatusImage(painter);
  EXPECT_TRUE(button.GetNormalImage().isEmpty());
  click(start);
  EXPECT_EQ(window_.Of(QStringLiteral("click")), std::vector<QString>{u"start"_qs});
  // Double clicks and keys belong to the container: they neither push nor click.
  const QPoint middle = center_of(start);
  for (const int type : {dui::UIEVENT_DBLCLICK, dui::UIEVENT_KEYDOWN}) {
    TEventUI event = mouse_event(type, middle.x(), middle.y());
    // Return is the key that would press an ordinary button; the double click does not need this
    // value.
    event.wParam = dui::VK_RETURN;
    start->DoEvent(event);
    EXPECT_FALSE(start->GetButtonState() & dui::UISTATE_PUSHED);
    // The release follows each event because a click is completed by it: had the button been
    // pushed unnoticed, a second click would now be counted.
    TEventUI up = mouse_event(dui::UIEVENT_BUTTONUP, middle.x(), middle.y());
    start->DoEvent(up);
  }
  EXPECT_EQ(window_.Of(QStringLiteral("click")).size(), 1u);
}

TEST_F(SharedControls, SliderThumbsMoveIndependentlyAndNotify) {
  auto* slider = window_.Find<CSliderExUI>(QStringLiteral("range"));
  ASSERT_EQ(slider->GetValue(), 20);
  ASSERT_EQ(slider->GetValue1(), 80);
  // With this on, the slider reports while the thumb moves and not only at the release, and wParam
  // tells the two apart.
  slider->SetNotifyWhileDragging(true);
  const RECT first = slider->GetThumbRect();
  const RECT rail = slider->GetPos();
  QWidget* widget = window_.GetWidget();
  QTest::mousePress(widget, Qt::LeftButton, {}, QPoint((first.left + first.right) / 2, (first.top + first.bottom) / 2));
  // Nine tenths along the control is beyond the second thumb at 80, so the first thumb has to pass
  // it.
  QTest::mouseMove(widget, QPoint(rail.left + (rail.right - rail.left) * 9 / 10, (rail.top + rail.bottom) / 2));
  QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(rail.right + 40, (rail.top + rail.bottom) / 2));
  EXPECT_EQ(slider->GetValue(), 100) << "released beyond the right end";
  EXPECT_EQ(slider->GetValue1(), 80) << "thumbs cross without pushing each other";
  std::vector<WPARAM> causes;
  for (const auto& n : window_.notifications) {
    if (n.type == u"valuechanged") causes.push_back(n.wParam);
  }
  // At least one report from the drag and one from the release are needed, or front and back would
  // be the same entry. The number of moves in between is left open.
  ASSERT_GE(causes.size(), 2u);
  EXPECT_EQ(causes.front(), kSliderDragging);
  EXPECT_EQ(causes.back(), kSliderReleased);
}

// The slider's numbers without a window: a bare control at a known place.
TEST(SliderValues, LimitsRailEndsAndEmptyRange) {
  // With a rail of 210 and a thumb of 10 the thumb's centre travels from x = 5 to x = 205. A
  // release at 105 is 100 of 200 pixels along, which gives the value 50.
  CSliderExUI slider;
  slider.SetPos(RECT{0, 0, 210, 20}, false);
  slider.SetThumbSize(SIZE{10, 10});
  // Presses on the second thumb where it is now and releases at the given point with no move
  // between, so the release alone must set the value. The thumb is looked up on each call because
  // the previous drag moved it.
  const auto drag_second_to = [&](int x, int y) {
    const RECT thumb = slider.GetThumb1Rect();
    TEventUI down =
        mouse_event(dui::UIEVENT_BUTTONDOWN, (thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
    slider.DoEvent(down);
    TEventUI up = mouse_event(dui::UIEVENT_BUTTONUP, x, y);
    slider.DoEvent(up);
    return slider.GetValue1();
  };
  EXPECT_EQ(slider.GetValue1(), 100) << "starts at the maximum";
  EXPECT_EQ(drag_second_to(-30, 10), 0);
  slider.SetValue(100);  // the first thumb waits at the right end, out of the way
  EXPECT_EQ(drag_second_to(105, 10), 50);
  // The upper limit comes first, then the lower. From here on a drag of the second thumb ends
  // between 20 and 80 however far the mouse goes.
  slider.SetValueLimits(80, 20);
  EXPECT_EQ(drag_second_to(-30, 10), 20);
  EXPECT_EQ(drag_second_to(500, 10), 80);
  // The upper limit of 150 lies outside the slider's range and is ignored, so the earlier 80
  // remains in force while the lower limit becomes 10.
  slider.SetValueLimits(150, 10);  // only the lower limit is inside the range
  EXPECT_EQ(drag_second_to(-30, 10), 10);
  EXPECT_EQ(drag_second_to(500, 10), 80);

  // Values set by code are held to the slider's range, not to the drag limits: 500 becomes 100,
  // and -5 becomes 0 although a drag would stop at 10.
  slider.SetValue(500);
  EXPECT_EQ(slider.GetValue(), 100);
  slider.SetValue1(-5);
  EXPECT_EQ(slider.GetValue1(), 0);

  // A vertical slider counts from the bottom upwards, so its second thumb starts at the top with
  // the maximum and reaches 0 at the lower end.
  CSliderExUI vertical;
  vertical.SetHorizontal(false);
  vertical.SetPos(RECT{0, 0, 20, 110}, false);
  vertical.SetAttribute(QStringLiteral("thumbsize1"), QStringLiteral("10,10"));
  const RECT thumb = vertical.GetThumb1Rect();
  TEventUI down = mouse_event(dui::UIEVENT_BUTTONDOWN, (thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
  vertical.DoEvent(down);
  TEventUI up = mouse_event(dui::UIEVENT_BUTTONUP, 10, 300);
  vertical.DoEvent(up);
  EXPECT_EQ(vertical.GetValue1(), 0) << "released below the rail";

  // A maximum of 0 leaves no span to divide by when a value is turned into a place or back. The
  // thumb must stay at the left end and the value at 0. The first thumb is switched off because
  // both thumbs lie at the same spot.
  CSliderExUI empty;
  empty.SetAttribute(QStringLiteral("buttonEnable"), QStringLiteral("false"));
  empty.SetMaxValue(0);
  empty.SetPos(RECT{0, 0, 100, 20}, false);
  const RECT empty_thumb = empty.GetThumb1Rect();
  EXPECT_EQ(empty_thumb.left, 0);
  TEventUI press = mouse_event(dui::UIEVENT_BUTTONDOWN, 5, 10);
  empty.DoEvent(press);
  TEventUI release = mouse_event(dui::UIEVENT_BUTTONUP, 60, 10);
  empty.DoEvent(release);
  EXPECT_EQ(empty.GetValue1(), 0);
}

TEST(SliderValues, DisabledThumbDoesNotMoveAndBadSizeIsIgnored) {
  CSliderExUI slider;
  slider.SetPos(RECT{0, 0, 210, 20}, false);
  // Despite its general name this attribute switches off only the first thumb; SetEnabled, used at
  // the end, governs the second one as well.
  slider.SetAttribute(QStringLiteral("buttonEnable"), QStringLiteral("false"));
  EXPECT_TRUE(slider.GetThumbState() & dui::UISTATE_DISABLED);
  const RECT first = slider.GetThumbRect();
  TEventUI down = mouse_event(dui::UIEVENT_BUTTONDOWN, (first.left + first.right) / 2, 10);
  slider.DoEvent(down);
  TEventUI up = mouse_event(dui::UIEVENT_BUTTONUP, 150, 10);
  slider.DoEvent(up);
  EXPECT_EQ(slider.GetValue(), 0);
  // A single number is not a size, so the width stays at 10. In the next case the character
  // between the two numbers need not be a comma.
  slider.SetAttribute(QStringLiteral("thumbsize1"), QStringLiteral("30"));
  EXPECT_EQ(slider.GetThumb1Rect().right - slider.GetThumb1Rect().left, 10);
  slider.SetAttribute(QStringLiteral("thumbsize1"), QStringLiteral("30x12"));
  EXPECT_EQ(slider.GetThumb1Rect().right - slider.GetThumb1Rect().left, 30);
  slider.SetEnabled(false);
  EXPECT_TRUE(slider.GetThumb1State() & dui::UISTATE_DISABLED);
  slider.SetEnabled(true);
  EXPECT_FALSE(slider.GetThumb1State() & dui::UISTATE_DISABLED);
}

TEST_F(SharedControls, BandHitCodesAndCursors) {
  auto* view = window_.Find<StandInView>(QStringLiteral("view"));
  const RECT v = view->GetPos();
  RubberBandControl* band = add_band(RECT{v.left + 100, v.top + 100, v.left + 300, v.top + 200});
  const RECT b = band->GetPos();
  struct Case {
    int x, y;
    int code;
    Qt::CursorShape cursor;
  };
  // The band is 200 by 100 pixels. An edge can be caught from a few pixels on either side, up to
  // 10 outside in these cases, and where two edges meet the corner wins. The point 60 right and 50
  // down is clear of all edges, so it counts as inside.
  const Case cases[] = {
      {b.left + 3, b.top - 4, kBandHitTopLeft, Qt::SizeFDiagCursor},
      {b.right - 2, b.top + 5, kBandHitTopRight, Qt::SizeBDiagCursor},
      {b.right + 9, b.bottom, kBandHitBottomRight, Qt::SizeFDiagCursor},
      {b.left, b.bottom + 10, kBandHitBottomLeft, Qt::SizeBDiagCursor},
      {b.left + 8, b.top + 50, kBandHitLeft, Qt::SizeHorCursor},
      {b.right - 8, b.top + 50, kBandHitRight, Qt::SizeHorCursor},
      {b.left + 60, b.top - 10, kBandHitTop, Qt::SizeVerCursor},
      {b.left + 60, b.bottom + 2, kBandHitBottom, Qt::SizeVerCursor},
      {b.left + 60, b.top + 50, kBandHitInside, Qt::SizeAllCursor},
      {b.left - 40, b.top + 50, kBandHitNone, Qt::CrossCursor},
  };
  for (const auto& c : cases) {
    // HitTest also sets the window's cursor as it answers, so the cursor is checked right after
    // each call and the order of the two lines matters.
    EXPECT_EQ(band->HitTest(POINT{c.x, c.y}), c.code) << c.x << "," << c.y;
    EXPECT_EQ(window_.GetWidget()->cursor().shape(), c.cursor) << c.code;
  }
  // Only the edges in the mask can now be caught. The inside, the left edge and the bottom edge
  // all give none, and a point near the top left corner counts as the top edge.
  band->SetEdgeOnlyMode(true);
  band->SetEdgeMask(kBandEdgeTop);
  EXPECT_EQ(band->HitTest(POINT{b.left + 60, b.top + 50}), kBandHitNone);
  EXPECT_EQ(band->HitTest(POINT{b.left + 3, b.top + 2}), kBandHitTop) << "corners do not count in edge-only mode";
  EXPECT_EQ(band->HitTest(POINT{b.left + 3, b.top + 50}), kBandHitNone);
  EXPECT_EQ(band->HitTest(POINT{b.left + 60, b.bottom}), kBandHitNone);
}

TEST_F(SharedControls, BandMovesInsideItsBoundsAndReports) {
  auto* view = window_.Find<StandInView>(QStringLiteral("view"));
  const RECT v = view->GetPos();
  RubberBandControl* band = add_band(RECT{v.left + 100, v.top + 100, v.left + 300, v.top + 200});
  // Reports from placing the band are let through and dropped first, so that the list compared
  // below holds only those of the drag.
  Settle();
  window_.band_messages.clear();
  const auto send = [&](int type, int x, int y) {
    TEventUI event = mouse_event(type, x, y);
    band->DoEvent(event);
  };
  const int x0 = v.left + 200, y0 = v.top + 150;
  // A move without a press comes first, as it sets the hit code that decides whether the following
  // press moves or resizes the band.
  send(dui::UIEVENT_MOUSEMOVE, x0, y0);
  ASSERT_EQ(band->GetHitCode(), kBandHitInside);
  send(dui::UIEVENT_BUTTONDOWN, x0, y0);
  ASSERT_TRUE(band->IsTracking());
  send(dui::UIEVENT_BUTTONDOWN, x0 + 50, y0);  // a second press changes nothing
  // The band follows the distance from the last mouse position: 20 right and 10 down takes it from
  // 100, 100 to 120, 110 within the view.
  send(dui::UIEVENT_MOUSEMOVE, x0 + 20, y0 + 10);
  EXPECT_EQ(band->GetPos().left, v.left + 120);
  EXPECT_EQ(band->GetPos().top, v.top + 110);
  // From x0 + 20 to x0 - 200 is 220 to the left, which would put the left edge at -100. The move
  // is refused, but the mouse position is still remembered, so the next 10 pixels to the right
  // lead from 120 to 130.
  send(dui::UIEVENT_MOUSEMOVE, x0 - 200, y0 + 10);  // would leave the view: refused as a whole
  EXPECT_EQ(band->GetPos().left, v.left + 120);
  send(dui::UIEVENT_MOUSEMOVE, x0 - 190, y0 + 10);  // continues from the new mouse position
  EXPECT_EQ(band->GetPos().left, v.left + 130);
  send(dui::UIEVENT_BUTTONUP, x0 - 190, y0 + 10);
  EXPECT_FALSE(band->IsTracking());
  Settle();
  std::vector<LPARAM> causes;
  for (const auto& m : window_.band_messages) {
    EXPECT_EQ(m.band, reinterpret_cast<WPARAM>(band));
    causes.push_back(m.cause);
  }
  // Each of the two accepted moves reports the new rectangle and then the drag step. The refused
  // move and the second press report nothing, and the release closes the list.
  EXPECT_EQ(causes, (std::vector<LPARAM>{kBandRectSet, kBandDragStep, kBandRectSet, kBandDragStep, kBandReleased}));

  band->SetMargin(5);
  send(dui::UIEVENT_BUTTONDOWN, x0, y0);
  // With a margin a move that goes too far is cut short instead of refused: the band stops 5
  // pixels inside the view on both axes and keeps its width of 200.
  send(dui::UIEVENT_MOUSEMOVE, x0 - 500, y0 - 500);
  EXPECT_EQ(band->GetPos().left, v.left + 5) << "a margin stops the band inside the bounds";
  EXPECT_EQ(band->GetPos().top, v.top + 5);
  EXPECT_EQ(band->GetWidth(), 200);
  send(dui::UIEVENT_BUTTONUP, x0, y0);
}

TEST_F(SharedControls, BandResizesCrossesEdgesAndKeepsAMinimum) {
  auto* view = window_.Find<StandInView>(QStringLiteral("view"));
  const RECT v = view->GetPos();
  RubberBandControl* band = add_band(RECT{v.left + 100, v.top + 100, v.left + 300, v.top + 200});
  const auto send = [&](int type, int x, int y) {
    TEventUI event = mouse_event(type, x, y);
    band->DoEvent(event);
  };
  const int left = v.left + 100, mid_y = v.top + 150;
  send(dui::UIEVENT_MOUSEMOVE, left, mid_y);
  ASSERT_EQ(band->GetHitCode(), kBandHitLeft);
  send(dui::UIEVENT_BUTTONDOWN, left, mid_y);
  // Only the left edge moves in this drag; the right edge stays at 300, so the mouse at 297 would
  // leave a band of 3 pixels.
  send(dui::UIEVENT_MOUSEMOVE, v.left + 297, mid_y);  // 3 pixels wide: refused
  EXPECT_EQ(band->GetPos().left, left);
  // The old right edge at 300 becomes the left one, and the hit code changes from left to right,
  // so the drag goes on with the edge that is now under the mouse.
  send(dui::UIEVENT_MOUSEMOVE, v.left + 350, mid_y);  // past the right edge: roles swap
  EXPECT_EQ(band->GetPos().left, v.left + 300);
  EXPECT_EQ(band->GetPos().right, v.left + 350);
  EXPECT_EQ(band->GetHitCode(), kBandHitRight);
  send(dui::UIEVENT_MOUSEMOVE, v.left + 400, mid_y);
  EXPECT_EQ(band->GetPos().right, v.left + 400);
  send(dui::UIEVENT_MOUSEMOVE, v.right + 20, mid_y);  // outside the bounds: nothing
  EXPECT_EQ(band->GetPos().right, v.left + 400);
  send(dui::UIEVENT_BUTTONUP, v.left + 400, mid_y);

  band->SetBandEnabled(false);
  // The press falls inside the band, so only the disabled state can keep tracking from starting.
  send(dui::UIEVENT_BUTTONDOWN, v.left + 350, mid_y);
  EXPECT_FALSE(band->IsTracking());
}

TEST_F(SharedControls, BandWithoutNotifyWindowTellsItsView) {
  auto* view = window_.Find<StandInView>(QStringLiteral("view"));
  const RECT v = view->GetPos();
  RubberBandControl* band = add_band(RECT{v.left + 10, v.top + 10, v.left + 60, v.top + 60});
  // Without a window to notify, the view is told directly. A press and release without any move
  // still counts as one change, not two.
  band->SetNotifyWindow(nullptr, 0);
  TEventUI down = mouse_event(dui::UIEVENT_BUTTONDOWN, v.left + 30, v.top + 30);
  band->DoEvent(down);
  TEventUI up = mouse_event(dui::UIEVENT_BUTTONUP, v.left + 30, v.top + 30);
  band->DoEvent(up);
  EXPECT_EQ(view->selection_changes, 1);
  band->SetBkImageFile(QString::fromStdU16String(u"") + startup_test::ProgramFolder() + "skin/procut_left_center.png");
  band->SetBkImageFile(QString());
  band->ClearBand();
  EXPECT_EQ(band->GetWidth(), 0);
}

// Adds a band to the view and lays the four cut lines along its edges, so that dragging a line in
// the layout changes the band. The base SetUp has to run first, because it opens the window in
// which the controls are found.
class ProCut : public SharedControls {
 protected:
  void SetUp() override {
    SharedControls::SetUp();
    layout_ = window_.Find<CVerLayoutUIProCut>(QStringLiteral("procut"));
    view_ = window_.Find<StandInView>(QStringLiteral("view"));
    const RECT v = view_->GetPos();
    // The band reaches down to the view's lower edge, which lets the collapse test end with top
    // and bottom on the same line.
    band_ = add_band(RECT{v.left + 60, v.top + 40, v.right - 60, v.bottom});
    layout_->SetImageControl(view_);
    // Comes last, since the lines are computed from where the band and the view already are.
    set_lines(2);
  }
  // Each line runs across the whole view, not just along the band: the first two at the band's top
  // and bottom over the full width, the other two at its left and right over the full height.
  // Kinds are matched to lines by index, so both arrays must keep the same order.
  void set_lines(int width) {
    const RECT b = band_->GetPos();
    const RECT v = view_->GetPos();
    lines_[0] = RECT{v.left, b.top, v.right, b.top};
    lines_[1] = RECT{v.left, b.bottom, v.right, b.bottom};
    lines_[2] = RECT{b.left, v.top, b.left, v.bottom};
    lines_[3] = RECT{b.right, v.top, b.right, v.bottom};
    const BYTE kinds[] = {kCutLineTop, kCutLineBottom, kCutLineLeft, kCutLineRight};
    const DWORD dashes[] = {10, 10, 10, 10};
    const QBrush black(Qt::black);
    layout_->SetCutLines(lines_, kinds, &black, 4, 4, dashes, width);
  }
  void send(int type, int x, int y, bool left_down = true) {
    TEventUI event = mouse_event(type, x, y, left_down);
    layout_->DoEvent(event);
  }

  CVerLayoutUIProCut* layout_ = nullptr;
  StandInView* view_ = nullptr;
  RubberBandControl* band_ = nullptr;
  RECT lines_[4]{};
};

TEST_F(ProCut, SameLinesKeepThePen) {
  ASSERT_TRUE(layout_->GetPen().has_value());
  EXPECT_EQ(layout_->GetPen()->width(), 2);
  EXPECT_EQ(layout_->GetPen()->capStyle(), Qt::FlatCap);
  // Qt measures dashes in pen widths, so lengths of 10 with a pen of width 2 become 5.
  EXPECT_EQ(layout_->GetPen()->dashPattern(), (QList<qreal>{5, 5, 5, 5}));
  // The lines are the same as before, so the call keeps the existing pen and the new width is
  // ignored. Only after ClearCutLines does the same call make a pen of width 6.
  set_lines(6);
  EXPECT_EQ(layout_->GetPen()->width(), 2);
  layout_->ClearCutLines();
  EXPECT_TRUE(layout_->GetCutLines().empty());
  set_lines(6);
  EXPECT_EQ(layout_->GetPen()->width(), 6);
}

TEST_F(ProCut, DraggingTheTopLineBelowTheViewCollapsesTheBand) {
  const RECT v = view_->GetPos();
  const RECT b = band_->GetPos();
  Settle();
  window_.band_messages.clear();
  // A press 3 pixels off the line still takes hold of it.
  send(dui::UIEVENT_BUTTONDOWN, v.left + 10, b.top + 3);
  ASSERT_EQ(layout_->GetDragKind(), kCutLineTop);
  // The edge goes to the mouse itself, not by the distance moved: 17 pixels from the press, yet
  // the top ends 20 below its start.
  send(dui::UIEVENT_MOUSEMOVE, v.left + 10, b.top + 20);
  EXPECT_EQ(band_->GetPos().top, b.top + 20);
  // The mouse is 50 pixels below the view, so the top stops at the view's lower edge. The band's
  // bottom is there already, and its height becomes 0.
  send(dui::UIEVENT_MOUSEMOVE, v.left + 10, v.bottom + 50);
  EXPECT_EQ(band_->GetPos().top, v.bottom);
  EXPECT_EQ(band_->GetPos().bottom, v.bottom);
  send(dui::UIEVENT_BUTTONUP, v.left + 10, v.bottom + 50);
  EXPECT_EQ(layout_->GetDragKind(), 0);
  Settle();
  ASSERT_FALSE(window_.band_messages.empty());
  EXPECT_EQ(window_.band_messages.back().cause, kBandReleased);
}

TEST_F(ProCut, DragEndsWhenTheButtonWasReleasedElsewhere) {
  const RECT b = band_->GetPos();
  send(dui::UIEVENT_BUTTONDOWN, b.left + 2, b.top + 40);
  ASSERT_EQ(layout_->GetDragKind(), kCutLineLeft);
  // A move without the left button held means the release went elsewhere. The drag ends at once,
  // and this move no longer changes the band.
  send(dui::UIEVENT_MOUSEMOVE, b.left + 30, b.top + 40, false);
  EXPECT_EQ(layout_->GetDragKind(), 0);
  EXPECT_EQ(band_->GetPos().left, b.left);
}

TEST_F(ProCut, SetCursorIsSwallowedAndOtherKindsDoNotDrag) {
  // The wait cursor must survive the event: had the layout passed it on, another cursor could have
  // replaced this one.
  window_.GetPaintManager().SetCursor(dui::UiCursor::Wait);
  send(dui::UIEVENT_SETCURSOR, 0, 0);
  EXPECT_EQ(window_.GetWidget()->cursor().shape(), Qt::WaitCursor);

  const RECT v = view_->GetPos();
  const RECT odd[] = {RECT{v.left, v.top + 5, v.right, v.top + 5}};
  // None of the four kinds tied to a band edge, so the press exactly on this line starts no drag,
  // while the line stays in the list.
  const BYTE kinds[] = {3};
  const DWORD dashes[] = {10, 10, 10, 10};
  const QBrush black(Qt::black);
  layout_->SetCutLines(odd, kinds, &black, 1, 4, dashes, 2);
  send(dui::UIEVENT_BUTTONDOWN, v.left + 20, v.top + 5);
  EXPECT_EQ(layout_->GetDragKind(), 0);
  EXPECT_EQ(layout_->GetCutLines().size(), 1u) << "drawn all the same";
}

TEST_F(ProCut, Screenshot) {
  // The centre mark and a selected lone option are switched on so that the saved picture shows
  // them too.
  layout_->ShowCenterMark(true);
  window_.Find<CContainerOption>(QStringLiteral("lone"))->Selected(true);
  startup_test::SaveScreenshot(window_, QStringLiteral("shared_controls"));
}

// Groups laid on as few lines as the width allows, a spring pushing the last group to the end of
// its line and wrapping with it, the flow as tall as its lines, separators only between
// neighbouring groups of one line.
TEST(ToolFlow, WrapsGroupsOntoLinesAsTheWidthAllows) {
  CToolFlowUI flow;
  flow.SetAttribute(QStringLiteral("inset"), QStringLiteral("10,10,10,10"));
  flow.SetAttribute(QStringLiteral("childpadding"), QStringLiteral("8"));
  flow.SetAttribute(QStringLiteral("linepadding"), QStringLiteral("4"));
  flow.SetAttribute(QStringLiteral("separatorcolor"), QStringLiteral("#FF0000FF"));
  // A child with both sizes fixed is one group of the flow; the spring below is a plain control
  // with neither.
  const auto fixed = [](int width, int height) {
    auto* control = new dui::CControlUI;
    control->SetFixedWidth(width);
    control->SetFixedHeight(height);
    return control;
  };
  // A row without a width of its own: two buttons, 104 wide.
  auto* pair = new dui::CHorizontalLayoutUI;
  // Its width follows from its children: 50 + 4 + 50 is 104, so with the inset it reaches from 10
  // to 114.
  pair->SetFixedHeight(30);
  pair->SetChildPadding(4);
  dui::CControlUI* first = fixed(50, 30);
  pair->Add(first);
  pair->Add(fixed(50, 30));
  dui::CControlUI* middle = fixed(120, 30);
  dui::CControlUI* spring = new dui::CControlUI;
  dui::CControlUI* last = fixed(80, 20);
  for (dui::CControlUI* child : {static_cast<dui::CControlUI*>(pair), middle, spring, last}) flow.Add(child);

  struct Case {
    int width;
    int height;
    POINT middle_at;  // top left
    POINT last_at;
    bool separator;  // between the pair and the middle group
  };
  // At 400 the middle group starts at 114 + 8 = 122 and ends at 242, and the last one is pushed to
  // 390 - 80 = 310. At 300 it would end at 330, beyond 290, so it wraps to 10 + 30 + 4 = 44. At
  // 200 the first two need 232 of 180 pixels, so there are three lines: 10 + 30 + 4 + 30 + 4 + 20
  // + 10 = 108.
  const Case cases[] = {
      {400, 50, {122, 10}, {310, 15}, true},   // one line; the spring leaves the last group at the end
      {300, 74, {122, 10}, {210, 44}, true},   // the last group wraps with its spring
      {200, 108, {10, 44}, {110, 78}, false},  // every group on a line of its own
  };
  for (const Case& c : cases) {
    // The height is asked for the given width before the flow is placed, as a parent layout would
    // do, and is then used for the placing.
    EXPECT_EQ(flow.EstimateSize(SIZE{c.width, 1000}).cy, c.height) << c.width;
    flow.SetPos(RECT{0, 0, c.width, c.height}, false);
    EXPECT_EQ(first->GetPos().left, 10) << c.width;
    EXPECT_EQ(pair->GetPos().right, 114) << c.width;
    EXPECT_EQ(middle->GetPos().left, c.middle_at.x) << c.width;
    EXPECT_EQ(middle->GetPos().top, c.middle_at.y) << c.width;
    EXPECT_EQ(last->GetPos().left, c.last_at.x) << c.width;
    EXPECT_EQ(last->GetPos().top, c.last_at.y) << c.width << ": centred on its line, as tall as its tallest group";
    EXPECT_EQ(last->GetPos().right, c.width - 10) << c.width;

    QImage picture(c.width, c.height, QImage::Format_ARGB32);
    // A white ground lets an untouched pixel be told from a painted separator.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    flow.DoPaint(painter, RECT{0, 0, c.width, c.height});
    painter.end();
    // The gap between the pair and the middle group runs from 114 to 122, so x = 118 is its
    // middle, where the separator is drawn if both are on one line.
    EXPECT_EQ(picture.pixel(118, 25) == 0xFF0000FF, c.separator) << c.width;
    // Four pixels to the left is the middle of the 8 pixel gap before the last group, where a
    // separator would be if the spring counted as a neighbour.
    EXPECT_EQ(picture.pixel(last->GetPos().left - 4, last->GetPos().top + 10), 0xFFFFFFFFu)
        << c.width << ": no separator beside a spring";
  }
}

}  // namespace
