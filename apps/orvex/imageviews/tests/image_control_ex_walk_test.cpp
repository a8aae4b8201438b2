// A user's walk through the main view in a window sized like the main window's picture panel,
// on a generated 4608 x 3456 page, with golden screenshots of what the view shows.
#include <dui/dui.h>
#include <gtest/gtest.h>
#include <win/text.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <cstdio>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app_paths.h"
#include "controls/rubber_band.h"
#include "image_files.h"
#include "imageviews/image_control_ex.h"
#include "imageviews/multiple_rect_control.h"
#include "test_support/temporary_folder.h"
#include "window_test_support.h"

// Qt's X11 client reads one byte past a string libxkbcommon hands it; the sanitizer's strndup
// check would end the walk there, in code that is not ours.
extern "C" const char* __asan_default_options() { return "intercept_strndup=0"; }

namespace {

// The walk runs in a real X11 window when there is a display (the tests' Xvfb), else offscreen;
// chosen before the test environment makes the application.
const bool g_platform_chosen = [] {
  if (std::getenv("DISPLAY") != nullptr) ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  return true;
}();

constexpr int kPanelWidth = 1600;
constexpr int kPanelHeight = 1000;

const char16_t* const kSkin =
    uR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="1600,1000">
  <VerticalLayout name="imgpanel" bkcolor="#FFF0F0F0"/>
</Window>)";

// What the main window gives the view: the picture panel, the frame's overlays, the numbered
// rectangles, wheel zoom, and the page fitted to the panel's height.
class ViewHost : public dui::WindowImplBase, public IImageControlExOwner {
 public:
  SIZE GetImagePanelRect(RECT* rect) override {
    *rect = m_panel->GetPos();
    return SIZE{rect->right - rect->left, rect->bottom - rect->top};
  }

  void InitWindow() override {
    m_panel = dui::FindControlAs<dui::CVerticalLayoutUI>(m_pm, u"imgpanel");
    view = new ImageControlEx(this);
    view->SetFloat(true);
    m_panel->Add(view);
    rects = new CMultipleRectControl;
    rects->SetName(QStringLiteral("MultipleRectControl"));
    rects->SetMaxRectCount(9);
    rects->SetActive(0);
    view->Add(rects);
    band = new RubberBandControl;
    band->SetFloat(true);
    band->SetVisible(false);
    view->Add(band);
    label = new dui::CLabelUI;
    label->SetFloat(true);
    label->SetTextColor(0xFFFFFFFF);
    label->SetBkColor(0xA0202020);
    label->SetTextPadding(RECT{6, 0, 0, 0});
    label->SetVisible(false);
    view->Add(label);
    view->SetRubberBand(band);
    view->SetSizeLabel(label);
    view->CreateCornerButtons();
  }

  // The page fitted to the panel's height and centred, as the main window's default mode shows it.
  void Fit() {
    const RECT panel = m_panel->GetPos();
    const int W = panel.right - panel.left;
    const int H = panel.bottom - panel.top;
    int w = view->GetImageWidth();
    int h = view->GetImageHeight();
    if (h > H) {
      w = std::min(static_cast<int>(static_cast<float>(w) * H / h), W);
      h = H;
    }
    const int left = panel.left + (W - w) / 2;
    const int top = panel.top + (H - h) / 2;
    view->SetPos(RECT{left, top, left + w, top + h});
    m_pm.Invalidate();
  }

  ImageControlEx* view = nullptr;
  CMultipleRectControl* rects = nullptr;
  RubberBandControl* band = nullptr;
  dui::CLabelUI* label = nullptr;

 protected:
  QString GetWindowClassName() const override { return QStringLiteral("ViewHost"); }
  QString GetSkinFolder() override { return startup_test::ProgramFolder() + QStringLiteral("skin/Language/"); }
  QString GetSkinFile() override { return QString::fromUtf16(kSkin); }

