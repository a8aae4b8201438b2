// The scan window on the virtual camera with the real engine, under X11: start, captures into
// the strip, the counts, closing and the resolution stamped into the pages; screenshots.
#include <dui/find_control.h>
#include <test_support/display.h>
#include <test_support/file_size_limit.h>
#include <test_support/virtual_camera_folder.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include "foundation/conctrl_ini.h"
#include "foundation/controls/preview_strip.h"
#include "foundation/image_files.h"
#include "foundation/page_list.h"
#include "foundation/skin_frame.h"
#include "foundation/translate_xml.h"
#include "scanning/front_back.h"
#include "scanning/preview_camera_control.h"
#include "scanning/scan_opener.h"
#include "scanning/scan_window.h"
#include "scanning_test_env.h"
#include "skin_controls.h"
#include "window_test_support.h"
#include "x_window_cover.h"

namespace {

namespace fs = std::filesystem;

// The engine's page step on a capture runs under the sanitizers beside the live pictures of every
// scan window the parallel test run has open: a loaded machine has taken over 30 s for a spread.
constexpr int kPageStepMs = 120000;

class FakeScanHost : public ScanHostWindow {
 public:
  HWND HostWindowHandle() const override { return nullptr; }
  void SetCaptureWindowKind(int kind) override { captureWindowKind = kind; }
  void DisableCloseButton() override { closeButtonEnabled = false; }
  void EnableCloseButton() override { closeButtonEnabled = true; }
  int CheckFileValidityWithWndMsg(const std::u16string& path, const char*) override {
    return fs::exists(CPublicData::UnicodeToUtf8(path)) ? 0 : 1;
  }
  // Opens the popup the main window opens, when asked to.
  void ShowExposureOptions(HWND scanWindow, dui::CControlUI* button) override {
    ++exposureRequests;
    exposureButton = button;
    if (opensExposurePopup)
      exposurePopup = new CSkinFrame(scanWindow, button, u"ScanToolbarExpLabelOption.xml", 0, CSkinFrame::kExposure);
  }

  int captureWindowKind = 0;
  bool closeButtonEnabled = true;
  int exposureRequests = 0;
  dui::CControlUI* exposureButton = nullptr;
  bool opensExposurePopup = false;
  CSkinFrame* exposurePopup = nullptr;  // valid until it closes
};

// A page of text on white paper, as the camera would see a printed sheet.
cv::Mat text_page() {
  cv::Mat page(1100, 850, CV_8UC3, cv::Scalar(250, 250, 250));
  for (int line = 0; line < 12; ++line) {
    cv::putText(page, "Orvex scanning test page line " + std::to_string(line + 1), {60, 120 + line * 70},
                cv::FONT_HERSHEY_SIMPLEX, 1.1, cv::Scalar(20, 20, 20), 2);
  }
  return page;
}

// An open book: two text pages side by side with a dark gutter.
cv::Mat spread_page() {
  cv::Mat spread;
  cv::hconcat(text_page(), text_page(), spread);
  cv::line(spread, {spread.cols / 2, 0}, {spread.cols / 2, spread.rows}, cv::Scalar(90, 90, 90), 3);
  return spread;
}

// Two white cards apart on the dark desk.
cv::Mat two_cards() {
  cv::Mat desk(1100, 1500, CV_8UC3, cv::Scalar(40, 40, 40));
  for (int x : {120, 830}) {
    cv::rectangle(desk, cv::Rect(x, 300, 550, 350), cv::Scalar(245, 245, 245), cv::FILLED);
    cv::putText(desk, "CARD", {x + 150, 500}, cv::FONT_HERSHEY_SIMPLEX, 3, cv::Scalar(20, 20, 20), 6);
  }
  return desk;
}

// A sheet with a QR code in its upper half and a line of text under it.
cv::Mat qr_page(const std::string& text) {
  cv::Mat page(1100, 850, CV_8UC3, cv::Scalar(250, 250, 250));
  cv::Mat code;
  cv::QRCodeEncoder::create()->encode(text, code);
  cv::Mat big;
  cv::resize(code, big, cv::Size(400, 400), 0, 0, cv::INTER_NEAREST);
  cv::cvtColor(big, big, cv::COLOR_GRAY2BGR);
  big.copyTo(page(cv::Rect(225, 150, 400, 400)));
  cv::putText(page, "Orvex barcode page", {200, 700}, cv::FONT_HERSHEY_SIMPLEX, 1.3, cv::Scalar(20, 20, 20), 2);
  return page;
}

// Nothing but the desk.
cv::Mat blank_desk() { return cv::Mat(1100, 1500, CV_8UC3, cv::Scalar(40, 40, 40)); }

std::string test_output(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  return output;
}

// Closes a window of the program once it shows: by its class name, and by its title when one is
// given; seen tells whether it showed.
void close_window_when_shown(const char* class_name, const char* title, bool& seen) {
  QMetaObject::invokeMethod(
      qApp,
      [class_name, title, &seen] {
        QWidget* window = nullptr;
        startup_test::WaitUntil([&] {
          for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String(class_name) && widget->isVisible() &&
                (!*title || widget->windowTitle() == QString::fromUtf8(title))) {
              window = widget;
            }
          }
          return window != nullptr;
        });
        seen = window != nullptr;
        if (window) window->close();
      },
      Qt::QueuedConnection);
}

