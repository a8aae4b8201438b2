// Recording in the live-video window on the virtual camera and microphone: both aspects, checked with
// ffprobe, the camera back at its capture size afterwards, closing during a recording, and the camera
// vanishing during one.
#include "video_window_fixture.h"

#include "foundation/app_paths.h"
#include "scanning/scan_state.h"

#include "foundation/wait_dialog.h"

#include <dui/basic_controls.h>

#include <QProcess>
#include <QWidget>


namespace video_test {
namespace {

// "width height codecs" of a media file, from ffprobe.
std::string Probe(const std::u16string& path) {
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"),
              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
               QStringLiteral("stream=codec_name,width,height"), QStringLiteral("-of"),
               QStringLiteral("default=noprint_wrappers=1:nokey=1"), QString::fromStdU16String(path)});
  probe.waitForFinished(30000);
  return probe.readAllStandardOutput().simplified().toStdString();
}

std::string Identify(const std::u16string& path) {
  QProcess identify;
  identify.start(QStringLiteral("identify"),
                 {QStringLiteral("-format"), QStringLiteral("%w %h"), QString::fromStdU16String(path)});
  identify.waitForFinished(20000);
  return identify.readAllStandardOutput().toStdString();
}

class VideoRecordingTest : public VideoWindowTest {
 protected:
  bool IsWaitShown() {
    return window->GetWaitDialog() && window->GetWaitDialog()->GetWidget() &&
           window->GetWaitDialog()->GetWidget()->isVisible();
  }
  // The seconds the recording information shows ("( hh:mm:ss / ..."); progress may pass several at once.
  int RecordedSeconds() {
    const QStringList clock = Control("RecordingVideoInfo")->GetText().mid(2, 8).split(u':');
    return clock.size() == 3 ? clock[0].toInt() * 3600 + clock[1].toInt() * 60 + clock[2].toInt() : 0;
  }
  bool WaitPreviewing() {
    const bool previewing = WaitUntil([&] {
      return Status() == CPreviewVideoControl::kPreviewing && window->HasFrameSinceOpen() &&
             Control("SaveImageBtn")->IsEnabled() && Control("StartRecording")->IsEnabled();
    });
    return previewing && WaitForFrames();
  }
  // Records for a while, shows the progress, stops with the button.
  void RecordAndStop(const QString& screenshot = QString()) {
    Click("StartRecording");
    ASSERT_EQ(Status(), CPreviewVideoControl::kRecording);
    EXPECT_TRUE(window->IsRecording());
    EXPECT_FALSE(Control("StartRecording")->IsVisible());
    EXPECT_TRUE(Control("StopRecording")->IsVisible());
    EXPECT_FALSE(Control("Freeze")->IsEnabled());
    ASSERT_TRUE(WaitUntil([&] { return RecordedSeconds() >= 2; }, 20000))
        << Control("RecordingVideoInfo")->GetText().toStdString();
    if (!screenshot.isEmpty()) SaveScreenshot(screenshot);
    Click("StopRecording");
    EXPECT_FALSE(window->IsRecording());
    EXPECT_TRUE(Control("StartRecording")->IsVisible());
    EXPECT_TRUE(Control("Freeze")->IsEnabled());
  }
  // A snapshot shows the size the camera is open at.
  std::string SnapshotSize() {
    const std::size_t before = owner.imports.size();
    Click("SaveImageBtn");
    if (owner.imports.size() != before + 1) return "no snapshot";
    return Identify(owner.imports.back());
  }
};

TEST_F(VideoRecordingTest, SixteenToNineRecordsAtTheCaptureSizeWithSound) {
  OpenWindow();
  RecordAndStop(QStringLiteral("recording"));
  ASSERT_EQ(owner.imports.size(), 1u);
  EXPECT_EQ(Probe(owner.imports.front()), "h264 1920 1080 aac") << "1920 x 1080 with AAC";
  EXPECT_TRUE(window->GetRecordingPath().empty());
  ASSERT_TRUE(WaitPreviewing());
  EXPECT_EQ(SnapshotSize(), "1920 1080");
}

