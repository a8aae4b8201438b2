// Lists, opening, frame delivery and preview state, end to end on the virtual camera.
#include "error_codes.h"
#include "frame_recorder.h"
#include "virtual_camera_folder.h"

#include <win/messages.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

using namespace tdl::testing;
using namespace std::chrono_literals;

namespace {

// Runs the TDL functions end to end against a virtual camera that each test describes in a few
// script lines. A typical test sets up the camera folder and a started handle, opens the device
// with a recorder as the user pointer, starts the preview and waits for frames to arrive on the
// recorder. Frames come in on another thread, so the tests wait for counts or conditions and stop
// the preview before they judge the collected frames. Files touched in the camera's folder steer
// the camera while it runs. The remaining tests cover argument errors, error texts, repeated life
// cycle calls and the log.
int64_t now_ms() {
  timespec now{};
  // Compared with the frames' timestampMs below, so both must be read from the same clock.
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Cut to whole milliseconds: 12 s and 345,678,901 ns give 12,345.
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// 640x480 stands twice and the sizes are out of order, so the list test can show that five entries
// come back as four, largest first. At rate 50 a frame is due every 20 ms, which the waiting times
// below build on.
const char* fast_camera = "rate 50\nmjpg 640x480 1280x720 640x480 3264x2448 1920x1080\nyuy2 640x480\n";

}  // namespace

TEST(TdlDeviceList, VirtualCameraIsListedWithSortedDistinctMjpgSizes) {
  VirtualCameraFolder camera(fast_camera);
  StartedHandle device;
  // No valid count is negative, so a call that leaves the output alone cannot pass.
  int count = -1;
  TDL_DEVICE* list = nullptr;
  ASSERT_EQ(TDL_GetDeviceList(device.handle, &count, &list), 0);
  // An ASSERT, because the lines below read list[0].
  ASSERT_EQ(count, 1);
  EXPECT_EQ(std::u16string(list[0].friendlyName), u"Orvex Virtual Camera");
  EXPECT_EQ(std::u16string(list[0].devicePath),
            u"\\\\?\\USB#VID_2E1A&PID_5C01&MI_00#VIRTUAL#{65E8773D-8F56-11D0-A3B9-00A0C9223196}\\GLOBAL");
  ASSERT_EQ(list[0].resolutionCount, 4);
  std::vector<std::pair<int, int>> sizes;
  for (int i = 0; i < list[0].resolutionCount; ++i)
    sizes.emplace_back(list[0].resolutions[i].width, list[0].resolutions[i].height);
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{3264, 2448}, {1920, 1080}, {1280, 720}, {640, 480}}));
  // The caller has to release the list, and the release needs the count that came with it.
  free_device_list(list, count);
}

// An empty listing is reported as a failure, not as success with a count of 0, yet both outputs
// must still be written.
TEST(TdlDeviceList, NothingConfiguredGivesNoDevices) {
  ::unsetenv("ORVEX_VIRTUAL_CAMERA");
  StartedHandle device;
  int count = -1;
  // Any address that is not null will do: the null expected at the end must then have been written
  // by the call.
  TDL_DEVICE* list = reinterpret_cast<TDL_DEVICE*>(&count);
  // The build machines have no camera: only the virtual one could be listed.
  if (TDL_GetDeviceList(device.handle, &count, &list) == 0) GTEST_SKIP() << "a real camera is attached";
  EXPECT_EQ(count, 0);
  EXPECT_EQ(list, nullptr);
}