void close_message_box_when_shown(bool& seen) { close_window_when_shown("MsgDialog", "", seen); }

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
  }

  // The camera shows the pages in turn, each for page_ms.
  void use_camera(const std::vector<cv::Mat>& pages, const std::string& script = {}, int page_ms = 600000) {
    camera_ =
        std::make_unique<test_support::VirtualCameraFolder>("rate 15\npage " + std::to_string(page_ms) + "\n" + script);
    for (std::size_t i = 0; i < pages.size(); ++i) {
      ASSERT_TRUE(cv::imwrite((camera_->path() / ("page" + std::to_string(i) + ".jpg")).string(), pages[i]));
    }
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

  // Waits until every answer of the engine arrived and the window holds pages_after pages.
  void wait_for_results(int results_before, std::size_t pages_after) {
    ASSERT_TRUE(startup_test::WaitUntil(
        [&] {
          const ScanCaptureCounters& counters = window_->Results().Counters();
          return window_->Results().Pages().size() == pages_after && counters.AllAnswered() &&
                 counters.PageResultCount + counters.PageFailedCount > results_before;
        },
        kPageStepMs))
        << "pages " << window_->Results().Pages().size() << ", sources "
        << window_->Results().Counters().PageSourceCount << ", results "
        << window_->Results().Counters().PageResultCount << "\n"
        << Log();
  }

  void capture_and_wait(std::size_t pages_after) {
    ASSERT_TRUE(startup_test::WaitUntil([&] { return enabled(u"GetPhoto"); }, 5000));
    const ScanCaptureCounters& counters = window_->Results().Counters();
    const int answers_before = counters.PageResultCount + counters.PageFailedCount;
    click(u"GetPhoto");
    ASSERT_NO_FATAL_FAILURE(wait_for_results(answers_before, pages_after));
  }

  // Which of the strip's arrows are enabled, as "TopArrow LastPageArrow NextPageArrow BottomArrow"
  // with "-" for a disabled one.
  std::string strip_arrows() {
    std::string shown;
    for (const char16_t* name : {u"TopArrow", u"LastPageArrow", u"NextPageArrow", u"BottomArrow"}) {
      if (!shown.empty()) shown += ' ';
      shown += enabled(name) ? QString::fromUtf16(name).toStdString() : "-";
    }
    return shown;
  }
  bool strip_arrows_become(const std::string& wanted) {
    return startup_test::WaitUntil([&] { return strip_arrows() == wanted; }, 5000);
  }

  // The text of the tip over the picture, empty while none shows.
  QString tip_text() const {
    CFlashPopup* tip = window_->FailureTip();
    const dui::CControlUI* text = tip ? tip->GetPaintManager().FindControl(QStringLiteral("TextTip")) : nullptr;
    return text ? text->GetText() : QString();
  }

  void close_window() {
    click(u"closebtn");
    ASSERT_TRUE(startup_test::WaitUntil([&] { return window_->GetHWND() == nullptr; }, 10000));
  }

  // Whether the screen shows this window outside its picture: other tests' windows share the
  // X server and may lie over it.
  bool screen_shows_window(const QImage& screen) {
    const QImage own = window_->GetPaintManager().RenderToImage().convertToFormat(QImage::Format_RGB32);
    const RECT picture = window_->GetPaintManager().FindControl(QStringLiteral("previewHor"))->GetPos();
    int differing = 0;
    int compared = 0;
    for (int y = 0; y < std::min(own.height(), screen.height()); y += 4) {
      for (int x = 0; x < std::min(own.width(), screen.width()); x += 4) {
        if (x >= picture.left && x < picture.right && y >= picture.top && y < picture.bottom) continue;
        ++compared;
        if (own.pixel(x, y) != screen.pixel(x, y)) ++differing;
      }
    }
    return compared > 0 && differing * 50 < compared;
  }

  // True when no other program's window lies over the top-level window holding widget: the X
  // server shows whatever is on top.
  static bool uncovered(const QWidget* widget) {
    std::set<unsigned long> ours;
    for (const QWindow* own : QGuiApplication::allWindows())
      if (own->handle() != nullptr) ours.insert(own->winId());
    return IsTopLevelUncovered(widget->window()->winId(), ours);
  }

  // What the X server shows of the window, the engine's drawing of the picture included; the
  // window and its picture are raised, in this program's turn at the screen, until the screen shows
  // them and no other program's window (another test's scan window looks the same) covers them.
  void grab_screen(const char* name) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ScreenTurn turn;
    startup_test::WaitUntil([&] { return turn.TryTake(); }, 10000);
    QImage shot;
    for (int attempt = 0; attempt < 20; ++attempt) {
      QWidget* picture = window_->CameraControl() ? window_->CameraControl()->GetWidget() : nullptr;
      for (QWidget* widget : {window_->GetWidget(), picture}) {
        if (!widget) continue;
        widget->raise();
        widget->activateWindow();
      }
      // This test's popups (wait, aspect) stay above the window.
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget != window_->GetWidget() && widget != picture) widget->raise();
      }
      startup_test::WaitUntil([] { return false; }, 200);
      shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
      if (screen_shows_window(shot) && uncovered(window_->GetWidget()) && (!picture || uncovered(picture))) break;
    }
    const QString folder = QStringLiteral("screenshots/scan");
    fs::create_directories(folder.toStdString());
    ASSERT_TRUE(shot.save(folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".png")));
  }

  // The mean grey (0..255) the screen shows of the camera's picture, the window and its picture
  // raised first: other tests' windows share the X server.
  double picture_brightness() {
    QWidget* picture = window_->CameraControl()->GetWidget();
    // Grabbed in this program's turn at the screen and only while no other program's window lies
    // over the picture: the X server shows whatever is on top.
    ScreenTurn turn;
    QImage shot;
    const bool clear = startup_test::WaitUntil(
        [&] {
          if (!turn.TryTake()) return false;
          window_->GetWidget()->raise();
          picture->raise();
          startup_test::WaitUntil([] { return false; }, 50);
          if (!uncovered(picture)) return false;
          const QPoint origin = picture->mapToGlobal(QPoint(0, 0));
          shot = QGuiApplication::primaryScreen()
                     ->grabWindow(0, origin.x(), origin.y(), picture->width(), picture->height())
                     .toImage()
                     .convertToFormat(QImage::Format_Grayscale8);
          return uncovered(picture);
        },
        10000);
    if (!clear || shot.isNull()) return -1;
    double sum = 0;
    for (int y = 0; y < shot.height(); ++y) {
      const uchar* row = shot.constScanLine(y);
      for (int x = 0; x < shot.width(); ++x) sum += row[x];
    }
    return sum / (double(shot.width()) * shot.height());
  }

  static std::string utf8(const std::u16string& text) { return CPublicData::UnicodeToUtf8(text); }
  static cv::Size size_of(const std::u16string& path) {
    const cv::Mat image = cv::imread(utf8(path));
    return image.size();
  }

  FakeScanHost host_;
  std::unique_ptr<test_support::VirtualCameraFolder> camera_;
  std::unique_ptr<ScanPreviewWindow> window_;
};