TEST_F(VideoRecordingTest, FourToThreeReopensAtTheRecordingSizeAndBack) {
  OpenWindow();
  window->SendMessage(CVideoDisplayWindow::kAspectChosen, 1, 0);
  EXPECT_EQ(CaptureWidth, 2592);
  EXPECT_EQ(RecordWidth, 1600);
  EXPECT_EQ(Control("labRecordResolution")->GetText(), QStringLiteral("1600 × 1200"));
  EXPECT_TRUE(Control("conBtn4to3")->IsVisible());
  EXPECT_FALSE(Control("conBtn16to9")->IsVisible());
  ASSERT_TRUE(WaitPreviewing());
  EXPECT_EQ(SnapshotSize(), "2592 1944");
  RecordAndStop();
  ASSERT_EQ(owner.imports.size(), 2u);
  EXPECT_EQ(Probe(owner.imports.back()), "h264 1600 1200 aac");
  // The camera reopens at its capture size after the recording.
  ASSERT_TRUE(WaitPreviewing());
  EXPECT_EQ(SnapshotSize(), "2592 1944");
  // The aspect in force again changes nothing.
  window->SendMessage(CVideoDisplayWindow::kAspectChosen, 1, 0);
  EXPECT_EQ(Status(), CPreviewVideoControl::kPreviewing);
}

TEST_F(VideoRecordingTest, CloseAnsweredNoKeepsRecording) {
  OpenWindow();
  Click("StartRecording");
  ASSERT_EQ(Status(), CPreviewVideoControl::kRecording);
  {
    WindowCloser boxes("MsgDialog");
    Click("closebtn");
    EXPECT_EQ(boxes.closed, 1);
  }
  EXPECT_EQ(Status(), CPreviewVideoControl::kRecording);
  EXPECT_TRUE(window->IsRecording());
  Pump(200);
  EXPECT_TRUE(window->GetWidget()->isVisible()) << "the window stays open";
  // A recording stopped before its first picture holds nothing to import; a loaded machine may
  // take a while to record one.
  ASSERT_TRUE(WaitUntil([&] { return RecordedSeconds() >= 1; }, 20000));
  Click("StopRecording");
  EXPECT_EQ(owner.imports.size(), 1u);
}

TEST_F(VideoRecordingTest, CameraVanishingKeepsAndImportsTheRecording) {
  OpenWindow();
  Click("StartRecording");
  ASSERT_TRUE(WaitUntil([&] { return RecordedSeconds() >= 1; }, 20000));
  camera->touch("vanish");
  ASSERT_TRUE(WaitUntil([&] { return !window->IsRecording(); }));
  ASSERT_EQ(owner.imports.size(), 1u);
  EXPECT_EQ(Probe(owner.imports.front()).substr(0, 15), "h264 1920 1080 ");
  EXPECT_TRUE(window->GetRecordingPath().empty());
  EXPECT_TRUE(Control("StartRecording")->IsVisible());
  EXPECT_FALSE(Control("SaveImageBtn")->IsEnabled() && Control("Normal_Btn")->IsEnabled());
  // The window keeps trying to reopen the camera until it is back (plugged in again: a fresh camera).
  Pump(500);
  EXPECT_TRUE(IsWaitShown());
  EXPECT_LT(Status(), CPreviewVideoControl::kPreviewing);
  camera.reset();
  camera = std::make_unique<test_support::VirtualCameraFolder>(script, 3);
  EXPECT_TRUE(WaitPreviewing());
}

TEST_F(VideoRecordingTest, ProgressWithoutARecordIsIgnored) {
  OpenWindow();
  const QString before = Control("RecordingVideoInfo")->GetText();
  window->SendMessage(CVideoDisplayWindow::kRecordProgress, 0, 0);
  EXPECT_EQ(Control("RecordingVideoInfo")->GetText(), before);
}

TEST_F(VideoRecordingTest, StartingTwiceOrWithTheCameraClosedDoesNothing) {
  OpenWindow();
  Click("StartRecording");
  const std::u16string path = window->GetRecordingPath();
  Click("StartRecording");
  EXPECT_EQ(window->GetRecordingPath(), path);
  Click("StopRecording");
  Video().StopPreview();
  Click("StartRecording");
  EXPECT_FALSE(window->IsRecording());
  EXPECT_EQ(Status(), CPreviewVideoControl::kClosed);
}

// The grabber refuses a recording it cannot write: the window stays idle and keeps previewing.
TEST_F(VideoRecordingTest, ARefusedRecordingLeavesTheWindowIdle) {
  OpenWindow();
  g_appPaths.scanSaveFolder = Folder() + u"/missing/folder";
  Click("StartRecording");
  EXPECT_FALSE(window->IsRecording());
  EXPECT_TRUE(window->GetRecordingPath().empty());
  EXPECT_TRUE(Control("StartRecording")->IsVisible());
  EXPECT_FALSE(Control("StopRecording")->IsVisible());
  EXPECT_TRUE(Control("Freeze")->IsEnabled());
  EXPECT_EQ(Status(), CPreviewVideoControl::kPreviewing);
  EXPECT_TRUE(WaitForFrames()) << "the preview goes on";
  EXPECT_TRUE(owner.imports.empty());
}

}  // namespace
}  // namespace video_test