// A missing handle and a missing output have different codes. Each call has just one bad argument,
// so the code can be put down to it.
TEST(TdlDeviceList, ArgumentErrors) {
  int count = 0;
  TDL_DEVICE* list = nullptr;
  EXPECT_EQ(TDL_GetDeviceList(nullptr, &count, &list), TDL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(TDL_GetAudioDeviceList(nullptr, &count, &list), TDL_ERROR_INVALID_HANDLE);
  StartedHandle device;
  EXPECT_EQ(TDL_GetDeviceList(device.handle, nullptr, &list), TDL_ERROR_NULL_POINTER);
  EXPECT_EQ(TDL_GetDeviceList(device.handle, &count, nullptr), TDL_ERROR_NULL_POINTER);
}

// A code without a text gives null, not an empty string, so callers must check before they build a
// string from the result.
TEST(TdlErrorTable, TextsAndGaps) {
  EXPECT_EQ(std::u16string(TDL_GetErrorStr(0)), u"no error");
  EXPECT_EQ(std::u16string(TDL_GetErrorStr(25)), u"unknown device model");
  EXPECT_EQ(std::u16string(TDL_GetErrorStr(31)), u"invokes a new property frame failed");
  // 1 is a gap between codes that have texts, 32 follows directly on the 31 above, and -1 lies
  // before the start.
  EXPECT_EQ(TDL_GetErrorStr(1), nullptr);
  EXPECT_EQ(TDL_GetErrorStr(32), nullptr);
  EXPECT_EQ(TDL_GetErrorStr(-1), nullptr);
}

// Each life cycle call refuses a null handle with the same code, and cleanup may be repeated.
TEST(TdlHandle, LifeCycleCallsOnNullAndRepeatedCleanup) {
  EXPECT_EQ(TDL_Delete(nullptr), TDL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(TDL_Startup(nullptr, nullptr), TDL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(TDL_Cleanup(nullptr), TDL_ERROR_INVALID_HANDLE);
  CTDL* handle = TDL_Create();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(TDL_Startup(handle, nullptr), 0);
  EXPECT_EQ(TDL_Cleanup(handle), 0);
  EXPECT_EQ(TDL_Cleanup(handle), 0);
  // A handle that was cleaned up can be started again.
  EXPECT_EQ(TDL_Startup(handle, nullptr), 0);
  // Deleted while started, with no cleanup in between: this too must succeed.
  EXPECT_EQ(TDL_Delete(handle), 0);
}

// One handle opens, runs and closes the camera four times, so the test also shows that nothing of
// one size is left over in the next.
TEST(TdlCapture, EveryListedSizeDeliversFramesOfThatSize) {
  VirtualCameraFolder camera(fast_camera, 2);
  StartedHandle device;
  for (auto [width, height] : std::vector<std::pair<int, int>>{{3264, 2448}, {1920, 1080}, {1280, 720}, {640, 480}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    FrameRecorder recorder;
    // The last field, the frame rate, goes in as 0; the open fills in the script's 50, checked
    // below.
    TDL_FORMAT format{0, width, height, 0};
    ASSERT_EQ(
        TDL_OpenDeviceEx(device.handle, nullptr, 0, virtual_key, &format, FrameRecorder::callback, nullptr, &recorder),
        0);
    EXPECT_EQ(format.format, 0);
    EXPECT_EQ(format.width, width);
    EXPECT_EQ(format.height, height);
    EXPECT_EQ(format.fps, 50);
    // Read before the start and again after the stop, so the timestamp of every frame has to lie
    // between the two.
    int64_t before = now_ms();
    ASSERT_EQ(TDL_StartPreview(device.handle), 0);
    ASSERT_TRUE(recorder.wait_for(3));
    ASSERT_EQ(TDL_StopPreview(device.handle), 0);
    int64_t after = now_ms();
    auto frames = recorder.frames();
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].format, 0);
      EXPECT_EQ(frames[i].width, width);
      EXPECT_EQ(frames[i].height, height);
      // Checked apart from width and height because the two can differ: a still frame arrives as 0
      // x 0 and has a jpeg_width all the same.
      EXPECT_EQ(frames[i].jpeg_width, width);
      EXPECT_EQ(frames[i].jpeg_height, height);
      EXPECT_GE(frames[i].timestampMs, before);
      EXPECT_LE(frames[i].timestampMs, after);
      if (i > 0) {
        // Equal stamps are allowed, only a step backwards is an error.
        EXPECT_GE(frames[i].timestampMs, frames[i - 1].timestampMs);
      }
    }
    // The handle must be closed before the next round opens it with another size.
    EXPECT_EQ(TDL_CloseDevice(device.handle), 0);
  }
}

TEST(TdlCapture, Yuy2AndKeptFormat) {
  // The added line relies on fast_camera ending in a line break.
  VirtualCameraFolder camera(std::string(fast_camera) + "current YUY2 640x480\n");
  StartedHandle device;
  FrameRecorder recorder;
  // Format -1 and no size: the camera's current format stands.
  TDL_FORMAT format{-1, 0, 0, 0};
  ASSERT_EQ(
      TDL_OpenDeviceEx(device.handle, nullptr, 0, virtual_key, &format, FrameRecorder::callback, nullptr, &recorder),
      0);
  // The open replaces the -1 and the zero size with what it found: 1 stands for YUY2, 0 for MJPG.
  EXPECT_EQ(format.format, 1);
  EXPECT_EQ(format.width, 640);
  EXPECT_EQ(format.height, 480);
  ASSERT_EQ(TDL_StartPreview(device.handle), 0);
  ASSERT_TRUE(recorder.wait_for(1));
  TDL_StopPreview(device.handle);
  auto frame = recorder.frames().front();
  EXPECT_EQ(frame.format, 1);
  // YUY2 takes two bytes a pixel, so a full picture is 614,400 bytes.
  EXPECT_EQ(frame.length, 640 * 480 * 2);
  TDL_CloseDevice(device.handle);
}

// Each open fails for a different reason on the same handle, which also shows that a failed open
// does not block the next one.
TEST(TdlCapture, OpenFailures) {
  VirtualCameraFolder camera(std::string(fast_camera) + "current NV12 640x480\n");
  StartedHandle device;
  FrameRecorder recorder;
  // The script offers no 800x600, and the open does not fall back to another size.
  TDL_FORMAT format{0, 800, 600, 0};
  EXPECT_EQ(
      TDL_OpenDeviceEx(device.handle, nullptr, 0, virtual_key, &format, FrameRecorder::callback, nullptr, &recorder),
      TDL_ERROR_SET_FORMAT);
  // -1 keeps the current format, here NV12, which is neither of the two formats the opens in these
  // tests deliver.
  format = {-1, 0, 0, 0};
  EXPECT_EQ(
      TDL_OpenDeviceEx(device.handle, nullptr, 0, virtual_key, &format, FrameRecorder::callback, nullptr, &recorder),
      TDL_ERROR_INVALID_STREAM_FORMAT);
  // After a failed open the caller's format is as it was passed.
  EXPECT_EQ(format.format, -1);
  // A size the camera offers, so that in the calls below only the argument under test can be the
  // cause.
  format = {0, 640, 480, 0};
  EXPECT_EQ(TDL_OpenDeviceEx(device.handle, nullptr, 0, u"VID_0000&PID_0000", &format, FrameRecorder::callback, nullptr,
                             &recorder),
            TDL_ERROR_NO_DEVICES);
  EXPECT_EQ(TDL_OpenDeviceEx(device.handle, nullptr, 0, virtual_key, &format, nullptr, nullptr, &recorder),
            TDL_ERROR_NULL_POINTER);
  EXPECT_EQ(TDL_OpenDeviceEx(device.handle, nullptr, 0, nullptr, &format, FrameRecorder::callback, nullptr, &recorder),
            TDL_ERROR_NULL_POINTER);
  EXPECT_EQ(TDL_OpenDeviceEx(nullptr, nullptr, 0, virtual_key, &format, FrameRecorder::callback, nullptr, &recorder),
            TDL_ERROR_INVALID_HANDLE);
  // No still pin on this camera.
  EXPECT_EQ(TDL_OpenDeviceEx(device.handle, nullptr, 0, virtual_key, &format, FrameRecorder::callback,
                             FrameRecorder::callback, &recorder),
            TDL_ERROR_FIND_PIN);
  // Every failed open leaves the handle closed.
  EXPECT_EQ(TDL_StartPreview(device.handle), TDL_ERROR_GENERAL);
}

// With nothing open, starting, pausing and the property dialog fail, while stop and close succeed.
// A caller may therefore stop and close without keeping track of whether a device is open.
TEST(TdlCapture, PreviewCallsWithoutADevice) {
  StartedHandle device;
  EXPECT_EQ(TDL_StartPreview(device.handle), TDL_ERROR_GENERAL);
  EXPECT_EQ(TDL_PausePreview(device.handle, 1), TDL_ERROR_GENERAL);
  EXPECT_EQ(TDL_StopPreview(device.handle), 0);
  // 1 does not mean that a device is open: it is also the answer while one runs. 2 stands for a
  // null handle or a lost device.
  EXPECT_EQ(TDL_GetDeviceStatus(device.handle), 1);
  EXPECT_EQ(TDL_GetDeviceStatus(nullptr), 2);
  EXPECT_EQ(TDL_DisplayProperty(device.handle, nullptr), TDL_ERROR_GENERAL);
  EXPECT_EQ(TDL_CloseDevice(device.handle), 0);
}

TEST(TdlCapture, PauseHoldsFramesBackAndStopEndsThem) {
  VirtualCameraFolder camera(fast_camera);
  StartedHandle device;
  FrameRecorder recorder;
  TDL_FORMAT format{0, 640, 480, 0};
  ASSERT_EQ(
      TDL_OpenDeviceEx(device.handle, nullptr, 0, virtual_key, &format, FrameRecorder::callback, nullptr, &recorder),
      0);
  // Called without TDL_StartPreview: an opened device can go straight to pause, and ending the
  // pause below is enough to make the frames flow.
  ASSERT_EQ(TDL_PausePreview(device.handle, 1), 0);
  // Time for five frames at 50 a second, so a stream that runs in spite of the pause would show.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(recorder.count(), 0u);
  ASSERT_EQ(TDL_PausePreview(device.handle, 0), 0);
  ASSERT_TRUE(recorder.wait_for(2));
  ASSERT_EQ(TDL_StopPreview(device.handle), 0);
  // Counted after the stop has returned; from then on the callback must not run again.
  size_t stopped_at = recorder.count();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(recorder.count(), stopped_at);
  EXPECT_EQ(TDL_StopPreview(device.handle), 0);
}

TEST(TdlCapture, StillTriggerDeliversTheNextFrameWithoutSize) {
  // Without the still line the open below would fail with TDL_ERROR_FIND_PIN, as in OpenFailures.
  VirtualCameraFolder camera(std::string(fast_camera) + "still yes\nstill_at 100\n");
  StartedHandle device;
  FrameRecorder video;
  FrameRecorder still;
  TDL_FORMAT format{0, 1280, 720, 0};
  ASSERT_EQ(TDL_OpenDeviceEx(device.handle, nullptr, 0, virtual_key, &format, FrameRecorder::callback,
                             FrameRecorder::callback, &video),
            0);
  // Both branches get the same user pointer; the still frames are told apart by their size of 0 x 0.
  ASSERT_EQ(TDL_StartPreview(device.handle), 0);
  // 15 frames take about 300 ms at 50 a second.
  ASSERT_TRUE(video.wait_for(15));
  // On a loaded machine the trigger may come after those frames.
  EXPECT_TRUE(video.wait_for_frame([](const ReceivedFrame& frame) { return frame.width == 0; }));
  TDL_StopPreview(device.handle);
  int stills = 0;
  for (const ReceivedFrame& frame : video.frames()) {
    // Width 0 marks a still. The real size is found only in the picture itself, hence the check of
    // jpeg_width against the opened 1280.
    if (frame.width == 0) {
      ++stills;
      EXPECT_EQ(frame.format, 0);
      EXPECT_EQ(frame.height, 0);
      EXPECT_EQ(frame.jpeg_width, 1280);
    }
  }
  // One trigger in the script gives exactly one still; the frames after it are plain video again.
  EXPECT_EQ(stills, 1);
}

TEST(TdlCapture, TheNextFileEndsThePictureShownOnce) {
  VirtualCameraFolder camera("rate 50\nmjpg 640x480\nshow page0.jpg 600000\nshow page1.jpg 600000\n", 2);
  StartedHandle device;
  FrameRecorder recorder;
  TDL_FORMAT format{0, 640, 480, 0};
  ASSERT_EQ(
      TDL_OpenDeviceEx(device.handle, nullptr, 0, virtual_key, &format, FrameRecorder::callback, nullptr, &recorder),
      0);
  ASSERT_EQ(TDL_StartPreview(device.handle), 0);
  ASSERT_TRUE(recorder.wait_for(3));
  // The digest stands for the picture: frames with the same digest show the same page.
  const size_t first = recorder.frames().front().digest;
  camera.touch("next");
  // Anything that is not the first picture counts as the second, as the script shows only two.
  auto second = [&](const ReceivedFrame& frame) { return frame.digest != first; };
  EXPECT_TRUE(recorder.wait_for_frames(second, 5));
  EXPECT_FALSE(std::filesystem::exists(camera.path() / "next")) << "the camera takes the file";
  TDL_StopPreview(device.handle);
  // The second picture stays: the file moved the play list on once, not the clock for good.
  const auto frames = recorder.frames();
  // Splits the frames at the first change. A A B B B passes, while A B A fails in the second
  // all_of. With no change at all the second range is empty and passes, but then the wait above
  // has already failed.
  const auto turn = std::find_if(frames.begin(), frames.end(), second);
  EXPECT_TRUE(std::all_of(frames.begin(), turn, [&](const ReceivedFrame& frame) { return frame.digest == first; }));
  EXPECT_TRUE(std::all_of(turn, frames.end(), second));
}

TEST(TdlCapture, DeviceLossRaisesTheEventAndLaterCallsFailCleanly) {
  VirtualCameraFolder camera(fast_camera);
  StartedHandle device;
  FrameRecorder recorder;
  UINT received = 0;
  // The handler runs when the message loop further down delivers, so received stays 0 until then.
  HWND window = win::create_window([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == 1406) received = message;
    return 0;
  });
  TDL_FORMAT format{0, 640, 480, 0};
  ASSERT_EQ(
      TDL_OpenDeviceEx(device.handle, window, 1406, virtual_key, &format, FrameRecorder::callback, nullptr, &recorder),
      0);
  ASSERT_EQ(TDL_StartPreview(device.handle), 0);
  ASSERT_TRUE(recorder.wait_for(1));
  EXPECT_EQ(TDL_GetDeviceStatus(device.handle), 1);
  camera.touch("vanish");
  // Polls for up to 5 s (250 times 20 ms) and ends as soon as the loss is reported.
  for (int i = 0; i < 250 && TDL_GetDeviceStatus(device.handle) != 2; ++i) std::this_thread::sleep_for(20ms);
  // The status call took the event; a second call finds none pending.
  EXPECT_EQ(TDL_GetDeviceStatus(device.handle), 1);
  // The quit is posted before the loop starts so that the loop ends by itself. The event message
  // was posted earlier and must be delivered before it.
  win::post_quit_message(0);
  win::run_message_loop();
  EXPECT_EQ(received, 1406u);

  uint8_t frame[4] = {0x7A, 0x20, 0x00, 0xA7};
  // On a lost device each call fails with its own code, while stop and close still succeed, so the
  // normal way out stays open.
  EXPECT_EQ(TDL_RecvInstruct(device.handle, 17, frame, 4), TDL_ERROR_PROPERTY);
  int value = 0;
  EXPECT_EQ(TDL_GetFocusValue(device.handle, &value), TDL_ERROR_GET_PROPERTY);
  EXPECT_EQ(TDL_StopPreview(device.handle), 0);
  EXPECT_EQ(TDL_CloseDevice(device.handle), 0);
  // The handle is closed and usable again, but the camera stays gone, so the open finds no device.
  EXPECT_EQ(
      TDL_OpenDeviceEx(device.handle, nullptr, 0, virtual_key, &format, FrameRecorder::callback, nullptr, &recorder),
      TDL_ERROR_NO_DEVICES);
  win::destroy_window(window);
}