// Every control the window's code looks up, with the class the code takes it as.
template <class T>
bool is_a(dui::CControlUI* control) {
  return dynamic_cast<T*>(control) != nullptr;
}

TEST_F(ScanWindowTest, CapturesLandInTheStripAndCloseStampsTheirResolution) {
  use_camera({text_page()});
  open_window();
  const dui::CPaintManagerUI& skin = window_->GetPaintManager();
  for (const char16_t* name : {u"model_color",
                               u"model_shading",
                               u"model_seal",
                               u"model_gray",
                               u"model_throld",
                               u"model_auto",
                               u"model_unchanged",
                               u"SinglePage",
                               u"MulPage",
                               u"AreaScansPage",
                               u"SrcPage",
                               u"SynthesisPage",
                               u"SynthesisPageBK",
                               u"SinglePageBK",
                               u"MulPageBK",
                               u"AreaScansPageBK",
                               u"RotateLeft",
                               u"RotateRight",
                               u"BtnBarcodeSelect",
                               u"BtnBarcodeSelectNameFile",
                               u"BtnBarcodeSelectScan",
                               u"BtnBarcodeNameFile",
                               u"BtnBarcode",
                               u"optA3",
                               u"optA4",
                               u"BuzzerSwitch",
                               u"GetPhotoOption"}) {
    EXPECT_TRUE(is_a<dui::COptionUI>(skin.FindControl(QString::fromUtf16(name))))
        << QString::fromUtf16(name).toStdString();
  }
  for (const char16_t* name : {u"StartRecording", u"StopRecording", u"GetPhoto", u"setpath_btn"}) {
    EXPECT_TRUE(is_a<dui::CButtonUI>(skin.FindControl(QString::fromUtf16(name))))
        << QString::fromUtf16(name).toStdString();
  }
  for (const char16_t* name : {u"pic_list", u"Label_count_handle", u"Label_count_scan", u"labRecordingTime"}) {
    EXPECT_TRUE(is_a<dui::CLabelUI>(skin.FindControl(QString::fromUtf16(name))))
        << QString::fromUtf16(name).toStdString();
  }
  EXPECT_TRUE(is_a<dui::CContainerUI>(skin.FindControl(QStringLiteral("previewContainer"))));
  EXPECT_TRUE(is_a<CMyDuiPreviewListUI>(skin.FindControl(QStringLiteral("preview_list"))));
  for (const char16_t* name :
       {u"background",        u"tool_bar",        u"previewHor",        u"previewVer", u"AnimLayoutBk",
        u"Pt2Right",          u"NameSetting",     u"SettingBtn",        u"HelpBtn",    u"btnTrainingIcon",
        u"closebtn",          u"setlistmenu_btn", u"ExpLabelOptionBtn", u"TopArrow",   u"BottomArrow",
        u"LastPageArrow",     u"NextPageArrow",   u"BtnAutoFocus",      u"4to3",       u"16to9",
        u"SinglePageSetting", u"MulPageSetting",  u"SynthSetting",      u"ColorModel", u"PageModel",
        u"SetBuzzer",         u"horMulPage",      u"horRecord"}) {
    EXPECT_NE(skin.FindControl(QString::fromUtf16(name)), nullptr) << QString::fromUtf16(name).toStdString();
  }
  ASSERT_TRUE(startup_test::WaitUntil([&] { return window_->IsWaitDialogShown(); }, 10000));
  grab_screen("waiting");
  wait_for_camera();
  startup_test::WaitUntil([] { return false; }, 1500);
  grab_screen("live");

  ASSERT_NO_FATAL_FAILURE(capture_and_wait(1));
  ASSERT_NO_FATAL_FAILURE(capture_and_wait(2));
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
  EXPECT_EQ(strip_arrows(), "- - - -") << "two captures fit the strip";
  const std::string words = test_output("tesseract '" + utf8(pages[0].filePath) + "' - 2>/dev/null");
  for (const char* word : {"Orvex", "scanning", "page"}) EXPECT_NE(words.find(word), std::string::npos) << words;
  startup_test::WaitUntil([] { return false; }, 1500);
  grab_screen("strip_after_captures");

  close_window();
  EXPECT_FALSE(host_.closeButtonEnabled);
  EXPECT_EQ(g_conctrlIni.GetString(u"ScanStyle", u"ScanStyle_Name", u""), u"style_singlePage");
  for (const ImageUnitCells& page : pages) {
    int dpi = 0;
    EXPECT_TRUE(GetTavoJpegDpi(fs::path(CPublicData::UnicodeToUtf8(page.filePath)), &dpi));
    EXPECT_EQ(dpi, page.dpi);
  }
}

// The arrows over the strip of captures scroll it; each is enabled only where the strip has
// captures to scroll to, as captures come and go, the strip scrolls and the window is resized.
TEST_F(ScanWindowTest, TheStripArrowsAreEnabledOnlyWhereTheStripCanScroll) {
  use_camera({text_page()});
  open_window();
  wait_for_camera();
  auto* strip = dui::FindControlAs<CMyDuiPreviewListUI>(window_->GetPaintManager(), u"preview_list");
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip_arrows(), "- - - -") << "no captures";
  window_->SetWindowPos(0, 0, 1366, 768);
  ASSERT_TRUE(startup_test::WaitUntil([&] { return strip->GetPos().bottom <= 768; }, 5000));
  const fs::path tile = folder / "tile.jpg";
  ASSERT_TRUE(cv::imwrite(tile.string(), text_page()));
  // Three stripfuls and more.
  const int height = strip->GetPos().bottom - strip->GetPos().top;
  const int tiles = 3 * height / CMyDuiPreviewListUI::kItemHeight + 3;
  for (int i = 0; i < tiles; ++i) strip->AddItem(u"", Wide(tile));
  EXPECT_TRUE(strip_arrows_become("- - NextPageArrow BottomArrow")) << strip_arrows();
  const struct {
    const char16_t* arrow;
    const char* arrows;
  } clicks[] = {
      {u"BottomArrow", "TopArrow LastPageArrow - -"},
      {u"LastPageArrow", "TopArrow LastPageArrow NextPageArrow BottomArrow"},
      {u"TopArrow", "- - NextPageArrow BottomArrow"},
      {u"NextPageArrow", "TopArrow LastPageArrow NextPageArrow BottomArrow"},
      {u"BottomArrow", "TopArrow LastPageArrow - -"},
  };
  for (const auto& step : clicks) {
    click(step.arrow);
    EXPECT_TRUE(strip_arrows_become(step.arrows))
        << "after " << QString::fromUtf16(step.arrow).toStdString() << ": " << strip_arrows();
  }
  grab_screen("strip_at_its_end");
  // Captures taken away until the rest fit; one more does not.
  while (strip->GetItemCount() > 0 && strip_arrows() != "- - - -") {
    strip->RemoveItem(strip->GetItemCount() - 1);
    window_->GetPaintManager().UpdateLayout();
  }
  EXPECT_GT(strip->GetItemCount(), 1);
  strip->AddItem(u"", Wide(tile));
  EXPECT_TRUE(strip_arrows_become("- - NextPageArrow BottomArrow")) << strip_arrows();
  // The taller window has room for it.
  window_->SetWindowPos(0, 0, 1920, 1080);
  EXPECT_TRUE(strip_arrows_become("- - - -")) << strip_arrows();
  grab_screen("strip_fits");
  close_window();
}

