// The scan window on the virtual camera with the real engine, under X11: start, captures into
// the strip, the counts, closing and the resolution stamped into the pages; screenshots.
#include <dui/find_control.h>
#include <test_support/display.h>
#include <test_support/virtual_camera_folder.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>

#include "foundation/conctrl_ini.h"
#include "foundation/image_files.h"
#include "foundation/page_list.h"
#include "scanning/preview_camera_control.h"
#include "scanning/scan_window.h"
#include "scanning_test_env.h"
#include "window_test_support.h"

namespace {

namespace fs = std::filesystem;

class FakeScanHost : public ScanHostWindow {
 public:
  HWND HostWindowHandle() const override { return nullptr; }
  void SetCaptureWindowKind(int kind) override { captureWindowKind = kind; }
  void DisableCloseButton() override { closeButtonEnabled = false; }
  void EnableCloseButton() override { closeButtonEnabled = true; }
  int CheckFileValidityWithWndMsg(const std::u16string& path, const char*) override {
    return fs::exists(CPublicData::UnicodeToUtf8(path)) ? 0 : 1;
  }
  void ShowExposureOptions(HWND) override { ++exposureRequests; }

  int captureWindowKind = 0;
  bool closeButtonEnabled = true;
  int exposureRequests = 0;
};

// A page of text on white paper, as the camera would see a printed sheet.
void write_text_page(const fs::path& file) {
  cv::Mat page(1100, 850, CV_8UC3, cv::Scalar(250, 250, 250));
  for (int line = 0; line < 12; ++line) {
    cv::putText(page, "Orvex scanning test page line " + std::to_string(line + 1), {60, 120 + line * 70},
                cv::FONT_HERSHEY_SIMPLEX, 1.1, cv::Scalar(20, 20, 20), 2);
  }
  ASSERT_TRUE(cv::imwrite(file.string(), page));
}

// What the X server shows of the window, the engine's drawing of the picture included.
void grab_screen(const char* name) {
  const QString folder = QStringLiteral("screenshots/scan");
  fs::create_directories(folder.toStdString());
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(screen->grabWindow(0).save(folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".png")));
}

class ScanWindowTest : public scanning_test::CameraTestEnvironment {
 protected:
  void SetUp() override {
    if (!test_support::has_display() || QGuiApplication::platformName() != QLatin1String("xcb")) {
      GTEST_SKIP() << "needs an X11 display";
    }
    CameraTestEnvironment::SetUp();
    fs::create_directories(folder / "storage");
    g_appPaths.storageFolder = Wide(folder / "storage");
    g_appPaths.programFolder = startup_test::ProgramFolder().toStdU16String();
    g_conctrlIni.Init(g_appPaths.programFolder, Wide(folder / "info") + u"/", u"config.ini");
    g_nScanMode = kScanAppend;
    g_nCurrentPage = -1;
    g_nCustomResolution = -1;
    StoragePathChecked = 0;
    camera_ = std::make_unique<test_support::VirtualCameraFolder>("rate 15\npage 600000\n");
    write_text_page(camera_->path() / "page0.jpg");
  }

  void TearDown() override {
    window_.reset();
    camera_.reset();
    CameraTestEnvironment::TearDown();
  }

  void open_window() {
    window_ = std::make_unique<ScanPreviewWindow>(&host_);
    ASSERT_NE(window_->Create(nullptr, QStringLiteral("ScanPreviewWindow"), dui::WS_VISIBLE, 0), nullptr)
        << window_->GetSkinError().toStdString();
    window_->ShowWindow(true, true);
    // Xvfb runs no window manager to make the window full screen.
    window_->SetWindowPos(0, 0, 1920, 1080);
  }

  void click(const char16_t* name) {
    dui::CControlUI* control = window_->GetPaintManager().FindControl(QString::fromUtf16(name));
    ASSERT_NE(control, nullptr);
    const RECT pos = control->GetPos();
    QTest::mouseClick(window_->GetWidget(), Qt::LeftButton, {},
                      QPoint((pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2));
  }

  bool enabled(const char16_t* name) {
    dui::CControlUI* control = window_->GetPaintManager().FindControl(QString::fromUtf16(name));
    return control && control->IsEnabled();
  }

  void wait_for_camera() {
    ASSERT_TRUE(startup_test::WaitUntil([&] { return host_.captureWindowKind == 1; }, 10000));
    ASSERT_TRUE(startup_test::WaitUntil([&] { return !window_->IsWaitDialogShown(); }, 30000)) << Log();
    ASSERT_TRUE(startup_test::WaitUntil([&] { return enabled(u"GetPhoto"); }, 10000));
  }

  void capture_and_wait(std::size_t pages_after) {
    ASSERT_TRUE(startup_test::WaitUntil([&] { return enabled(u"GetPhoto"); }, 5000));
    click(u"GetPhoto");
    ASSERT_TRUE(startup_test::WaitUntil(
        [&] {
          const ScanCaptureCounters& counters = window_->Results().Counters();
          return window_->Results().Pages().size() == pages_after &&
                 counters.PageResultCount == counters.PageSourceCount &&
                 counters.PageResultCount >= static_cast<int>(pages_after);
        },
        30000));
  }

  FakeScanHost host_;
  std::unique_ptr<test_support::VirtualCameraFolder> camera_;
  std::unique_ptr<ScanPreviewWindow> window_;
};

TEST_F(ScanWindowTest, CapturesLandInTheStripAndCloseStampsTheirResolution) {
  open_window();
  ASSERT_TRUE(startup_test::WaitUntil([&] { return window_->IsWaitDialogShown(); }, 10000));
  grab_screen("waiting");
  wait_for_camera();
  startup_test::WaitUntil([] { return false; }, 1500);
  grab_screen("live");

  capture_and_wait(1);
  capture_and_wait(2);
  const std::vector<ImageUnitCells> pages = window_->Results().Pages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(pages[0].filePath, pages[1].filePath);
  for (const ImageUnitCells& page : pages) {
    const std::string file = CPublicData::UnicodeToUtf8(page.filePath);
    EXPECT_TRUE(fs::exists(file)) << file;
    // The first scan window of the run takes the default storage folder.
    EXPECT_EQ(fs::path(file).parent_path(), folder / "storage");
    EXPECT_EQ(page.scanStyle, 2);
    EXPECT_GT(page.dpi, 0);
  }
  EXPECT_EQ(window_->GetPaintManager().FindControl(QStringLiteral("Label_count_scan"))->GetText(), QStringLiteral("2"));
  startup_test::WaitUntil([] { return false; }, 1500);
  grab_screen("strip_after_captures");

  click(u"closebtn");
  ASSERT_TRUE(startup_test::WaitUntil([&] { return window_->GetHWND() == nullptr; }, 10000));
  EXPECT_FALSE(host_.closeButtonEnabled);
  EXPECT_EQ(g_conctrlIni.GetString(u"ScanStyle", u"ScanStyle_Name", u""), u"style_singlePage");
  for (const ImageUnitCells& page : pages) {
    int dpi = 0;
    EXPECT_TRUE(GetTavoJpegDpi(fs::path(CPublicData::UnicodeToUtf8(page.filePath)), &dpi));
    EXPECT_EQ(dpi, page.dpi);
  }
}

}  // namespace
