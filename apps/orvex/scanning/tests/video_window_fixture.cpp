// The live-video window's test fixture.
#include "video_window_fixture.h"

#include "window_test_support.h"
#include "x_window_cover.h"

#include "foundation/app_paths.h"
#include "foundation/conctrl_ini.h"
#include "foundation/fonts_enumerator.h"
#include "foundation/program_globals.h"
#include "scanning/scan_state.h"

#include <dui/basic_controls.h>
#include <dui/runtime.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <set>

namespace video_test {

namespace {

// Brings the program's globals, a temporary folder and the virtual camera to a known state, then
// opens the live-video window on them and drives it. SetUp comes first; OpenWindow then creates
// the window and waits until a frame has enabled the snapshot button. The helpers for controls,
// clicks, status and screenshots work on that window and need it to exist. Waits keep messages
// running, since frames and status changes arrive through them.
CPublicData::DEVICE_PARAM VirtualCameraParam() {
  // Zeroed first because copy() writes no terminator: the zeros left behind each text end it.
  CPublicData::DEVICE_PARAM device{};
  std::u16string(u"OrvexVC").copy(device.name, 49);
  std::u16string(u"5C01").copy(device.pid, 9);
  std::u16string(u"2E1A").copy(device.vid, 9);
  std::u16string(u"Orvex Virtual Microphone").copy(device.audioName, 259);
  std::u16string(u"C0000").copy(device.ShowName, 259);
  device.Resolution = 800;
  device.VideoWidth = 1920;
  device.VideoHeight = 1080;
  return device;
}

}  // namespace

// Hidden windows are passed over, so one that an earlier tick closed but that still exists is not
// counted again. With several matches, title keeps the last one's.
void WindowCloser::CloseVisible(const char* objectName) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() != QLatin1String(objectName) || !widget->isVisible()) continue;
    ++closed;
    title = widget->windowTitle();
    widget->close();
  }
}

void VideoWindowTest::SetUp() {
  // Made first, because Folder() reads it and the save folder and the config.ini path below are
  // built from it.
  folder = std::make_unique<test_support::TemporaryFolder>();
  camera = std::make_unique<test_support::VirtualCameraFolder>(script, 3);
  ::setenv("ORVEX_VIRTUAL_MICROPHONE", "tone", 1);
  g_vecDeviceParam = {VirtualCameraParam()};
  g_devicePid = u"5C01";
  g_deviceAudioName.clear();
  g_appPaths.scanSaveFolder = Folder();
  // Settings go to a config.ini of the test's own.
  g_conctrlIni.Init(Folder() + u"/none/", Folder() + u"/", u"config.ini");
  // These globals outlive a test: one that chose 4:3 leaves CaptureWidth at 2592 and RecordWidth
  // at 1600, so every test sets them back.
  CaptureWidth = 1920;
  CaptureHeight = 1080;
  RecordWidth = 1920;
  RecordHeight = 1080;
  // As the start-up splash fills the list: the count is that of the sorted names.
  if (g_fontsEnumerator.GetFontCount() == 0) {
    // The enumerator is global as well, so once it is filled later tests in the same process skip
    // this.
    g_fontsEnumerator.Enumerate();
    g_fontsEnumerator.SortFonts();
  }
}

void VideoWindowTest::TearDown() {
  // The window goes while its owner, firmware, camera and folder still exist, and the pump then
  // handles messages left in the queue.
  window.reset();
  Pump(50);
}

std::u16string VideoWindowTest::Folder() const { return folder->path().u16string(); }

void VideoWindowTest::OpenWindow() {
  // The default window counts its frames, which WaitForFrames relies on.
  window = makeWindow ? makeWindow() : std::make_unique<CountingVideoWindow>(owner, firmware);
  ASSERT_NE(window->Create(nullptr, QStringLiteral("VideoTabFrame"), 0x10CF0000, 0x100), nullptr)
      << window->GetSkinError().toStdString();
  window->CenterWindow();
  window->ShowWindow(true, true);
  // The first frame enables the snapshot button, which the set-up has disabled.
  ASSERT_TRUE(WaitUntil([&] {
    // The control is tested first because Status() dereferences it; the failure message below
    // guards it in the same way.
    return window->GetVideoControl() && Status() == CPreviewVideoControl::kPreviewing && window->HasFrameSinceOpen() &&
           Control("SaveImageBtn")->IsEnabled();
  })) << "no first frame: status "
      << (window->GetVideoControl() ? Status() : -1) << ", firmware reads " << firmware.versionReads;
}

bool VideoWindowTest::WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  return startup_test::WaitUntil(condition, timeoutMs);
}