TEST_F(ScanWindowTest, ASpreadSplitsIntoALeftAndARightPage) {
  use_camera({spread_page()});
  open_window();
  wait_for_camera();
  click(u"MulPageBK");
  EXPECT_EQ(CurrentScanStyle, 1);
  // A book is not turned: its rotation goes, heading and all, and comes back with the single page.
  for (const char16_t* name : {u"RotateCaption", u"RotateLeft", u"RotateRight"})
    EXPECT_FALSE(window_->GetPaintManager().FindControl(QString::fromUtf16(name))->IsVisible());
  ASSERT_NO_FATAL_FAILURE(capture_and_wait(2));
  const std::vector<ImageUnitCells> pages = window_->Results().Pages();
  const std::string left = utf8(pages[0].filePath);
  const std::string right = utf8(pages[1].filePath);
  EXPECT_EQ(left.substr(left.size() - 5), "L.jpg");
  EXPECT_EQ(right.substr(right.size() - 5), "R.jpg");
  EXPECT_EQ(left.substr(0, left.size() - 5), right.substr(0, right.size() - 5));
  for (const std::string& half : {left, right}) {
    const cv::Size size = size_of(CPublicData::Utf8ToUnicode(half));
    EXPECT_GT(size.height, size.width) << half;  // each half is an upright page
  }
  startup_test::WaitUntil([] { return false; }, 1000);
  grab_screen("spread_overlay");
  click(u"SinglePageBK");
  EXPECT_TRUE(window_->GetPaintManager().FindControl(QStringLiteral("RotateCaption"))->IsVisible());
}

TEST_F(ScanWindowTest, FrontAndBackBecomeOneA4PageAtThePagesResolution) {
  use_camera({text_page()});
  open_window();
  wait_for_camera();
  click(u"SynthesisPageBK");
  EXPECT_EQ(CurrentScanStyle, 4);
  ASSERT_NO_FATAL_FAILURE(capture_and_wait(1));
  EXPECT_EQ(SynthesisSide, 1);
  ASSERT_NO_FATAL_FAILURE(capture_and_wait(1));
  EXPECT_EQ(SynthesisSide, 0);
  const ImageUnitCells page = window_->Results().Pages().front();
  EXPECT_EQ(size_of(page.filePath), SynthesisPageSize(0, 0, page.dpi));
  EXPECT_EQ(window_->Results().Counters().PageSourceCount, 2);
}

TEST_F(ScanWindowTest, TwoCardsWithMultiTargetSavingBecomeTwoNumberedPages) {
  use_camera({two_cards()});
  SCAN_OPTIONS.bMultiTarget = 1;
  open_window();
  wait_for_camera();
  // The engine finds the cards in the live frames on a thread of its own; a capture before it
  // has found them is one page of the whole desk, so a loaded machine may need another.
  std::vector<ImageUnitCells> pages;
  for (int attempt = 0; attempt < 5 && pages.size() < 2; ++attempt) {
    const std::size_t before = window_->Results().Pages().size();
    const int results_before = window_->Results().Counters().PageResultCount;
    ASSERT_TRUE(startup_test::WaitUntil([&] { return enabled(u"GetPhoto"); }, 5000));
    click(u"GetPhoto");
    ASSERT_TRUE(startup_test::WaitUntil(
        [&] {
          const ScanCaptureCounters& counters = window_->Results().Counters();
          return counters.PageResultCount > results_before && counters.PageResultCount == counters.PageSourceCount;
        },
        kPageStepMs))
        << Log();
    const std::vector<ImageUnitCells>& all = window_->Results().Pages();
    pages.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end());
  }
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(utf8(pages[0].filePath).substr(utf8(pages[0].filePath).size() - 6), "_1.jpg");
  EXPECT_EQ(utf8(pages[1].filePath).substr(utf8(pages[1].filePath).size() - 6), "_2.jpg");
}

// A book capture in which the engine finds no spread is dropped, not counted as processed, and the
// window says so over the picture; the window still closes.
TEST_F(ScanWindowTest, ACaptureTheEngineCannotCutIsToldAndNotCountedAsProcessed) {
  use_camera({blank_desk()});
  open_window();
  wait_for_camera();
  click(u"MulPageBK");
  ASSERT_EQ(CurrentScanStyle, 1);
  ASSERT_NO_FATAL_FAILURE(capture_and_wait(0));
  // The spread's two halves were scanned; neither was processed.
  EXPECT_EQ(window_->GetPaintManager().FindControl(QStringLiteral("Label_count_scan"))->GetText(), u"2");
  EXPECT_EQ(window_->GetPaintManager().FindControl(QStringLiteral("Label_count_handle"))->GetText(), u"0");
  EXPECT_EQ(window_->Results().Counters().PageFailedCount, 2);
  ASSERT_TRUE(startup_test::WaitUntil([&] { return !tip_text().isEmpty(); }, 5000));
  EXPECT_EQ(tip_text(), QStringLiteral("未处理：画面中未找到书本的两页，请重新拍摄。"));
  // The tip's entrance has played.
  startup_test::WaitUntil([] { return false; }, 1500);
  grab_screen("capture_not_processed");
  EXPECT_TRUE(window_->IsCameraIdle());
  close_window();
}