TEST(TdlCapture, StalledDeviceGivesAnErrorInsteadOfAHang) {
  VirtualCameraFolder camera(std::string(fast_camera) + "stall 100 3000\n");
  StartedHandle device;
  FrameRecorder recorder;
  TDL_FORMAT format{0, 640, 480, 0};
  ASSERT_EQ(
      TDL_OpenDeviceEx(device.handle, nullptr, 0, virtual_key, &format, FrameRecorder::callback, nullptr, &recorder),
      0);
  ASSERT_EQ(TDL_StartPreview(device.handle), 0);
  // Stopped once the stream hangs (50 frames a second, none for 200 ms), however late a loaded
  // machine runs the camera's thread into the stall.
  ASSERT_TRUE(recorder.wait_for(1));
  // Ends after ten quiet looks in a row, 200 ms, or after 100 looks, about 2 s.
  for (int quiet = 0, wait = 0; quiet < 10 && wait < 100; ++wait) {
    const size_t seen = recorder.count();
    std::this_thread::sleep_for(20ms);
    // A single new frame starts the quiet count again, so a short delay is not taken for the
    // stall.
    quiet = recorder.count() == seen ? quiet + 1 : 0;
  }
  auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(TDL_StopPreview(device.handle), TDL_ERROR_STOP);
  // The stop has to give up by itself and may not sit out the hang.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2800ms);
  size_t stopped_at = recorder.count();
  EXPECT_EQ(TDL_CloseDevice(device.handle), 0);
  // Leaves a stream that wakes up late the time to deliver, while the recorder still exists to
  // count it.
  std::this_thread::sleep_for(3000ms);
  EXPECT_EQ(recorder.count(), stopped_at);
}

