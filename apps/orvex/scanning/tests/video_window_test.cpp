// The live-video window on the virtual camera: opening through the grabber, the wait dialog, the device
// controls, snapshots and the tip, and its teardown.
#include "video_window_fixture.h"

#include "scanning/focus_change.h"
#include "scanning/scan_state.h"
#include "scanning/tip_window.h"
#include "scanning/video_window_aspect_popup.h"

#include "foundation/conctrl_ini.h"

#include "foundation/wait_dialog.h"

#include <dui/basic_controls.h>

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <QProcess>
#include <QWidget>

#include <chrono>
#include <functional>

namespace video_test {
namespace {

// Drives the live-video window through the fixture and checks the results from outside: control
// states, the grabber's status, imported files and the commands that reached the fake firmware. A
// test arranges the camera or the firmware's answers first, then opens the window, acts on it and
// waits for a condition, because frames, reopening and focus polls arrive through the message
// loop. Sizes and settings are read back from globals, which SetUp resets before each test.
bool IsShown(dui::CWindowWnd* dialog) { return dialog && dialog->GetWidget() && dialog->GetWidget()->isVisible(); }

// Returns format, width and height, such as "JPEG 1920 1080". If the tool cannot be started the
// text is empty, and the caller's comparison fails.
std::string Identify(const std::u16string& path) {
  QProcess identify;
  identify.start(QStringLiteral("identify"),
                 {QStringLiteral("-format"), QStringLiteral("%m %w %h"), QString::fromStdU16String(path)});
  identify.waitForFinished(20000);
  return identify.readAllStandardOutput().toStdString();
}

TEST_F(VideoWindowTest, OpensOnTheCameraBehindTheWaitDialog) {
  // No camera at first: the wait dialog covers the video, the device controls stay off and the open is
  // tried again until the camera is plugged in.
  camera.reset();
  // OpenWindow would fail here, as it waits for a first frame. A plain window will do because
  // nothing below calls WaitForFrames.
  window = std::make_unique<CVideoDisplayWindow>(owner, firmware);
  ASSERT_NE(window->Create(nullptr, QStringLiteral("VideoTabFrame"), 0x10CF0000, 0x100), nullptr)
      << window->GetSkinError().toStdString();
  window->ShowWindow(true, true);
  ASSERT_TRUE(WaitUntil([&] { return IsShown(window->GetWaitDialog()); }));
  EXPECT_FALSE(Control("StartRecording")->IsEnabled());
  EXPECT_FALSE(Control("Normal_Btn")->IsEnabled());
  EXPECT_LT(Status(), CPreviewVideoControl::kPreviewing);
  // The window is not told about the new camera, so everything after this has to come from its own
  // retries.
  camera = std::make_unique<test_support::VirtualCameraFolder>(script, 3);
  ASSERT_TRUE(WaitUntil([&] { return Control("SaveImageBtn")->IsEnabled(); }));
  EXPECT_EQ(Status(), CPreviewVideoControl::kPreviewing);
  // Waited for separately, as an enabled snapshot button does not prove that the dialog is already
  // hidden.
  ASSERT_TRUE(WaitUntil([&] { return !IsShown(window->GetWaitDialog()); }));
  for (const char* name : {"StartRecording", "Freeze", "Normal_Btn", "video_curve", "Color1", "Clear_Btn"})
    EXPECT_TRUE(Control(name)->IsEnabled()) << name;
  EXPECT_TRUE(dynamic_cast<dui::COptionUI*>(Control("Normal_Btn"))->IsSelected());
  EXPECT_TRUE(Control("RecordingVideoInfo")->IsVisible());
  // The idle text has 0MB, while RecordingProgressText gives 0.00MB for zero bytes, so a match
  // also shows that no progress has been written yet.
  EXPECT_EQ(Control("RecordingVideoInfo")->GetText(), QStringLiteral("( 00:00:00 / 0MB )"));
  EXPECT_EQ(Control("labRecordResolution")->GetText(), QStringLiteral("1920 × 1080"));
  // No firmware answers here: the version is asked once per open and no focus wait starts.
  EXPECT_EQ(firmware.versionReads, 1);
  EXPECT_TRUE(firmware.focusModes.empty());
  SaveScreenshot(QStringLiteral("idle"));
}

TEST_F(VideoWindowTest, SnapshotIsWrittenImportedAndTheTipClosesItself) {
  OpenWindow();
  ASSERT_TRUE(WaitForFrames()) << "a snapshot needs a frame after the dropped one";
  // The click returns only when the tip's modal loop has ended, so the time around it is the time
  // the tip was up.
  const auto started = std::chrono::steady_clock::now();
  Click("SaveImageBtn");
  const auto shown = std::chrono::steady_clock::now() - started;
  // The lower bound sits 50 ms under the half second to allow for a timer that fires a little
  // early.
  EXPECT_GE(shown, std::chrono::milliseconds(450)) << "the tip stays half a second";
  EXPECT_LT(shown, std::chrono::seconds(5));
  ASSERT_EQ(owner.imports.size(), 1u);
  const QFileInfo file(QString::fromStdU16String(owner.imports.front()));
  EXPECT_TRUE(file.fileName().startsWith(QStringLiteral("image_"))) << file.fileName().toStdString();
  EXPECT_TRUE(file.fileName().endsWith(QStringLiteral(".jpg")));
  EXPECT_EQ(file.absolutePath().toStdU16String(), Folder());
  EXPECT_EQ(Identify(owner.imports.front()), "JPEG 1920 1080");
}

TEST_F(VideoWindowTest, TipWindowShowsItsNotice) {
  OpenWindow();
  CTipWindow tip(QStringLiteral("TipWindow.xml"));
  ASSERT_NE(tip.Create(window->GetHWND(), QStringLiteral("TipWindow"), 0x96C80000, 0x100), nullptr)
      << tip.GetSkinError().toStdString();
  tip.CenterWindow();
  // The tip is up for half a second: the screen is read from inside its modal loop.
  QTimer::singleShot(0, [&] { SaveScreenshot(QStringLiteral("tip_window")); });
  EXPECT_EQ(tip.ShowModal(), 1u) << "closed by its own timer";
}

TEST_F(VideoWindowTest, ASnapshotWithTheCameraClosedDoesNothing) {
  OpenWindow();
  // The camera is closed beneath the window. Click does not look at the enabled state, so the
  // handler still runs and has to cope with having no picture.
  Video().StopPreview();
  Click("SaveImageBtn");
  EXPECT_TRUE(owner.imports.empty());
}

}  // namespace
}  // namespace video_test