// A capture the engine cannot take (its picture cannot be saved on a full disk) is not counted and
// gets no page, and the window says why over the picture; with room again the next one is taken.
TEST_F(ScanWindowTest, ACaptureThatCannotBeSavedIsToldAndNotCounted) {
  use_camera({text_page()});
  open_window();
  wait_for_camera();
  ASSERT_TRUE(startup_test::WaitUntil([&] { return enabled(u"GetPhoto"); }, 5000));
  {
    test_support::FileSizeLimit full(1000);
    click(u"GetPhoto");
  }
  ASSERT_TRUE(startup_test::WaitUntil([&] { return !tip_text().isEmpty(); }, 5000));
  EXPECT_EQ(tip_text(), QStringLiteral("未拍摄：照片无法保存（磁盘已满或没有写入权限）。"));
  EXPECT_TRUE(window_->Results().Pages().empty());
  EXPECT_EQ(window_->GetPaintManager().FindControl(QStringLiteral("Label_count_scan"))->GetText(), u"0");
  EXPECT_TRUE(window_->IsCameraIdle());
  ASSERT_NO_FATAL_FAILURE(capture_and_wait(1));
  EXPECT_EQ(window_->GetPaintManager().FindControl(QStringLiteral("Label_count_handle"))->GetText(), u"1");
  close_window();
}

// A capture whose source was saved but whose page cannot be written (a full disk, a storage folder
// gone) is told as such, not as a picture without a page, and is not counted as processed.
TEST_F(ScanWindowTest, ACapturedPageThatCannotBeWrittenIsToldSo) {
  use_camera({text_page()});
  open_window();
  wait_for_camera();
  // A folder that is not there cannot be written, whoever runs the test.
  g_appPaths.scanSaveFolder = Wide(folder / "gone");
  ASSERT_NO_FATAL_FAILURE(capture_and_wait(0));
  EXPECT_EQ(window_->Results().Counters().PageSourceCount, 1);
  EXPECT_EQ(window_->Results().Counters().PageFailedCount, 1);
  EXPECT_EQ(window_->GetPaintManager().FindControl(QStringLiteral("Label_count_handle"))->GetText(), u"0");
  ASSERT_TRUE(startup_test::WaitUntil([&] { return !tip_text().isEmpty(); }, 5000));
  EXPECT_EQ(tip_text(), QStringLiteral("未保存：页面无法写入（磁盘已满或没有写入权限）。"));
  startup_test::WaitUntil([] { return false; }, 1500);
  grab_screen("capture_not_written");
  // With the folder back, the next capture is a page.
  g_appPaths.scanSaveFolder = Wide(folder / "storage");
  ASSERT_NO_FATAL_FAILURE(capture_and_wait(1));
  close_window();
}

TEST_F(ScanWindowTest, TheCamerasScanButtonTakesACapture) {
  use_camera({text_page()}, "press 2500\n");
  open_window();
  wait_for_camera();
  ASSERT_NO_FATAL_FAILURE(wait_for_results(0, 1));
}

