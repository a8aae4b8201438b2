// The camera control on the virtual camera through the real engine: open, first frame, captures,
// triggers, device loss, all relayed to the recording stand-in for the scan window.

#include <cstdlib>

#include <QWidget>

#include "foundation/program_messages.h"

#include "camera_host_fixture.h"

namespace scanning_test {
namespace {

// These tests drive the camera control with a virtual camera described by a small text script, and
// check the engine calls, the log and what the scan window receives. Most create the camera folder
// first, then attach, start opening and wait for the first frame, because captures and recording
// are tried only on a camera that is delivering pictures. Events during a run come from files
// touched in the camera's folder or from messages posted to the control. Waits on a condition that
// is never true are plain pauses, used to show that nothing more happens.
const char* const kCamera = "rate 15\nmjpg 3264x2448 2592x1944 1920x1080\njournal journal.txt\n";

TEST_F(CameraHost, OpensTheCameraAndTheFirstFrameEnablesTheScanControls) {
  test_support::VirtualCameraFolder camera(kCamera);
  Attach();
  EXPECT_EQ(counters.PageSourceCount, 0);
  EXPECT_EQ(counters.PageResultCount, 0);
  EXPECT_TRUE(control->IsIdle());
  // The picture's window over the scan window leaves the keyboard with the scan window.
  EXPECT_TRUE(control->GetWidget()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  StartOpening();
  ASSERT_TRUE(WaitForFirstFrame());
  // The first open asks for 3264 by 2448, the first size in the camera's script.
  EXPECT_EQ(engine->CallsOf({"TAVO_OpenDevice"}).front(), "TAVO_OpenDevice(0, 3264, 2448, 50, 50)");
  // Comparing the whole list makes an extra or repeated grab setting fail as well as a wrong one.
  EXPECT_EQ(
      engine->CallsOf({"TAVO_SetGrabScale", "TAVO_SetGrabSize", "TAVO_SetDigitalZoom"}),
      (std::vector<std::string>{"TAVO_SetGrabScale(1)", "TAVO_SetGrabSize(3264, 2448)", "TAVO_SetDigitalZoom(0, 50)"}));
  EXPECT_EQ(window->Count("EnableRadioBtn(1)"), 1);
  EXPECT_TRUE(window->FindScanControl(QStringLiteral("StartRecording"))->IsEnabled());
  EXPECT_EQ(control->FirmwareVersion(), "V1.0.0-VIRTUAL");
  // This camera's script has no focus line, so no focus wait may appear; the focusing test below
  // expects exactly one.
  EXPECT_EQ(window->Count("ShowFocusWait"), 0);
  EXPECT_EQ(ErrorLines(), 0) << Log();
  startup_test::WaitUntil([] { return false; }, 1500);
  SaveScreen(QStringLiteral("live_preview"));
}

// Each exposure choice steps the camera's exposure from where it is, on the camera's own scale;
// automatic gives the camera its own choice back.
TEST_F(CameraHost, ExposureChoicesStepTheCamerasExposureAndAutomaticHandsItBack) {
  // With the range starting at 1, a step halves or doubles the part above 1: 156 goes to 1 + 155 /
  // 2 = 78, then 1 + 77 / 2 = 39, and back up to 1 + 38 * 2 = 77, not 78, because the halving
  // rounds down. After automatic restores 156, a higher step gives 1 + 155 * 2 = 311.
  test_support::VirtualCameraFolder camera(kCamera);
  Attach();
  StartOpening();
  ASSERT_TRUE(WaitForFirstFrame());
  const auto exposure = [&] {
    int value = 0;
    EXPECT_EQ(engine->TAVO_GetExposureValue(&value), 0);
    return value;
  };
  EXPECT_EQ(exposure(), 156);
  const struct {
    ExposureChoice choice;
    int value;
  } steps[] = {{ExposureChoice::kLower, 78},
               {ExposureChoice::kLower, 39},
               {ExposureChoice::kHigher, 77},
               {ExposureChoice::kAutomatic, 156},
               {ExposureChoice::kHigher, 311}};
  // The steps depend on their order, since each starts from the value the one before it left.
  for (const auto& step : steps) {
    EXPECT_TRUE(control->ChangeExposure(step.choice));
    EXPECT_EQ(exposure(), step.value);
  }
  EXPECT_TRUE(control->ChangeExposure(ExposureChoice::kAutomatic));
}

// A camera whose exposure range cannot be read gets no manual value, and the scan window is told.
TEST_F(CameraHost, AnExposureTheCameraCannotTakeIsReportedAndNotSet) {
  Attach(false);
  engine->Script("TAVO_GetExposureRange", 27);
  EXPECT_FALSE(control->ChangeExposure(ExposureChoice::kLower));
  // A lower step needs the range to work out its value, so a failed range read must end before any
  // manual value is sent.
  EXPECT_TRUE(engine->CallsOf({"TAVO_SetManualExposure"}).empty());
  engine->Script("TAVO_SetAutoExposure", 28);
  EXPECT_FALSE(control->ChangeExposure(ExposureChoice::kAutomatic));
}

TEST_F(CameraHost, WithoutACameraTheOpenIsRetriedQuietlyUntilItAppears) {
  const std::filesystem::path missing = folder / "camera-not-yet";
  ::setenv("ORVEX_VIRTUAL_CAMERA", missing.c_str(), 1);
  Attach();
  StartOpening();
  // At one attempt per 200 ms, 1100 ms gives about five; the bounds of 3 and 7 leave room for
  // timer drift.
  startup_test::WaitUntil([] { return false; }, 1100);
  // One attempt per 200 ms tick; each failure is "no camera", which is not logged.
  EXPECT_GE(Opens(), 3);
  EXPECT_LE(Opens(), 7);
  EXPECT_EQ(window->Count("CloseWaitDialog"), 0);
  EXPECT_EQ(ErrorLines(), 0) << Log();
  // The camera comes into being only here, after the failed attempts were counted, so the control
  // has to find it by its own retries, without a second StartOpening.
  test_support::VirtualCameraFolder camera(kCamera);
  const int before = Opens();
  ASSERT_TRUE(WaitForFirstFrame());
  EXPECT_LE(Opens() - before, 2) << "the camera opens at the next tick";
}

TEST_F(CameraHost, AScanButtonPressCapturesOnceAndEveryResultReachesTheScanWindow) {
  test_support::VirtualCameraFolder camera(kCamera);
  Attach();
  StartOpening();
  ASSERT_TRUE(WaitForFirstFrame());
  // Counted after the first frame, so that buffers freed while opening don't enter the capture's
  // total.
  const int freesBefore = engine->frees;
  camera.touch("press");
  ASSERT_TRUE(startup_test::WaitUntil([this] { return window->posted.size() >= 2; }, 60000));
  // Two messages are already in; the extra half second would let a second capture or a third
  // message show up in the exact counts below.
  startup_test::WaitUntil([] { return false; }, 500);
  EXPECT_EQ(window->Count("CapturePage"), 1);
  ASSERT_EQ(window->pages.size(), 1u);
  const ImageUnitCells& page = window->pages.front();
  ASSERT_EQ(window->posted.size(), 2u);
  EXPECT_EQ(window->posted[0].message, WM_IMAGE_PROCESS);
  // Only the titles are compared, because this message's path need not lie in the same folder as
  // the page's file; the second message must carry the page's full path.
  EXPECT_EQ(CPublicData::GetFileTitle(window->posted[0].path), CPublicData::GetFileTitle(page.filePath));
  EXPECT_EQ(window->posted[1].message, kMsgCameraReopen9527);
  EXPECT_EQ(window->posted[1].path, page.filePath);
  EXPECT_EQ(window->posted[1].flag, 0);
  EXPECT_GT(page.width, 0);
  EXPECT_GT(page.height, 0);
  // The source-saved path and the result array, each given back once.
  EXPECT_EQ(engine->frees - freesBefore, 2);
  const std::vector<std::string> grabs = engine->CallsOf({"TAVO_GrabImage"});
  ASSERT_EQ(grabs.size(), 1u);
  // The search starts at a comma, so it pins the later arguments and leaves the earlier ones free.
  EXPECT_NE(grabs[0].find(", 265, 1, 0, 0, 88, 7, , ptr)"), std::string::npos) << grabs[0];
  EXPECT_EQ(window->Count("EnableGetPhoto(0)"), 1);
}

TEST_F(CameraHost, AFocusingCameraTakesNoPicture) {
  // This script and the next test's differ only in the last number of the focus line: with 0 the
  // trigger is refused, with 1 the picture is taken. The std::string wrapper is needed because two
  // C strings can't be joined with +.
  test_support::VirtualCameraFolder camera(std::string(kCamera) + "version YHW-3.0\nfocus 2 0 0\n");
  Attach();
  StartOpening();
  ASSERT_TRUE(WaitForFirstFrame());
  // The first frame starts the camera's focus and shows the focus wait.
  EXPECT_EQ(window->Count("ShowFocusWait"), 1);
  EXPECT_NE(camera.read("journal.txt").find("firmware set 18 6 7A 21 02 00 00 A7"), std::string::npos);
  control->PostMessage(kMsgEngineCaptureTrigger);
  // The trigger is posted, not called, so it needs time to be handled before the absence of a
  // capture means anything.
  startup_test::WaitUntil([] { return false; }, 300);
  EXPECT_EQ(window->Count("CapturePage"), 0);
  EXPECT_NE(Log().find("Can Not Take Pic,Device Is Focusing,m_nStateAF = 0"), std::string::npos);
}

TEST_F(CameraHost, ACameraInFocusTakesThePicture) {
  test_support::VirtualCameraFolder camera(std::string(kCamera) + "version YHW-3.0\nfocus 2 0 1\n");
  Attach();
  StartOpening();
  ASSERT_TRUE(WaitForFirstFrame());
  control->PostMessage(kMsgEngineCaptureTrigger);
  ASSERT_TRUE(startup_test::WaitUntil([this] { return window->posted.size() >= 2; }, 60000));
  EXPECT_EQ(window->Count("CapturePage"), 1);
  EXPECT_EQ(ErrorLines(), 0) << Log();
  // Triggers are ignored while the scan window has its controls disabled.
  control->EnableCaptureTrigger(0);
  control->PostMessage(kMsgEngineCaptureTrigger);
  startup_test::WaitUntil([] { return false; }, 300);
  // Still 1 from the capture above: the second trigger added nothing.
  EXPECT_EQ(window->Count("CapturePage"), 1);
}

TEST_F(CameraHost, TheCameraVanishingWhileRecordingStopsTheRecordingAndReopens) {
  ::setenv("ORVEX_VIRTUAL_MICROPHONE", "tone", 1);
  // The device list gets a microphone entry before recording starts, with the same name as the
  // virtual one switched on above.
  g_vecDeviceParam = {VirtualCameraEntry(800, 100, u"5C01", u"Orvex Virtual Microphone")};
  test_support::VirtualCameraFolder camera(kCamera);
  Attach();
  StartOpening();
  ASSERT_TRUE(WaitForFirstFrame());
  ASSERT_EQ(control->StartRecord(Wide(folder / "scans" / "VIDEO_1.mp4")), 1);
  EXPECT_TRUE(control->IsRecording());
  EXPECT_FALSE(control->IsIdle());
  startup_test::WaitUntil([] { return false; }, 1000);
  // Taken before the camera vanishes, so only attempts made after the loss count. Two more show
  // that the control keeps retrying and doesn't stop at one failed reopen.
  const int opensBefore = Opens();
  camera.touch("vanish");
  ASSERT_TRUE(startup_test::WaitUntil([this] { return window->Count("StopRecording") == 1; }, 10000));
  // Stopping through device loss also puts the displayed recording time back to zero.
  EXPECT_EQ(window->recordingTime, QStringLiteral("00:00:00"));
  EXPECT_FALSE(control->IsRecording());
  EXPECT_EQ(window->Count("EnableGetPhoto(0)"), 1);
  EXPECT_FALSE(window->FindScanControl(QStringLiteral("StopRecording"))->IsEnabled());
  EXPECT_TRUE(startup_test::WaitUntil([&] { return Opens() >= opensBefore + 2; }, 5000));
  EXPECT_NE(Log().find("EC_DEVICE_LOST!"), std::string::npos);
  ::unsetenv("ORVEX_VIRTUAL_MICROPHONE");
}

}  // namespace
}  // namespace scanning_test