  LRESULT OnMouseWheel(UINT, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
    const QPoint at = GetWidget()->mapFromGlobal(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
    view->ZoomAt(GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? 1.1f : 0.9f, at.x(), at.y());
    m_pm.Invalidate();
    bHandled = true;
    return 0;
  }

 private:
  dui::CVerticalLayoutUI* m_panel = nullptr;
};

// A page like a camera's: paper with ruled lines of text and a photograph-like gradient block.
cv::Mat generated_page() {
  cv::Mat page(3456, 4608, CV_8UC3, cv::Scalar(236, 242, 245));
  for (int y = 300; y < 3100; y += 90) {
    for (int x = 400; x < 4200; x += 260) cv::rectangle(page, {x, y}, {x + 200, y + 30}, cv::Scalar(60, 50, 40), -1);
  }
  for (int y = 0; y < 900; ++y) {
    const auto shade = static_cast<uchar>(60 + y / 6);
    cv::line(page, {2600, 1200 + y}, {4200, 1200 + y}, cv::Scalar(shade, 120, 200 - y / 8));
  }
  return page;
}

// What is painted may differ from the golden picture by font hinting and smoothing, a few pixels;
// a missing frame, label or rectangle is thousands.
void expect_like_golden(const QImage& shown, const QString& name) {
  const QString golden_path = QString::fromLocal8Bit(std::getenv("ORVEX_SOURCE_DIR")) +
                              QStringLiteral("/apps/orvex/imageviews/tests/golden/") + name + QStringLiteral(".png");
  const QImage golden = QImage(golden_path).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(golden.isNull()) << golden_path.toStdString();
  const QImage picture = shown.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(picture.size(), golden.size()) << name.toStdString();
  long long off = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb a = picture.pixel(x, y);
      const QRgb b = golden.pixel(x, y);
      const int difference =
          std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
      if (difference > 24) ++off;
    }
  }
  EXPECT_LT(off, picture.width() * picture.height() / 5000) << name.toStdString() << ": " << off << " pixels differ";
}

void wheel(QWidget* widget, QPoint at, int delta) {
  QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}

// A move of the pointer with no button held, sent to the widget itself: through the display it
// would move the pointer every test on the shared X server uses, and reach whatever window lies on
// top there.
void hover(QWidget* widget, QPoint at) {
  QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

void drag(QWidget* widget, QPoint from, QPoint to) {
  hover(widget, from);
  QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
  for (int step = 1; step <= 4; ++step) QTest::mouseMove(widget, from + (to - from) * step / 4);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, to);
}

class ViewWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_temp = g_appPaths.tempFolder;
    g_appPaths.tempFolder = win::utf8_to_utf16(folder.path().string() + "/");
    page_file = folder / "page.jpg";
    ASSERT_TRUE(cv::imwrite(page_file.string(), generated_page(), {cv::IMWRITE_JPEG_QUALITY, 90}));
    ASSERT_TRUE(SetTavoJpegDpi(page_file, 300));
    ASSERT_NE(host.Create(nullptr, QStringLiteral("view"), dui::UI_WNDSTYLE_FRAME, 0, 0, 0, kPanelWidth, kPanelHeight),
              nullptr);
    host.ShowWindow(true);
    widget = host.GetWidget();
    ASSERT_TRUE(startup_test::WaitUntil([this] {
      RECT panel{};
      return host.view != nullptr && host.GetImagePanelRect(&panel).cx == kPanelWidth;
    }));
    ASSERT_EQ(host.view->SetImageFile(win::utf8_to_utf16(page_file.string())), 3);
    host.Fit();
    settle();
  }
  void TearDown() override {
    host.Close();
    startup_test::WaitUntil([] { return false; }, 50);
    g_appPaths.tempFolder = saved_temp;
  }

  void settle() {
    host.GetPaintManager().Invalidate();
    startup_test::WaitUntil([] { return false; }, 30);
  }

  QImage shot(const QString& name) {
    settle();
    startup_test::SaveScreenshot(host, name, QStringLiteral("imageview"));
    return host.GetPaintManager().RenderToImage();
  }

  test_support::TemporaryFolder folder;
  std::u16string saved_temp;
  std::filesystem::path page_file;
  ViewHost host;
  QWidget* widget = nullptr;
};