TEST_F(ScanWindowTest, ARecordingIsOnePageWithVideoAndSoundAndLaterPagesTakeTheResolutionSetting) {
  ::setenv("ORVEX_VIRTUAL_MICROPHONE", "tone", 1);
  std::u16string(u"Orvex Virtual Microphone").copy(g_vecDeviceParam[0].audioName, 259);
  use_camera({text_page()});
  open_window();
  wait_for_camera();
  ASSERT_TRUE(startup_test::WaitUntil([&] { return enabled(u"StartRecording"); }, 10000));
  click(u"StartRecording");
  ASSERT_TRUE(startup_test::WaitUntil([&] { return enabled(u"StopRecording"); }, 10000));
  EXPECT_FALSE(window_->IsCameraIdle());
  startup_test::WaitUntil([] { return false; }, 3000);
  grab_screen("recording");
  // A close while recording is refused with a message, and nothing is lost.
  bool box_seen = false;
  close_message_box_when_shown(box_seen);
  click(u"closebtn");
  ASSERT_TRUE(startup_test::WaitUntil([&] { return box_seen; }, 10000));
  EXPECT_NE(window_->GetHWND(), nullptr);
  EXPECT_TRUE(window_->CameraControl()->IsRecording());
  click(u"StopRecording");
  ASSERT_NO_FATAL_FAILURE(wait_for_results(0, 1));
  ASSERT_TRUE(startup_test::WaitUntil([&] { return !window_->IsWaitDialogShown(); }, 30000));
  ::unsetenv("ORVEX_VIRTUAL_MICROPHONE");

  // A page after the recording; with a resolution setting every image page carries it.
  ASSERT_NO_FATAL_FAILURE(capture_and_wait(2));
  g_nCustomResolution = 200;
  close_window();
  g_nCustomResolution = -1;

  const ImageUnitCells video = window_->Results().Pages().front();
  EXPECT_EQ(video.isVideo, 1);
  EXPECT_EQ(video.previewPath, g_appPaths.programFolder + u"skin/Video_Small_Icon.png");
  const std::string file = utf8(video.filePath);
  EXPECT_EQ(fs::path(file).extension(), ".mp4");
  const std::string streams =
      test_output("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + file + "'");
  EXPECT_NE(streams.find("h264"), std::string::npos) << streams;
  EXPECT_NE(streams.find("aac"), std::string::npos) << streams;
  const ImageUnitCells page = window_->Results().Pages().back();
  EXPECT_EQ(page.dpi, 200);
  for (const std::u16string* path : {&page.filePath, &page.basePath}) {
    const std::string density = test_output("exiftool -s3 -XResolution '" + utf8(*path) + "'");
    EXPECT_EQ(density.substr(0, density.find('\n')), "200") << utf8(*path);
  }
}

TEST_F(ScanWindowTest, NamingByBarcodeTakesTheCodesTextMadeSafe) {
  use_camera({qr_page("ORVEX:BOOK/0042")});
  open_window();
  wait_for_camera();
  click(u"BtnBarcodeSelect");
  ASSERT_TRUE(startup_test::WaitUntil([&] { return enabled(u"BtnBarcodeNameFile"); }, 2000));
  startup_test::WaitUntil([] { return false; }, 500);
  grab_screen("barcode_panel");
  click(u"BtnBarcodeNameFile");
  ASSERT_TRUE(startup_test::WaitUntil([&] { return !window_->CameraControl()->BarcodeTexts().empty(); }, 15000));
  ASSERT_NO_FATAL_FAILURE(capture_and_wait(1));
  const ImageUnitCells page = window_->Results().Pages().front();
  EXPECT_EQ(CPublicData::GetFileTitle(page.filePath), u"ORVEX_BOOK_0042");
  const std::string decoded = test_output("zbarimg -q --raw '" + utf8(page.filePath) + "'");
  EXPECT_EQ(CPublicData::ReplaceIllegalFileNameChars(CPublicData::Utf8ToUnicode(decoded.substr(0, decoded.find('\n')))),
            CPublicData::GetFileTitle(page.filePath));
  // A barcode batch still on its way when the camera control goes would be lost with its block.
  window_->CameraControl()->EnableBarcode(0);
  startup_test::WaitUntil([] { return false; }, 1000);
  close_window();
}

TEST_F(ScanWindowTest, ReScanReplacesTheCurrentPagesFilesInPlace) {
  for (const char* sub : {"store", "base", "sources"}) fs::create_directories(folder / sub);
  ImageUnitCells current;
  current.filePath = Wide(folder / "store" / "page7.jpg");
  current.basePath = Wide(folder / "base" / "page7.jpg");
  current.scanStyle = 2;
  ASSERT_TRUE(cv::imwrite(utf8(current.filePath), cv::Mat(50, 50, CV_8UC3, cv::Scalar(0, 0, 255))));
  g_vecImageUnits.clear();
  g_vecImageUnits.append(current);
  g_nCurrentPage = 0;
  g_nScanMode = kScanReplaceCurrent;
  use_camera({text_page()});
  window_ = std::make_unique<ScanPreviewWindow>(&host_);
  ASSERT_NE(window_->Create(nullptr, QStringLiteral("ScanPreviewWindow"), dui::WS_VISIBLE, 0), nullptr);
  window_->SetWindowPos(0, 0, 1920, 1080);
  wait_for_camera();
  EXPECT_FALSE(window_->GetPaintManager().FindControl(QStringLiteral("StartRecording"))->IsVisible());
  EXPECT_FALSE(enabled(u"setpath_btn"));
  ASSERT_NO_FATAL_FAILURE(capture_and_wait(1));
  ASSERT_NO_FATAL_FAILURE(capture_and_wait(1));
  const ImageUnitCells page = window_->Results().Pages().front();
  EXPECT_EQ(page.filePath, current.filePath);
  EXPECT_EQ(page.basePath, current.basePath);
  EXPECT_EQ(page.sourcePath, Wide(folder / "sources" / "page7.jpg"));
  EXPECT_GT(size_of(page.filePath).width, 50);  // the capture replaced the old picture
  EXPECT_EQ(static_cast<CMyDuiPreviewListUI*>(window_->GetPaintManager().FindControl(QStringLiteral("preview_list")))
                ->GetItemCount(),
            1);
  close_window();
  g_vecImageUnits.clear();
}

// The start takes the last colour mode and scan style; only "closebtn" writes them back.
TEST_F(ScanWindowTest, StartSettingsByTableAndOnlyTheCloseButtonWritesThem) {
  struct Case {
    const char16_t* style_setting;
    const char16_t* colour_setting;
    int style;
    const char16_t* tile;
    int colour;  // the colour mode before the window is 5
    const char16_t* clicked;
    bool close_button;
    const char16_t* style_after;
  } const cases[] = {
      {u"style_mulPage", u"model_gray", 1, u"MulPageBK", 4, u"SrcPage", true, u"style_srcPage"},
      {u"style_Synthesis", u"MODEL_SEAL", 4, u"SynthesisPageBK", 3, u"SinglePageBK", false, u"style_Synthesis"},
      {u"style_none", u"model_none", 2, u"SinglePageBK", 5, u"MulPageBK", true, u"style_mulPage"},
  };
  use_camera({text_page()});
  for (const Case& entry : cases) {
    SCOPED_TRACE(utf8(entry.style_setting));
    g_conctrlIni.SetString(u"ScanStyle", u"ScanStyle_Name", entry.style_setting);
    g_conctrlIni.SetString(u"ScanModel", u"ScanModel_Name", entry.colour_setting);
    CurrentColorMode = 5;
    host_.captureWindowKind = 0;
    open_window();
    wait_for_camera();
    EXPECT_EQ(CurrentScanStyle, entry.style);
    EXPECT_EQ(CurrentColorMode, entry.colour);
    auto* tile = dui::FindControlAs<dui::COptionUI>(window_->GetPaintManager(), entry.tile);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->IsSelected());
    click(entry.clicked);
    EXPECT_NE(CurrentScanStyle, entry.style);
    if (entry.close_button) {
      close_window();
    } else {
      window_->SendMessage(dui::WM_CLOSE);
      ASSERT_TRUE(startup_test::WaitUntil([&] { return window_->GetHWND() == nullptr; }, 10000));
    }
    EXPECT_EQ(g_conctrlIni.GetString(u"ScanStyle", u"ScanStyle_Name", u""), entry.style_after);
    EXPECT_TRUE(window_->Results().Pages().empty());
    EXPECT_EQ(g_nCurrentPage, -1) << "no capture, no new current page";
    window_.reset();
  }
}

TEST_F(ScanWindowTest, WithoutACameraTheOpenerSaysSoAndOpensNothing) {
  g_vecDeviceParam.clear();
  bool box_seen = false;
  close_message_box_when_shown(box_seen);
  const ScanHandOver hand_over = RunScanPreview(&host_, kScanAppend, false);
  EXPECT_TRUE(box_seen);
  EXPECT_FALSE(hand_over.opened);
  EXPECT_EQ(host_.captureWindowKind, 0);
}

