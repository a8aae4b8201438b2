// A main window under test: temporary folders and settings, recording stand-ins.
#include "main_window_fixture.h"

#include <app_paths.h>
#include <conctrl_ini.h>
#include <dui/find_control.h>
#include <logger.h>
#include <page_list.h>
#include <program_globals.h>
#include <translate_xml.h>
#include <win/text.h>

#include <algorithm>
#include <stdexcept>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "window_test_support.h"

namespace fs = std::filesystem;

namespace main_window_test {

namespace {

// Supplies the window class name and otherwise leaves the base window's behaviour alone.
class PlainWindow : public dui::CWindowWnd {
 protected:
  QString GetWindowClassName() const override { return QStringLiteral("StandInTaskWindow"); }
};

std::u16string Wide(const fs::path& path) { return win::utf8_to_utf16(path.string()); }

// The message box shows its text through the language file: a text it lacks reaches an English
// user in Chinese. A text of several lines (a reason under a file's name, "name: reason" lines)
// was put together from translated parts, each of which must be in the file.
void ExpectEnglishFor(const QString& text) {
  // Read on the first call and kept for later ones, so the prompts of all tests in the run share
  // one map.
  static const auto english = CTranslateXml::GetInstance()->ReadTranslateMap(
      startup_test::ProgramFolder().toStdU16String() + u"skin/Language/translate_eng.xml");
  for (QString line : text.split(u'\n')) {
    // Drops everything up to and including the first ": ", so a file name in front of a reason is
    // not looked up. A line without it is checked whole.
    if (const qsizetype named = line.indexOf(QStringLiteral(": ")); named >= 0) line = line.mid(named + 2);
    // The range is the block of common Chinese characters. A line with none of them, such as a
    // bare Latin file name, needs no translation and is passed over.
    const bool chinese =
        std::any_of(line.begin(), line.end(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
    if (chinese) {
      EXPECT_EQ(english->count(line.toStdU16String()), 1u) << "no English for " << line.toStdString();
    }
  }
}

}  // namespace

// Answers at once with the value the test has set, without opening a box that would block the run.
int RecordingPrompts::Ask(HWND, const QString& text, int, bool) {
  ExpectEnglishFor(text);
  questions.push_back(text);
  return answer;
}

void RecordingPrompts::ShowTrayNotice(const QString& text, const QString&, int) {
  ExpectEnglishFor(text);
  notices.push_back(text);
}
void RecordingPrompts::ShowCopyTip(HWND, POINT) { ++copy_tips; }

// The intensity is read when the step runs, not when it is made, and counts as 0 without a window.
// The step keeps a pointer to this recorder, which must therefore outlive it.
std::function<void()> RecordingAuxColour::ColourStep(int mode) {
  return [this, mode] {
    const std::lock_guard hold(lock_);
    runs_.push_back({mode, window ? window->GetAuxIntensity() : 0});
  };
}

// Returns a copy made under the lock, so the caller can go through it while further steps are
// still recorded.
std::vector<RecordingAuxColour::Run> RecordingAuxColour::Runs() const {
  const std::lock_guard hold(lock_);
  return runs_;
}

StandInTaskWindow::~StandInTaskWindow() = default;

// The window is kept in a member so that it outlives this call; a second call replaces the earlier
// one.
HWND StandInTaskWindow::CreateTaskWindow(HWND owner) {
  window = std::make_unique<PlainWindow>();
  const HWND hwnd = window->Create(owner, QStringLiteral("后台任务"), dui::UI_WNDSTYLE_DIALOG, 0, 100, 100, 400, 300);
  return hwnd;
}

// The name is noted before the real handler runs, so the click is on record whatever the handler
// does to the control.
void TestMainWindow::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QStringLiteral("click") && msg.pSender) clicks.push_back(msg.pSender->GetName());
  MainWindow::Notify(msg);
}

// Points the program's global folders, settings and log into the test's own folder. The page list
// and current page are globals too and outlast a test, so they are reset here as well.
void MainWindowTest::SetUp() {
  root_ = folder_.path();
  for (const char* name : {"roaming", "temp", "base4imp", "storage", "log"}) fs::create_directories(root_ / name);
  roamingAppDataFolder = Wide(root_ / "roaming");
  // This folder carries a trailing slash while the two below do not; keep that difference when
  // adding paths.
  g_appPaths.tempFolder = Wide(root_ / "temp") + u"/";
  g_appPaths.base4impFolder = Wide(root_ / "base4imp");
  g_appPaths.storageFolder = Wide(root_ / "storage");
  storageFolderReady = 1;
  // The template folder named here is not among those created above.
  g_conctrlIni.Init(Wide(root_ / "no-template") + u"/", CPublicData::GetInfoPath(), u"config.ini");
  g_logger.Open((root_ / "log").string().append("/").c_str());
  g_vecImageUnits.clear();
  g_nCurrentPage = -1;
  // No test asks the real scanner service; the push tests bring their own.
  allow_network_ = g_nAllowNetwork;
  g_nAllowNetwork = 0;
}

// The window closes first, while the page list and the log it may use still exist. The network
// setting saved by SetUp is put back last.
void MainWindowTest::TearDown() {
  CloseWindow();
  g_vecImageUnits.clear();
  g_nCurrentPage = -1;
  g_logger.Close();
  g_nAllowNetwork = allow_network_;
}

TestMainWindow& MainWindowTest::Open(std::u16string language) {
  MainWindowSubjects subjects;
  subjects.prompts = &prompts_;
  subjects.video = &video_;
  subjects.account = &account_;
  subjects.formula = &formula_;
  subjects.task_window = &tasks_;
  subjects.scan_window = &scans_;
  subjects.dialogs = &dialogs_;
  subjects.tool_windows = &tools_;
  // A test that sets its own subject replaces the recording one.
  subjects.aux_colour = aux_subject_ ? aux_subject_ : &aux_;
  subjects.barcodes = barcodes_;
  // Reads the chosen files when the window asks, so a test can set them after opening.
  subjects.choose_pictures = [this](HWND) { return chosen_; };
  window_ = std::make_unique<TestMainWindow>(std::move(language), subjects);
  aux_.window = window_.get();
  const HWND hwnd = window_->Create(nullptr, QStringLiteral("Tavo Orvex"), dui::UI_WNDSTYLE_FRAME, 0);
  // Every later step of a test acts on the window's controls: without them it ends here, failed.
  if (!hwnd) throw std::runtime_error("the main window did not open: " + window_->GetSkinError().toStdString());
  window_->ShowWindow(true, true);
  EXPECT_TRUE(WaitFor([&] { return window_->IsKeyboardReady() == 1; }));
  // The deferred layout after the window went full screen.
  Pump(150);
  return *window_;
}

// Does nothing without a window, so a test may close it itself before TearDown does. The pause
// lets events raised by closing run while the object still exists.
void MainWindowTest::CloseWindow() {
  if (!window_) return;
  if (dui::IsWindow(window_->GetHWND())) window_->SendMessage(dui::WM_CLOSE);
  Pump(50);
  window_.reset();
}

bool MainWindowTest::WaitFor(const std::function<bool()>& condition, int timeout_ms) {
  return startup_test::WaitUntil(condition, timeout_ms);
}

// The condition never holds, so the wait runs its full time and handles events meanwhile.
void MainWindowTest::Pump(int ms) {
  startup_test::WaitUntil([] { return false; }, ms);
}

dui::CControlUI* MainWindowTest::Control(const char16_t* name) const {
  return window_->GetPaintManager().FindControl(QString::fromUtf16(name));
}

// A missing control fails the test but ends just this helper; the calling test goes on.
void MainWindowTest::NotifyControl(const char16_t* name, const char* type) {
  dui::CControlUI* control = Control(name);
  ASSERT_NE(control, nullptr) << QString::fromUtf16(name).toStdString();
  window_->GetPaintManager().SendNotify(control, QString::fromLatin1(type));
}

// A control that is not found counts as hidden.
bool MainWindowTest::Visible(const char16_t* name) const {
  const dui::CControlUI* control = Control(name);
  return control && control->IsVisible();
}

bool MainWindowTest::Enabled(const char16_t* name) const {
  const dui::CControlUI* control = Control(name);
  return control && control->IsEnabled();
}

std::u16string MainWindowTest::Jpeg(const std::string& name, int width, int height) const {
  const fs::path path = root_ / "in" / name;
  fs::create_directories(path.parent_path());
  // OpenCV takes rows before columns, hence the height first.
  cv::Mat picture(height, width, CV_8UC3, cv::Scalar(200, 160, 90));
  // A white page with a dark band, so a screenshot shows where the picture lies.
  picture(cv::Rect(width / 8, height / 8, width * 3 / 4, height * 3 / 4)).setTo(cv::Scalar(250, 250, 250));
  // For 800 by 600 the white page is 600 by 450 at (100, 75), and the band is 37 high, starting at
  // 300.
  picture(cv::Rect(width / 8, height / 2, width * 3 / 4, height / 16)).setTo(cv::Scalar(60, 60, 60));
  EXPECT_TRUE(cv::imwrite(path.string(), picture));
  return Wide(path);
}

// Counts from the pages already there and expects one page for each file.
void MainWindowTest::ImportAndWait(const std::vector<std::u16string>& files) {
  const std::size_t before = static_cast<std::size_t>(window_->GetFileListCount());
  window_->ImportFiles(files);
  ASSERT_TRUE(
      WaitFor([&] { return static_cast<std::size_t>(window_->GetFileListCount()) == before + files.size(); }, 15000));
  // The list can be full before the import has finished, so this also waits for the add button to
  // come back and a page to be current.
  ASSERT_TRUE(WaitFor([&] { return Enabled(u"AddFile") && window_->GetCurrentPage() >= 0; }, 5000));
}

}  // namespace main_window_test