TEST(TdlLog, FailuresAreLoggedUnderTheOperationsName) {
  VirtualCameraFolder camera(fast_camera);
  std::string path = (camera.path() / "tdl.log").string();
  // Each byte becomes one UTF-16 unit, which holds for a plain ASCII path.
  std::u16string wide_path(path.begin(), path.end());
  CLog* log = TUL_Log_Create(wide_path.c_str());
  // Made by hand because the startup here has to be given the log.
  CTDL* handle = TDL_Create();
  ASSERT_EQ(TDL_Startup(handle, log), 0);
  FrameRecorder recorder;
  TDL_FORMAT format{0, 800, 600, 0};
  // The size is not offered either, yet the answer is TDL_ERROR_NO_DEVICES: the device is looked
  // up before its format is set.
  EXPECT_EQ(TDL_OpenDeviceEx(handle, nullptr, 0, u"VID_0000", &format, FrameRecorder::callback, nullptr, &recorder),
            TDL_ERROR_NO_DEVICES);
  EXPECT_EQ(TDL_OpenDeviceEx(handle, nullptr, 0, virtual_key, &format, FrameRecorder::callback, nullptr, &recorder),
            TDL_ERROR_SET_FORMAT);
  EXPECT_EQ(TDL_StartPreview(handle), TDL_ERROR_GENERAL);
  // The handle was started with the log, so it goes first and the log last; the file is read after
  // both.
  TDL_Cleanup(handle);
  TDL_Delete(handle);
  TUL_Log_Delete(log);

  std::string text = camera.read("tdl.log");
  // The search starts at the bracket, so whatever the line holds before it does not matter.
  EXPECT_NE(text.find("] a video(VID_0000) device was not found\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("] TDL::SetMediaType::SetFormat() error: 0x16\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("] TDL::StartPreview() Exception: 0x13\r\n"), std::string::npos) << text;
}