// The opener's modal run closed before any capture: nothing to merge, and the close button the
// window took for the merge is given back.
TEST_F(ScanWindowTest, TheOpenerClosedWithoutACaptureHandsBackNothingAndTheCloseButton) {
  use_camera({text_page()});
  bool closed = false;
  QMetaObject::invokeMethod(
      qApp,
      [&closed] {
        const auto top_level = [](const char* title) -> QWidget* {
          for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->windowTitle() == QString::fromUtf8(title)) return widget;
          }
          return nullptr;
        };
        // The wait popup goes when the camera has opened.
        startup_test::WaitUntil([&] { return top_level("pWaitDialog") != nullptr; }, 10000);
        startup_test::WaitUntil([&] { return top_level("pWaitDialog") == nullptr; }, 30000);
        // The task bar names the window as its heading does, not by its class.
        if (QWidget* window = top_level("扫描")) {
          window->close();
          closed = window->objectName() == QLatin1String("ScanPreviewWindow");
        }
      },
      Qt::QueuedConnection);
  const ScanHandOver hand_over = RunScanPreview(&host_, kScanAppend, true);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(hand_over.opened);
  EXPECT_FALSE(hand_over.had_pages);
  EXPECT_TRUE(host_.closeButtonEnabled);
  EXPECT_EQ(host_.captureWindowKind, 1);
  EXPECT_EQ(RecordWidth, 1920);
}

// In the area style a Ctrl-drag over the picture sets the rectangle the capture keeps.
TEST_F(ScanWindowTest, AnAreaScanKeepsTheRectangleDraggedWithCtrl) {
  use_camera({text_page()});
  open_window();
  wait_for_camera();
  click(u"AreaScansPageBK");
  EXPECT_EQ(CurrentScanStyle, 5);
  const HWND preview = window_->CameraControl()->GetHWND();
  const RECT area = window_->CameraControl()->GetWindowRect();
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  // Half the width and a quarter of the height of the 4:3 picture: a cut of 8:3.
  const int left = width / 4, top = height / 4, right = width * 3 / 4, bottom = height / 2;
  // Posted, so that they follow the reset the style change posted to the picture.
  dui::PostMessage(preview, dui::WM_LBUTTONDOWN, dui::MK_LBUTTON | dui::MK_CONTROL, dui::MAKELPARAM(left, top));
  dui::PostMessage(preview, dui::WM_MOUSEMOVE, dui::MK_LBUTTON | dui::MK_CONTROL, dui::MAKELPARAM(right, bottom));
  dui::PostMessage(preview, dui::WM_LBUTTONUP, dui::MK_CONTROL, dui::MAKELPARAM(right, bottom));
  startup_test::WaitUntil([] { return false; }, 1000);
  grab_screen("area_hint_crop");
  ASSERT_NO_FATAL_FAILURE(capture_and_wait(1));
  const cv::Size cut = size_of(window_->Results().Pages().front().filePath);
  ASSERT_GT(cut.area(), 0);
  EXPECT_NEAR(double(cut.width) / cut.height, 8.0 / 3.0, 0.1) << cut.width << " x " << cut.height;
}

// The naming, options and scan-mode dialogs run modally over the picture and give the window back.
TEST_F(ScanWindowTest, TheNamingOptionsAndScanModeDialogsOpenAndGiveTheWindowBack) {
  use_camera({text_page()});
  open_window();
  wait_for_camera();
  struct {
    const char16_t* button;
    const char* class_name;
    const char* title;
  } const cases[] = {
      {u"NameSetting", "UINameSettingDialog", ""},
      {u"SettingBtn", "UISkinPickerDialog", "选项设置"},
      {u"SinglePageSetting", "UISkinPickerDialog", "合成格式选择"},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.class_name);
    ASSERT_TRUE(startup_test::WaitUntil([&] { return enabled(entry.button); }, 5000));
    bool seen = false;
    close_window_when_shown(entry.class_name, entry.title, seen);
    click(entry.button);
    EXPECT_TRUE(startup_test::WaitUntil([&] { return seen; }, 10000));
  }
  // The exposure choices open above their button, which the main window is given to place them.
  click(u"ExpLabelOptionBtn");
  EXPECT_EQ(host_.exposureRequests, 1);
  EXPECT_EQ(host_.exposureButton, window_->GetPaintManager().FindControl(QStringLiteral("ExpLabelOptionBtn")));
  EXPECT_EQ(SynthesisSide, 0);
  ASSERT_NO_FATAL_FAILURE(capture_and_wait(1));
  close_window();
}

// Chinese and its punctuation; symbols outside the basic plane (the folder sign) are not.
bool has_cjk(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3000 && !c.isSurrogate(); });
}

// Every text and tooltip of the controls under control, with the control's name.
void collect_texts(dui::CControlUI* control, std::vector<std::pair<QString, QString>>& texts) {
  texts.emplace_back(control->GetName(), control->GetText());
  texts.emplace_back(control->GetName(), control->GetToolTip());
  if (auto* container = dynamic_cast<dui::CContainerUI*>(control)) {
    for (int i = 0; i < container->GetCount(); ++i) collect_texts(container->GetItemAt(i), texts);
  }
}

