// The drawing tools of the live-video window on the virtual camera: tools and pen by table, the laser
// rule, thickness, the eraser after "Clear_Btn", freezing with the shapes redrawn, the curve sampler,
// the text tool, and presses while the camera is closed.
#include "video_window_fixture.h"

#include <dui/basic_controls.h>
#include <dui/edit.h>
#include <dui/list.h>

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace video_test {
namespace {

class VideoDrawTest : public VideoWindowTest {
 protected:
  // Presses a control as the mouse would: options send "click", then "selectchanged".
  void Press(const char* name) { ASSERT_TRUE(Control(name)->Activate()) << name; }
  void SetSlider(const char* name, int value) {
    auto* slider = dynamic_cast<dui::CSliderUI*>(Control(name));
    ASSERT_NE(slider, nullptr);
    slider->SetValue(value);
    window->GetPaintManager().SendNotify(slider, QString::fromLatin1(dui::DUI_MSGTYPE_VALUECHANGED));
  }
  void ChooseLineType(int item) {
    auto* combo = dynamic_cast<dui::CComboUI*>(Control("Video_DrawLineType"));
    ASSERT_NE(combo, nullptr);
    combo->SelectItem(item, false, true);
  }
  QWidget* Surface() { return Video().GetSurfaceWidget(); }
  // A point of the video in the surface's own coordinates, by fractions of its size.
  QPoint At(double x, double y) { return QPoint(int(Surface()->width() * x), int(Surface()->height() * y)); }
  void Drag(QPoint from, QPoint to, int steps = 8) {
    QTest::mousePress(Surface(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= steps; ++step) {
      QTest::mouseMove(Surface(), from + (to - from) * step / steps);
      Pump(30);
    }
    QTest::mouseRelease(Surface(), Qt::LeftButton, {}, to);
    Pump(100);
  }
  // Pixels of the pen colour (red) inside a part of the video, grabbed from the X server.
  int RedPixels(QRect area) {
    Pump(300);
    const QPoint origin = Surface()->mapToGlobal(area.topLeft());
    const QImage picture =
        QGuiApplication::primaryScreen()->grabWindow(0, origin.x(), origin.y(), area.width(), area.height()).toImage();
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        const QColor c = picture.pixelColor(x, y);
        if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++count;
      }
    return count;
  }
};

TEST_F(VideoDrawTest, ToolsAndLineTypesGiveThePenByTable) {
  OpenWindow();
  struct Case {
    const char* tool;
    int lineItem;
    int shape;
    int styleCode;
  };
  const Case cases[] = {
      {"video_curve", 0, kShapeCurve, 1}, {"video_curve", 2, kShapeCurve, 3},
      {"video_slash", 1, kShapeLine, 5},  {"video_rectangle", 2, kShapeRectangle, 12},
      {"video_oval", 0, kShapeOval, 16},  {"video_triangle", 1, kShapeTriangle, 23},
      {"Normal_Btn", 2, kShapeMove, 0},   {"optText", 0, kShapeText, 25},
  };
  for (const Case& c : cases) {
    ChooseLineType(c.lineItem);
    Press(c.tool);
    EXPECT_EQ(window->GetPen().shape, c.shape) << c.tool << " line item " << c.lineItem;
    EXPECT_EQ(Video().GetStyleCode(), c.styleCode) << c.tool << " line item " << c.lineItem;
  }
  // The combo shows the picture of its line type.
  ChooseLineType(1);
  EXPECT_EQ(dynamic_cast<dui::CComboUI*>(Control("Video_DrawLineType"))->GetNormalImage(),
            QStringLiteral("file='../comb_bak140.png' source='0,40,139,60'"));
  EXPECT_EQ(window->GetPen().lineType, 5);
}

TEST_F(VideoDrawTest, LaserPointerWinsEveryShapeToolWhileItIsOn) {
  OpenWindow();
  Press("LaserPointer_Btn");
  EXPECT_TRUE(Video().IsLaser());
  EXPECT_EQ(Video().GetStyleCode(), 255);
  for (const char* tool : {"video_rectangle", "video_curve", "video_triangle"}) {
    Press(tool);
    EXPECT_EQ(window->GetPen().shape, kShapeLaser) << tool;
    EXPECT_EQ(Video().GetStyleCode(), 255) << tool;
  }
  Press("LaserPointer_Btn");
  EXPECT_FALSE(Video().IsLaser());
  Press("video_oval");
  EXPECT_EQ(Video().GetStyleCode(), 16);
}

TEST_F(VideoDrawTest, ThicknessFollowsTheSlider) {
  OpenWindow();
  const std::pair<int, int> cases[] = {{1, 1}, {4, 1}, {5, 2}, {50, 11}, {100, 21}};
  for (auto [value, thickness] : cases) {
    SetSlider("Line_width_slider", value);
    EXPECT_EQ(window->GetPen().thickness, thickness) << value;
  }
}

TEST_F(VideoDrawTest, SwatchesSetThePenColour) {
  OpenWindow();
  EXPECT_EQ(window->GetPen().colour, 0x0000FF) << "Color1 is red";
  Press("Color4");
  EXPECT_EQ(window->GetPen().colour, PenColourOfSwatch(Control("Color4")->GetBkColor()));
  EXPECT_EQ(Control("Color4")->GetFixedWidth(), 20);
  EXPECT_EQ(Control("Color1")->GetFixedWidth(), 16);
}

TEST_F(VideoDrawTest, ShapesDrawOverTheVideoAndClearDisablesTheEraser) {
  OpenWindow();
  Press("Color1");
  SetSlider("Line_width_slider", 30);
  Press("video_rectangle");
  const QRect all(QPoint(0, 0), Surface()->size());
  const int before = RedPixels(all);
  Drag(At(0.3, 0.3), At(0.7, 0.7));
  EXPECT_GT(RedPixels(all), before + 200) << "a red rectangle over the picture";
  ASSERT_TRUE(WaitUntil([&] { return Control("optEraser")->IsEnabled(); })) << "something to erase";
  Press("Clear_Btn");
  EXPECT_TRUE(WaitUntil([&] { return !Control("optEraser")->IsEnabled(); }));
  EXPECT_LT(RedPixels(all), before + 50);
}

TEST_F(VideoDrawTest, FreezeKeepsThePictureWithItsShapes) {
  OpenWindow();
  Press("video_oval");
  SetSlider("Line_width_slider", 30);
  Drag(At(0.2, 0.2), At(0.6, 0.8));
  Select("Freeze", true);
  EXPECT_EQ(Status(), CPreviewVideoControl::kFrozen);
  for (const char* name : {"StartRecording", "StopRecording", "BtnAutoFocus"})
    EXPECT_FALSE(Control(name)->IsEnabled()) << name;
  Press("video_slash");
  Drag(At(0.1, 0.9), At(0.9, 0.1));
  const QRect all(QPoint(0, 0), Surface()->size());
  EXPECT_GT(RedPixels(all), 500) << "the shapes are redrawn over the still picture";
  SaveScreenshot(QStringLiteral("frozen_with_drawings"));
  Select("Freeze", false);
  EXPECT_EQ(Status(), CPreviewVideoControl::kPreviewing);
  EXPECT_TRUE(Control("StartRecording")->IsEnabled());
}

TEST_F(VideoDrawTest, CurveSamplerRunsFromPressToRelease) {
  OpenWindow();
  Press("video_curve");
  SetSlider("Line_width_slider", 30);
  // The sampler reads the pointer itself: the test moves it as a hand would.
  QCursor::setPos(Surface()->mapToGlobal(At(0.3, 0.5)));
  QTest::mousePress(Surface(), Qt::LeftButton, {}, At(0.3, 0.5));
  EXPECT_TRUE(window->HasCurveSampler());
  for (int step = 1; step <= 10; ++step) {
    const QPoint point = At(0.3 + 0.04 * step, 0.5 + 0.02 * step);
    QCursor::setPos(Surface()->mapToGlobal(point));
    QTest::mouseMove(Surface(), point);
    Pump(120);
  }
  QTest::mouseRelease(Surface(), Qt::LeftButton, {}, At(0.7, 0.7));
  EXPECT_FALSE(window->HasCurveSampler());
  EXPECT_GT(RedPixels(QRect(QPoint(0, 0), Surface()->size())), 100) << "the sampled curve";
}

// A stroke whose pointer creeps by 2 pixels a tick gets no points; by 4 pixels a tick it draws.
TEST_F(VideoDrawTest, CurvePointsOnlyWhereThePointerMovedMoreThanTwoPixels) {
  OpenWindow();
  Press("video_curve");
  SetSlider("Line_width_slider", 30);
  const auto stroke = [&](QPoint start, int perTick) {
    QCursor::setPos(Surface()->mapToGlobal(start));
    QTest::mousePress(Surface(), Qt::LeftButton, {}, start);
    QPoint point = start;
    for (int tick = 0; tick < 12; ++tick) {
      point += QPoint(perTick, 0);
      QCursor::setPos(Surface()->mapToGlobal(point));
      Pump(int(CVideoDisplayWindow::kCurveSampleMs));
    }
    QTest::mouseRelease(Surface(), Qt::LeftButton, {}, point);
    Pump(100);
  };
  const QRect upper(At(0.1, 0.1), At(0.9, 0.4));
  const QRect lower(At(0.1, 0.6), At(0.9, 0.9));
  const int upperBefore = RedPixels(upper);
  stroke(At(0.3, 0.25), 2);
  const int creeping = RedPixels(upper) - upperBefore;
  const int lowerBefore = RedPixels(lower);
  stroke(At(0.3, 0.75), 4);
  const int moving = RedPixels(lower) - lowerBefore;
  EXPECT_GT(moving, creeping + 150) << "creeping " << creeping << ", moving " << moving;
}

TEST_F(VideoDrawTest, TextToolDrawsTheTypedText) {
  OpenWindow();
  Press("Color1");
  Press("optText");
  EXPECT_TRUE(Control("cmbFont")->IsEnabled());
  EXPECT_TRUE(Control("sldFontSize")->IsEnabled());
  SetSlider("sldFontSize", 48);
  const QPoint where = At(0.3, 0.4);
  QTest::mouseClick(Surface(), Qt::LeftButton, {}, where);
  Pump(100);
  auto* edit = dynamic_cast<dui::CEditUI*>(window->GetPaintManager().FindControl(QStringLiteral("edtDrawText")));
  ASSERT_NE(edit, nullptr) << "an edit box where the text goes";
  edit->SetText(QStringLiteral("Orvex 文字"));
  window->GetPaintManager().SendNotify(edit, QString::fromLatin1(dui::DUI_MSGTYPE_TEXTCHANGED));
  EXPECT_GT(edit->GetFixedWidth(), 48 + 15);
  window->GetPaintManager().SendNotify(edit, QString::fromLatin1(dui::DUI_MSGTYPE_KILLFOCUS));
  Pump(100);
  EXPECT_EQ(window->GetPaintManager().FindControl(QStringLiteral("edtDrawText")), nullptr) << "the edit is gone";
  const QRect text(where - QPoint(10, 10), QSize(400, 120));
  EXPECT_GT(RedPixels(text), 100) << "the text is drawn in red at the click";
}

TEST_F(VideoDrawTest, PressesWithTheCameraClosedAreNotForwarded) {
  OpenWindow();
  Press("video_curve");
  Video().StopPreview();
  const RECT video = Video().GetPos();
  const LPARAM inside = dui::MAKELPARAM((video.left + video.right) / 2, (video.top + video.bottom) / 2);
  window->SendMessage(dui::WM_LBUTTONDOWN, dui::MK_LBUTTON, inside);
  EXPECT_FALSE(window->HasCurveSampler());
  window->SendMessage(dui::WM_LBUTTONUP, 0, inside);
  Press("optText");
  window->SendMessage(dui::WM_LBUTTONDOWN, dui::MK_LBUTTON, inside);
  EXPECT_EQ(window->GetPaintManager().FindControl(QStringLiteral("edtDrawText")), nullptr);
}

}  // namespace
}  // namespace video_test