bool VideoWindowTest::WaitForFrames(int count) {
  // A plain CVideoDisplayWindow has no counter, so the wait gives up at once with false.
  auto* counting = dynamic_cast<CountingVideoWindow*>(window.get());
  if (!counting) return false;
  // Counted from the present: with 7 frames handled and a count of 2 the target is 9, so earlier
  // frames do not help.
  const int target = counting->frames + count;
  return WaitUntil([&] { return counting->frames >= target; }, 20000);
}

void VideoWindowTest::Pump(int ms) {
  // A condition that is never true makes the wait last its full time.
  startup_test::WaitUntil([] { return false; }, ms);
}

dui::CControlUI* VideoWindowTest::Control(const char* name) {
  dui::CControlUI* control = window->GetPaintManager().FindControl(QString::fromUtf8(name));
  EXPECT_NE(control, nullptr) << name;
  return control;
}

void VideoWindowTest::Click(const char* name) {
  dui::TNotifyUI msg;
  // The window's handler runs before this returns, and nothing here looks at whether the control
  // is visible or enabled. If the handler opens a modal dialog, the call comes back only when that
  // closes, which is why such tests set up a WindowCloser beforehand.
  msg.sType = QString::fromLatin1(dui::DUI_MSGTYPE_CLICK);
  msg.pSender = Control(name);
  window->Notify(msg);
}

// Selecting an option sends its "selectchanged" to the window through the paint manager.
void VideoWindowTest::Select(const char* name, bool selected) {
  auto* option = dynamic_cast<dui::COptionUI*>(Control(name));
  ASSERT_NE(option, nullptr) << name;
  option->Selected(selected);
}

CPreviewVideoControl& VideoWindowTest::Video() { return *window->GetVideoControl(); }
int VideoWindowTest::Status() { return window->GetVideoControl()->GetStatus(); }

void VideoWindowTest::RaiseWindows() {
  // Raised before the others, so that the popups end up above it.
  window->GetWidget()->raise();
  const QWindow* main = window->GetWidget()->windowHandle();
  for (QWindow* other : QGuiApplication::topLevelWindows())
    if (other != main && other->isVisible()) other->raise();
}

// A popup of the window closes when the window takes the activation: the topmost one keeps it.
void VideoWindowTest::BringToFront() {
  RaiseWindows();
  QWindow* active = window->GetWidget()->windowHandle();
  for (QWindow* other : QGuiApplication::topLevelWindows())
    if (other->isVisible()) active = other;
  active->requestActivate();
  Pump(300);
}

bool VideoWindowTest::IsUncovered() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
  std::set<unsigned long> ours;
  for (const QWindow* own : QGuiApplication::allWindows())
    if (own->handle() != nullptr) ours.insert(own->winId());
  return IsTopLevelUncovered(window->GetWidget()->winId(), ours);
}

void VideoWindowTest::SaveScreenshot(const QString& name) {
  BringToFront();
  QDir().mkpath(QStringLiteral("screenshots/video"));
  const QString path = QStringLiteral("screenshots/video/") + name + QStringLiteral(".png");
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    ASSERT_TRUE(window->GetPaintManager().RenderToImage().save(path)) << path.toStdString();
    return;
  }
  // In this program's turn at the screen: raised until no other program's window covers it, painted
  // again (the X server keeps no picture of covered parts), and grabbed while still uncovered after the
  // grab. A window another program keeps on top stays in the picture.
  ScreenTurn turn;
  QPixmap picture;
  // Carries the progress from one poll to the next: a covered window is raised, an uncovered one
  // is repainted, and only a later poll grabs the screen, which lets the messages of the repaint
  // run in between. If the window is covered again after the grab, this falls back to false and
  // the round starts over.
  bool painted = false;
  const bool clear = WaitUntil(
      [&] {
        // Nothing is raised before the turn is taken, so programs that share the screen do not
        // keep raising their windows over each other.
        if (!turn.TryTake()) return false;
        if (!IsUncovered()) {
          RaiseWindows();
          painted = false;
          return false;
        }
        if (!painted) {
          window->GetWidget()->repaint();
          painted = true;
          return false;
        }
        picture = screen->grabWindow(0);
        painted = IsUncovered();
        return painted;
      },
      10000);
  // Running out of time does not fail the test: the screen is taken as it is, with a note on
  // stderr. Only an empty picture or a failed save does.
  if (!clear) {
    std::fprintf(stderr, "screenshot %s: another program's window stays over the window\n", qPrintable(name));
    picture = screen->grabWindow(0);
  }
  ASSERT_FALSE(picture.isNull());
  ASSERT_TRUE(picture.save(path)) << path.toStdString();
}

}  // namespace video_test