// In English the window shows no Chinese text: the skin's texts all have their translations.
// The window is laid out at its skin's size before it fills the screen, and the user's screen may
// be any size: at each the camera's picture is 4:3 and as tall as the title and capture bars leave.
TEST_F(ScanWindowTest, ThePictureKeepsFourToThreeAtEachSizeOfTheWindow) {
  use_camera({text_page()});
  open_window();
  wait_for_camera();
  for (const QSize size : {QSize(1920, 1080), QSize(1366, 768), QSize(1600, 900)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    window_->SetWindowPos(0, 0, size.width(), size.height());
    const int height = size.height() - 40 - 72;
    const QSize expected(height * 4 / 3, height);
    QWidget* picture = window_->CameraControl()->GetWidget();
    EXPECT_TRUE(startup_test::WaitUntil([&] { return picture->size() == expected; }, 10000))
        << picture->width() << "x" << picture->height() << " instead of " << expected.width() << "x"
        << expected.height();
  }
  close_window();
}

TEST_F(ScanWindowTest, TheEnglishWindowShowsEnglishTexts) {
  const auto map =
      CTranslateXml::GetInstance()->ReadTranslateMap(g_appPaths.programFolder + u"skin/Language/translate_eng.xml");
  dui::CPaintManagerUI::SetTranslateMap(map.get());
  use_camera({text_page()});
  open_window();
  wait_for_camera();
  std::vector<std::pair<QString, QString>> texts;
  collect_texts(window_->GetPaintManager().GetRoot(), texts);
  for (const auto& [name, text] : texts)
    EXPECT_FALSE(has_cjk(text)) << name.toStdString() << ": " << text.toStdString();
  EXPECT_EQ(window_->GetPaintManager().FindControl(QStringLiteral("GetPhoto"))->GetText(), QStringLiteral("Capture"));
  grab_screen("english");
  // The capture bar holds its controls down to a 1280 px wide screen, the recording time included.
  window_->SetWindowPos(0, 0, 1280, 800);
  const dui::CControlUI* bar = window_->GetPaintManager().FindControl(QStringLiteral("tool_bar"));
  ASSERT_TRUE(startup_test::WaitUntil([&] { return bar->GetPos().right == 1280 - 280; }, 10000));
  startup_test::ExpectShownControlsInside(*bar, "English capture bar at 1280 px");
  startup_test::ExpectShownTextsFit(*bar, "English capture bar at 1280 px");
  grab_screen("english_1280");
  close_window();
  dui::CPaintManagerUI::SetTranslateMap(nullptr);
}

// The aspect popup over "16to9": choosing 4:3 sets the recording size and shows "4to3" instead;
// the button opens no second popup while one is open.
TEST_F(ScanWindowTest, TheAspectPopupChoosesTheRecordingSize) {
  use_camera({text_page()});
  open_window();
  wait_for_camera();
  RecordWidth = 1920;
  RecordHeight = 1080;
  const auto popups = [] {
    std::vector<QWidget*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == u"UISkinFrame" && widget->isVisible()) found.push_back(widget);
    }
    return found;
  };
  const auto shown = [&](const char* name) {
    return window_->GetPaintManager().FindControl(QString::fromLatin1(name))->IsVisible();
  };
  ASSERT_TRUE(enabled(u"16to9"));
  // The popup closes itself two seconds after it is placed, longer than a loaded machine may take
  // between two steps of the test: it is chosen from before the event loop runs again.
  click(u"16to9");
  click(u"16to9");
  ASSERT_EQ(popups().size(), 1u);
  QWidget* popup = popups().front();
  // Painting lays out its rows; "4to3" is the first.
  EXPECT_FALSE(popup->grab().isNull());
  QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(60, 25));
  ASSERT_TRUE(startup_test::WaitUntil([] { return RecordWidth == 1600; }, 5000));
  EXPECT_EQ(RecordHeight, 1200);
  EXPECT_TRUE(shown("4to3"));
  EXPECT_FALSE(shown("16to9"));
  EXPECT_TRUE(popups().empty());

  // Left alone, it closes by its timer and changes nothing.
  click(u"4to3");
  ASSERT_EQ(popups().size(), 1u);
  grab_screen("aspect_popup");
  EXPECT_TRUE(startup_test::WaitUntil([&] { return popups().empty(); }, 60000));
  startup_test::WaitUntil([] { return false; }, 100);
  EXPECT_EQ(RecordWidth, 1600);
  EXPECT_TRUE(shown("4to3"));
  EXPECT_FALSE(shown("16to9"));
  close_window();
}

// An exposure chosen in the popup over "Exposure" is the camera's, and the picture shows it: lower
// halves the exposure and the picture's brightness, automatic hands the camera its own choice back;
// the popup closes with the choice.
TEST_F(ScanWindowTest, AnExposureChosenInThePopupSetsTheCamerasExposure) {
  use_camera({text_page()});
  host_.opensExposurePopup = true;
  open_window();
  wait_for_camera();
  const auto exposure = [&] {
    int value = 0;
    window_->CameraControl()->Engine()->TAVO_GetExposureValue(&value);
    return value;
  };
  ASSERT_EQ(exposure(), 156);
  // The picture's brightness once it holds still: on a loaded machine the first pictures shown
  // were a quarter darker for a while, and a new exposure reaches the picture a few frames late.
  const auto steady_brightness = [&](const std::function<bool(double)>& wanted) {
    double last = -100;
    int same = 0;
    startup_test::WaitUntil(
        [&] {
          const double now = picture_brightness();
          same = wanted(now) && std::abs(now - last) < 3 ? same + 1 : 0;
          last = now;
          if (same < 3) startup_test::WaitUntil([] { return false; }, 500);
          return same >= 3;
        },
        60000);
    return last;
  };
  const auto choose = [&](const char* option, int value) {
    SCOPED_TRACE(option);
    click(u"ExpLabelOptionBtn");
    ASSERT_NE(host_.exposurePopup, nullptr);
    QWidget* popup = host_.exposurePopup->GetWidget();
    ASSERT_TRUE(startup_test::WaitUntil([&] { return popup->isVisible(); }, 5000));
    // Painting lays out its rows.
    EXPECT_FALSE(popup->grab().isNull());
    const RECT row = host_.exposurePopup->GetPaintManager().FindControl(QString::fromLatin1(option))->GetPos();
    QPointer<QWidget> watched(popup);
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint((row.left + row.right) / 2, (row.top + row.bottom) / 2));
    host_.exposurePopup = nullptr;
    EXPECT_TRUE(startup_test::WaitUntil([&] { return exposure() == value; }, 5000)) << exposure();
    EXPECT_TRUE(startup_test::WaitUntil([&] { return !watched || !watched->isVisible(); }, 5000));
  };
  // The page on its dark desk, once the engine has drawn it.
  const double first = steady_brightness([](double now) { return now > 50 && now < 230; });
  ASSERT_GT(first, 50);

  choose("ExpOption_Low", 78);
  const double lower = steady_brightness([&](double now) { return now > 0 && now < first * 0.8; });
  grab_screen("exposure_lower");
  choose("ExpOption_Auto", 156);
  const double automatic = steady_brightness([&](double now) { return now > lower * 1.5; });
  // The desk and the letters darken as much as the paper: the mean of the picture halves.
  EXPECT_NEAR(lower, automatic / 2, 8) << "first " << first;
  EXPECT_GT(automatic, 50);
  EXPECT_LT(automatic, 230);
  close_window();
}

}  // namespace
