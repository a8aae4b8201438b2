// The drawing tools of the live-video window on the virtual camera: tools and pen by table, the laser
// rule, thickness, the eraser after "Clear_Btn", freezing with the shapes redrawn, the curve sampler,
// the text tool, and presses while the camera is closed.
#include "video_window_fixture.h"

#include <dui/basic_controls.h>
#include <dui/edit.h>
#include <dui/list.h>

#include <tgl/memory_surface.h>
#include <win/native_surface.h>

#include <QImage>
#include <QTest>
#include <QWidget>

namespace video_test {
namespace {

// The pointer the sampler reads is the test's, not the display's, which other tests move too. Each
// read is a sampler tick, which the tests wait for instead of a time.
class ScriptedPointerWindow : public CountingVideoWindow {
 public:
  using CountingVideoWindow::CountingVideoWindow;
  QPoint pointer;
  mutable int reads = 0;

 protected:
  QPoint PointerPosition() const override {
    ++reads;
    return pointer;
  }
};

class VideoDrawTest : public VideoWindowTest {
 protected:
  void SetUp() override {
    VideoWindowTest::SetUp();
    makeWindow = [this] { return std::make_unique<ScriptedPointerWindow>(owner, firmware); };
  }
  ScriptedPointerWindow& Scripted() { return static_cast<ScriptedPointerWindow&>(*window); }
  void MovePointer(QPoint surfacePoint) { Scripted().pointer = Surface()->mapToGlobal(surfacePoint); }
  // Moves the scripted pointer and waits until the curve sampler has read it.
  void MovePointerAndTick(QPoint surfacePoint) {
    const int reads = Scripted().reads;
    MovePointer(surfacePoint);
    ASSERT_TRUE(WaitUntil([&] { return Scripted().reads > reads; })) << "no sampler tick";
  }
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
  std::unique_ptr<tgl::MemorySurface> memory;
  // A point of the video in the surface's own coordinates, by fractions of its size.
  QPoint At(double x, double y) { return QPoint(int(Surface()->width() * x), int(Surface()->height() * y)); }
  void Drag(QPoint from, QPoint to, int steps = 8) {
    QTest::mousePress(Surface(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= steps; ++step) QTest::mouseMove(Surface(), from + (to - from) * step / steps);
    QTest::mouseRelease(Surface(), Qt::LeftButton, {}, to);
  }
  // Other tests share the X display and may cover the window: the grabber presents into memory instead,
  // reopening the camera there.
  void OpenWindowDrawingIntoMemory() {
    OpenWindow();
    memory = std::make_unique<tgl::MemorySurface>(Surface()->width(), Surface()->height());
    win::NativeSurface entry;
    entry.render_target = memory->window();
    entry.client_size = [this] { return SIZE{memory->width(), memory->height()}; };
    ASSERT_TRUE(win::set_native_surface(window->GetHWND(), std::move(entry)));
    Video().StopPreview();
    Video().SetStatus(CPreviewVideoControl::kOpenDue);
    Video().Invalidate();
    ASSERT_TRUE(
        WaitUntil([&] { return Status() == CPreviewVideoControl::kPreviewing && window->HasFrameSinceOpen(); }));
    WaitForPresents();
  }
  // Two more pictures presented: the second was drawn after everything the test did before.
  void WaitForPresents() {
    const int presented = memory->presented_count();
    ASSERT_TRUE(WaitUntil([&] { return memory->presented_count() >= presented + 2; }, 20000)) << "nothing presented";
  }
  // Chooses the face in "cmbFont", clicks with the text tool and types; the area the text goes to.
  QRect TypeText(const char* face, QPoint where) {
    auto* fonts = dynamic_cast<dui::CComboUI*>(Control("cmbFont"));
    int item = 0;
    while (item < fonts->GetCount() && fonts->GetItemAt(item)->GetText() != QString::fromUtf8(face)) ++item;
    EXPECT_LT(item, fonts->GetCount()) << face << " is offered";
    fonts->SelectItem(item, false, false);
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, where);
    const auto findEdit = [&] { return window->GetPaintManager().FindControl(QStringLiteral("edtDrawText")); };
    EXPECT_TRUE(WaitUntil([&] { return findEdit() != nullptr; })) << "an edit box where the text goes";
    auto* edit = dynamic_cast<dui::CEditUI*>(findEdit());
    if (edit == nullptr) return {};
    edit->SetText(QStringLiteral("Orvex Text"));
    window->GetPaintManager().SendNotify(edit, QString::fromLatin1(dui::DUI_MSGTYPE_TEXTCHANGED));
    EXPECT_GT(edit->GetFixedWidth(), 48 + 15) << "the edit widens with its text";
    window->GetPaintManager().SendNotify(edit, QString::fromLatin1(dui::DUI_MSGTYPE_KILLFOCUS));
    EXPECT_TRUE(WaitUntil([&] { return findEdit() == nullptr; })) << "the edit is gone";
    return QRect(where - QPoint(10, 10), QSize(400, 100));
  }
  // The red pixels of an area, as last presented, black on white.
  QImage RedMask(QRect area) {
    WaitForPresents();
    QImage mask(area.size(), QImage::Format_Grayscale8);
    mask.fill(255);
    const std::vector<uint8_t> pixels = memory->pixels();
    const int stride = (memory->width() * 3 + 3) / 4 * 4;
    const QRect inside = area.intersected(QRect(0, 0, memory->width(), memory->height()));
    for (int y = inside.top(); y <= inside.bottom(); ++y)
      for (int x = inside.left(); x <= inside.right(); ++x)
        if (IsRed(pixels.data() + std::size_t(y) * stride + x * 3)) mask.setPixel(x - area.left(), y - area.top(), 0);
    return mask;
  }
  static int BlackPixels(const QImage& mask) {
    int count = 0;
    for (int y = 0; y < mask.height(); ++y)
      for (int x = 0; x < mask.width(); ++x)
        if (qGray(mask.pixel(x, y)) < 128) ++count;
    return count;
  }
  // Pixels in which two masks of one size differ.
  static int DifferingPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if ((qGray(a.pixel(x, y)) < 128) != (qGray(b.pixel(x, y)) < 128)) ++count;
    return count;
  }
  // Edges may move by a pixel between runs: a tenth of the drawn pixels may differ.
  static int GoldenTolerance(const QImage& mask) { return BlackPixels(mask) / 10; }
  // ORVEX_VIDEO_UPDATE_GOLDEN=1 writes the golden picture anew.
  static ::testing::AssertionResult MatchesGolden(const QImage& mask, const char* name) {
    const QString path = QStringLiteral(ORVEX_VIDEO_GOLDEN_DIR "/") + QString::fromUtf8(name) + QStringLiteral(".png");
    if (qgetenv("ORVEX_VIDEO_UPDATE_GOLDEN") == "1") mask.save(path);
    const QImage golden = QImage(path).convertToFormat(QImage::Format_Grayscale8);
    if (golden.isNull()) return ::testing::AssertionFailure() << "no golden picture " << path.toStdString();
    if (golden.size() != mask.size()) return ::testing::AssertionFailure() << name << ": size differs";
    const int differing = DifferingPixels(mask, golden);
    if (differing > GoldenTolerance(golden))
      return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ";
    return ::testing::AssertionSuccess();
  }
  static bool IsRed(const uint8_t* bgr) { return bgr[2] > 180 && bgr[1] < 90 && bgr[0] < 90; }
  // Pixels of the pen colour (red) inside a part of the video, in a picture presented from now on.
  int RedPixels(QRect area) { return BlackPixels(RedMask(area)); }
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
  OpenWindowDrawingIntoMemory();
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
  OpenWindowDrawingIntoMemory();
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
  const int presented = memory->presented_count();
  EXPECT_GT(RedPixels(all), 500) << "the shapes are redrawn over the still picture";
  EXPECT_GT(memory->presented_count(), presented) << "presented again while frozen";
  Select("Freeze", false);
  EXPECT_EQ(Status(), CPreviewVideoControl::kPreviewing);
  EXPECT_TRUE(Control("StartRecording")->IsEnabled());
}

TEST_F(VideoDrawTest, ScreenshotOfAFrozenPictureWithDrawings) {
  OpenWindow();
  SetSlider("Line_width_slider", 30);
  Press("video_oval");
  Drag(At(0.2, 0.2), At(0.6, 0.8));
  Select("Freeze", true);
  Press("video_slash");
  Drag(At(0.1, 0.9), At(0.9, 0.1));
  Press("Color4");
  Press("video_rectangle");
  Drag(At(0.55, 0.15), At(0.85, 0.45));
  SaveScreenshot(QStringLiteral("frozen_with_drawings"));
}

TEST_F(VideoDrawTest, CurveSamplerRunsFromPressToRelease) {
  OpenWindowDrawingIntoMemory();
  Press("video_curve");
  SetSlider("Line_width_slider", 30);
  MovePointer(At(0.3, 0.5));
  QTest::mousePress(Surface(), Qt::LeftButton, {}, At(0.3, 0.5));
  EXPECT_TRUE(window->HasCurveSampler());
  for (int step = 1; step <= 10; ++step) {
    const QPoint point = At(0.3 + 0.04 * step, 0.5 + 0.02 * step);
    QTest::mouseMove(Surface(), point);
    MovePointerAndTick(point);
  }
  QTest::mouseRelease(Surface(), Qt::LeftButton, {}, At(0.7, 0.7));
  EXPECT_FALSE(window->HasCurveSampler());
  EXPECT_GT(RedPixels(QRect(QPoint(0, 0), Surface()->size())), 100) << "the sampled curve";
}

// A stroke whose pointer creeps by 2 pixels a tick gets no points; by 4 pixels a tick it draws.
TEST_F(VideoDrawTest, CurvePointsOnlyWhereThePointerMovedMoreThanTwoPixels) {
  OpenWindowDrawingIntoMemory();
  Press("video_curve");
  SetSlider("Line_width_slider", 30);
  const auto stroke = [&](QPoint start, int perTick) {
    MovePointer(start);
    QTest::mousePress(Surface(), Qt::LeftButton, {}, start);
    QPoint point = start;
    for (int tick = 0; tick < 12; ++tick) {
      point += QPoint(perTick, 0);
      MovePointerAndTick(point);
    }
    QTest::mouseRelease(Surface(), Qt::LeftButton, {}, point);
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

TEST_F(VideoDrawTest, TextToolDrawsTheTypedTextInTheChosenFace) {
  OpenWindowDrawingIntoMemory();
  Press("Color1");
  Press("optText");
  EXPECT_TRUE(Control("cmbFont")->IsEnabled());
  EXPECT_TRUE(Control("sldFontSize")->IsEnabled());
  SetSlider("sldFontSize", 48);
  // The serif text is the golden picture; the same text in a sans face is not.
  const QRect serifArea = TypeText("DejaVu Serif", At(0.1, 0.15));
  const QRect sansArea = TypeText("DejaVu Sans", At(0.1, 0.6));
  const QImage serif = RedMask(serifArea);
  EXPECT_GT(BlackPixels(serif), 500) << "the text is drawn in red at the click";
  EXPECT_TRUE(MatchesGolden(serif, "text_tool_serif"));
  EXPECT_GT(DifferingPixels(serif, RedMask(sansArea)), GoldenTolerance(serif)) << "the face follows the choice";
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