namespace video_test {
namespace {

TEST_F(VideoWindowTest, StatusFollowsFreezeRecordingAndStopsByTable) {
  OpenWindow();
  // The first frame after an open is dropped, so this makes sure that the grabber holds a picture
  // before it is frozen.
  ASSERT_TRUE(WaitForFrames());
  struct Step {
    const char* what;
    std::function<void(CPreviewVideoControl&)> act;
    int status;
  };
  // The rows run in order on one control, each starting from the status the row before left:
  // "freeze recording" gives kRecordingFrozen only because "record" came earlier. They call the
  // control directly, so the window's buttons play no part.
  const Step steps[] = {
      {"freeze", [](CPreviewVideoControl& video) { video.PauseRecord(); }, CPreviewVideoControl::kFrozen},
      {"resume", [](CPreviewVideoControl& video) { video.ContinueRecord(); }, CPreviewVideoControl::kPreviewing},
      {"record", [&](CPreviewVideoControl& video) { video.StartRecord(Folder() + u"/a.mp4", true); },
       CPreviewVideoControl::kRecording},
      {"freeze recording", [](CPreviewVideoControl& video) { video.PauseRecord(); },
       CPreviewVideoControl::kRecordingFrozen},
      {"resume recording", [](CPreviewVideoControl& video) { video.ContinueRecord(); },
       CPreviewVideoControl::kRecording},
      {"stop recording", [](CPreviewVideoControl& video) { video.StopRecord(); }, CPreviewVideoControl::kPreviewing},
      {"recording refused while closed",
       [&](CPreviewVideoControl& video) {
         // Closing belongs to this row, so that the refusal is met in kClosed; the next row relies
         // on the control still being closed.
         video.StopPreview();
         EXPECT_EQ(video.StartRecord(Folder() + u"/b.mp4", true), 1);
       },
       CPreviewVideoControl::kClosed},
      {"pause refused while closed", [](CPreviewVideoControl& video) { EXPECT_NE(video.PauseRecord(), 0); },
       CPreviewVideoControl::kClosed},
  };
  for (const Step& step : steps) {
    step.act(Video());
    EXPECT_EQ(Status(), step.status) << step.what;
  }
  // A paint of the closed control starts the open cycle again.
  Video().Invalidate();
  EXPECT_TRUE(WaitUntil([&] { return Status() == CPreviewVideoControl::kPreviewing; }));
}

TEST_F(VideoWindowTest, AspectPopupChoosesFourToThree) {
  OpenWindow();
  // Takes the user's way through the popup, whereas the recording tests send kAspectChosen
  // themselves.
  Control("conBtn16to9")->Activate();
  CVideoAspectPopup* popup = window->GetAspectPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(
      window->GetPaintManager().FindSubControlByName(Control("conBtn16to9"), QStringLiteral("labSelect"))->IsVisible());
  // A second click while the popup is open opens no other.
  Control("conBtn16to9")->Activate();
  EXPECT_EQ(window->GetAspectPopup(), popup);
  SaveScreenshot(QStringLiteral("aspect_popup"));
  // Another window taking the activation closes the popup without a choice; then it is opened again.
  Pump(200);
  if (!window->GetAspectPopup()) Control("conBtn16to9")->Activate();
  // Fetched again because the earlier pointer may belong to a popup that has closed since.
  popup = window->GetAspectPopup();
  ASSERT_NE(popup, nullptr);
  popup->GetPaintManager().FindControl(QStringLiteral("4to3"))->Activate();
  // The sizes are read only after the popup has gone, as the choice may reach the window later
  // than the activation.
  ASSERT_TRUE(WaitUntil([&] { return window->GetAspectPopup() == nullptr; }));
  // In 4:3 the camera previews at a larger size than it records, so both widths are checked.
  EXPECT_EQ(CaptureWidth, 2592);
  EXPECT_EQ(RecordWidth, 1600);
  EXPECT_TRUE(Control("conBtn4to3")->IsVisible());
  EXPECT_FALSE(Control("conBtn16to9")->IsVisible());
  EXPECT_FALSE(
      window->GetPaintManager().FindSubControlByName(Control("conBtn16to9"), QStringLiteral("labSelect"))->IsVisible());
  EXPECT_TRUE(WaitUntil([&] { return Status() == CPreviewVideoControl::kPreviewing && window->HasFrameSinceOpen(); }));
}

TEST_F(VideoWindowTest, FocusWaitOnYhwFirmwareEndsAtTheFirstPollInFocus) {
  firmware.version = "YHW-2.0";
  // Set before opening, because the version is read during the open and the polls follow. Each
  // poll takes one entry, 0, 0 and then 1, which ends the wait. The fake keeps its last entry, so
  // any later poll would read 1 again.
  firmware.focusStates = {0, 0, 1};
  OpenWindow();
  ASSERT_EQ(firmware.focusModes.size(), 1u) << "the focus starts at the first frame";
  EXPECT_EQ(firmware.focusModes.front(), std::make_pair(2, 0));
  // The wait popup lies over the middle of the video until the poll finds the camera in focus.
  ASSERT_TRUE(IsShown(window->GetFocusDialog()));
  const QRect popup = window->GetFocusDialog()->GetWidget()->geometry();
  const RECT video = Video().GetPos();
  // The video's rectangle is in window coordinates and the popup's geometry in screen coordinates,
  // so the middle is mapped before the two are compared.
  const QPoint middle =
      window->GetWidget()->mapToGlobal(QPoint((video.left + video.right) / 2, (video.top + video.bottom) / 2));
  // Two pixels cover the rounding when odd sizes are halved: edges at 0 and 641 give 320, not
  // 320.5.
  EXPECT_LE((popup.center() - middle).manhattanLength(), 2);
  SaveScreenshot(QStringLiteral("focus_wait"));
  ASSERT_TRUE(WaitUntil([&] { return firmware.focusPolls >= 3; }));
  EXPECT_EQ(window->GetFocusDialog(), nullptr) << "closed at the poll in focus";
  const int polls = firmware.focusPolls;
  // Messages keep running meanwhile, so a poll timer that was still active could raise the count.
  Pump(1200);
  EXPECT_EQ(firmware.focusPolls, polls) << "no poll after the camera is in focus";
  // The focus button starts it again; other firmware has no focus wait.
  Click("BtnAutoFocus");
  EXPECT_EQ(firmware.focusModes.size(), 2u);
  // Checked straight after the click, with no pump between: the only state left is 1, so the next
  // poll would close the dialog again.
  EXPECT_TRUE(IsShown(window->GetFocusDialog()));
}

TEST_F(VideoWindowTest, OtherFirmwareStartsNoFocus) {
  firmware.version = "ABC-1.0";
  OpenWindow();
  Click("BtnAutoFocus");
  // By now both triggers have had their chance, the first frame and the focus button. The fake
  // counts a poll even when it has no state to give, so zero means that none was made.
  Pump(700);
  EXPECT_TRUE(firmware.focusModes.empty());
  EXPECT_EQ(firmware.focusPolls, 0);
}

TEST_F(VideoWindowTest, CloseButtonWithoutRecordingClosesAndStoresTheExposure) {
  OpenWindow();
  auto* slider = dynamic_cast<dui::CSliderUI*>(Control("video_exposure_slider"));
  slider->SetValue(1234);
  // Sent by hand, as a drag of the slider would, so that the window hears of the new value.
  window->GetPaintManager().SendNotify(slider, QString::fromLatin1(dui::DUI_MSGTYPE_VALUECHANGED));
  // No WindowCloser is needed: without a recording no question box comes up to hold the click.
  Click("closebtn");
  // The widget may already be gone once the window has closed, so it is tested before its
  // visibility.
  EXPECT_TRUE(WaitUntil([&] { return !window->GetWidget() || !window->GetWidget()->isVisible(); }));
  // The default of 0 differs from 1234, so a value that was never stored fails here.
  EXPECT_EQ(g_conctrlIni.GetInt(u"ExposureDegree", u"ExposureDegreeValue", 0), 1234);
}

}  // namespace
}  // namespace video_test