TEST_F(ViewWalk, ZoomFrameCropTurnsAdjustRectanglesAndSave) {
  ImageControlEx& view = *host.view;
  const RECT fitted = view.GetPos();
  EXPECT_EQ(fitted.right - fitted.left, 1333);
  EXPECT_EQ(fitted.bottom - fitted.top, kPanelHeight);
  expect_like_golden(shot(QStringLiteral("walk_shadow_frame")), QStringLiteral("walk_shadow_frame"));

  // Wheel zoom in twice about the panel's centre, then out twice: back to (nearly) the fitted view.
  wheel(widget, QPoint(800, 500), 120);
  wheel(widget, QPoint(800, 500), 120);
  const RECT zoomed = view.GetPos();
  EXPECT_GT(zoomed.right - zoomed.left, 1333 * 1.2);
  wheel(widget, QPoint(800, 500), -120);
  wheel(widget, QPoint(800, 500), -120);
  EXPECT_NEAR(view.GetPos().right - view.GetPos().left, 1333 * 1.21 * 0.81, 3);
  host.Fit();
  settle();

  // The cursor tells the mode: panning, the brush at its size, the frame tools.
  hover(widget, QPoint(300, 800));
  EXPECT_EQ(widget->cursor().shape(), Qt::SizeAllCursor);
  view.SetCurveMode(true);
  view.SetBrushSize(20);
  hover(widget, QPoint(310, 800));
  EXPECT_EQ(widget->cursor().shape(), Qt::BitmapCursor);
  view.SetCurveMode(false);

  // A frame drawn over the page lifts its region; moved, resized, then dropped by a click beside it.
  view.SetMode(ImageControlEx::kModeFrameSelect);
  hover(widget, QPoint(300, 810));
  EXPECT_EQ(widget->cursor().shape(), Qt::CrossCursor);
  drag(widget, QPoint(500, 300), QPoint(900, 600));
  host.label->SetVisible(true);  // the main window shows the label once a frame is drawn
  EXPECT_EQ(g_lastGrabResult, 1);
  ASSERT_TRUE(host.band->IsOwnVisible());
  EXPECT_TRUE(dui::EqualRect(host.band->GetPos(), RECT{500, 300, 900, 600}));
  expect_like_golden(shot(QStringLiteral("walk_frame_label_corners")), QStringLiteral("walk_frame_label_corners"));
  EXPECT_EQ(host.label->GetText(), QStringLiteral("400 x 300"));
  EXPECT_TRUE(view.GetCornerLayout()->IsOwnVisible());
  drag(widget, QPoint(700, 450), QPoint(800, 500));
  EXPECT_TRUE(dui::EqualRect(host.band->GetPos(), RECT{600, 350, 1000, 650}));
  // Its right edge taken from just outside the frame.
  hover(widget, QPoint(1006, 500));
  EXPECT_EQ(widget->cursor().shape(), Qt::SizeHorCursor);
  drag(widget, QPoint(1006, 500), QPoint(1056, 500));
  EXPECT_TRUE(dui::EqualRect(host.band->GetPos(), RECT{600, 350, 1056, 650}));
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(300, 800));
  EXPECT_FALSE(host.band->IsOwnVisible());
  EXPECT_EQ(view.IsModified(), 1);
  shot(QStringLiteral("walk_selection_dropped"));

  // Crop in the cut mode, then a quarter turn, 7 degrees and contrast +2.
  view.SetMode(ImageControlEx::kModeCut);
  drag(widget, QPoint(300, 150), QPoint(1300, 850));
  const cv::Rect cut = view.GetSelectionInImage();
  view.CropToSelection(0);
  EXPECT_EQ(view.GetWorkingImage()->size(), cut.size());
  view.RotationImage(0, QStringLiteral("R"));
  EXPECT_EQ(view.GetWorkingImage()->size(), cv::Size(cut.height, cut.width));
  view.RotateAnyAngle(7);
  const cv::Mat* turned = view.GetWorkingImage();
  EXPECT_EQ(turned->at<cv::Vec3b>(0, 0), cv::Vec3b(255, 255, 255)) << "the corner the turn uncovered";
  // Adjustment starts from the last loaded page: the main window saves the turn before it.
  ASSERT_EQ(view.SaveEx(win::utf8_to_utf16(page_file.string()), 90), FileProblem::kNone);
  view.ReloadImage();
  view.ImgPropertyAdjust(0, 100 + 10 * 2, 0, 1);
  host.Fit();
  shot(QStringLiteral("walk_cropped_turned_adjusted"));

  // Three numbered rectangles.
  view.SetMode(ImageControlEx::kModeRectangles);
  const RECT shown = view.GetPos();
  for (int i = 0; i < 3; ++i) {
    const int left = shown.left + 60 + 220 * i;
    drag(widget, QPoint(left, shown.top + 100), QPoint(left + 180, shown.top + 260));
  }
  EXPECT_EQ(host.rects->GetRectCount(), 3);
  EXPECT_EQ(host.rects->GetLabel(2), QStringLiteral("3"));
  expect_like_golden(shot(QStringLiteral("walk_numbered_rectangles")), QStringLiteral("walk_numbered_rectangles"));

  const auto saved = folder / "saved.jpg";
  ASSERT_TRUE(cv::imwrite(saved.string(), cv::Mat(8, 8, CV_8UC3, cv::Scalar(0))));
  ASSERT_TRUE(SetTavoJpegDpi(saved, 300));
  EXPECT_EQ(view.SaveEx(win::utf8_to_utf16(saved.string()), 90), FileProblem::kNone);
  const cv::Mat written = cv::imread(saved.string());
  EXPECT_EQ(written.size(), view.GetWorkingImage()->size());
  int dpi = 0;
  EXPECT_TRUE(GetTavoJpegDpi(saved, &dpi));
  EXPECT_EQ(dpi, 300);
}

}  // namespace
