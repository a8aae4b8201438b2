// The grabber as a camera window on the virtual camera and microphone, with a memory-surface host.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include <win/messages.h>
#include <win/thread.h>

#include <test_support/files.h>

#include "camera_host.h"
#include "media_probe.h"

namespace {

using namespace std::chrono_literals;
using movanx_test::CameraHost;

constexpr const char16_t* camera_name = u"PID_5C01";
constexpr const char16_t* microphone_name = u"Orvex Virtual Microphone";

// Opens the camera on the host window's thread and waits for the code, 0 when it worked. Tests
// that need another device, or one that is not there, pass its name.
int open_camera(CameraHost& host, const char16_t* video = camera_name, const char16_t* audio = microphone_name) {
  return host.on_host_result<int>([&] { return host.grabber->OpenDevice(video, audio); });
}

TEST(GrabberCameraTest, OpensShowsFramesAndCloses) {
  CameraHost host;
  ASSERT_EQ(open_camera(host), 0);
  // The states met in these tests are 0 for closed, 2 for an open camera and 3 while recording.
  EXPECT_EQ(host.grabber->GetState(), 2);
  ASSERT_TRUE(host.wait_until([&] { return host.frames >= 4; }));
  EXPECT_GT(host.surface.presented_count(), 0);
  // A second open, or playback, is refused while the camera is open.
  EXPECT_EQ(open_camera(host), -35);
  // StartPlay answers in 64 bits, so the code is compared as int64_t. It differs from the -35 that
  // a second OpenDevice gives.
  EXPECT_EQ(host.on_host_result<int64_t>([&] { return host.grabber->StartPlay(u"/none.mp4"); }), int64_t(-33));
  movanx_test::save_screenshot("live_picture", host.surface.pixels(), host.surface.width(), host.surface.height());
  host.on_host([&] { host.grabber->CloseDevice(0); });
  EXPECT_EQ(host.grabber->GetState(), 0);
}

TEST(GrabberCameraTest, DevicesThatAreNotThereByCode) {
  CameraHost host;
  // The expected code has its top bit set, so it is cast to int to match the negative number that
  // OpenDevice returns.
  EXPECT_EQ(open_camera(host, u"PID_FFFF"), int(0x80004003u));
  // The camera exists here, but a named microphone that is missing refuses the whole open and
  // leaves the state at 0.
  EXPECT_EQ(open_camera(host, camera_name, u"USB Microphone"), int(0x80004003u));
  EXPECT_EQ(host.grabber->GetState(), 0);
  // The calls that need an open camera share the code -34.
  EXPECT_EQ(host.on_host_result<int>([&] { return host.grabber->PauseDevice(true); }), -34);
  EXPECT_EQ(host.on_host_result<int>([&] { return host.grabber->StartRecord(u"/tmp/x.mp4"); }), -34);
  EXPECT_EQ(host.on_host_result<int>([&] { return host.grabber->SetDeviceLevel(1000); }), -34);
}

TEST(GrabberCameraTest, RecordsTheCameraWithSoundFromZero) {
  CameraHost host;
  ASSERT_EQ(open_camera(host), 0);
  ASSERT_TRUE(host.wait_until([&] { return host.frames >= 2; }));
  const auto file = host.folder.path() / "recording.mp4";
  ASSERT_EQ(host.on_host_result<int>([&] { return host.grabber->StartRecord(file.u16string().c_str()); }), 0);
  EXPECT_EQ(host.grabber->GetState(), 3);
  // Closing while recording does nothing.
  host.on_host([&] { host.grabber->CloseDevice(0); });
  EXPECT_EQ(host.grabber->GetState(), 3);
  ASSERT_TRUE(host.wait_until(
      [&] {
        // The host's thread adds the progress entries, so they are read under the lock. The lock
        // is taken anew for each poll and released in between, which lets the host add the next
        // entry.
        std::lock_guard guard(host.lock);
        return host.progress_ms.size() >= 2;
      },
      30s));
  host.on_host([&] { host.grabber->StopRecord(); });
  EXPECT_EQ(host.grabber->GetState(), 2);
  {
    std::lock_guard guard(host.lock);
    // Whole seconds from 1000 on; a busy machine's encoder refuses pictures and may skip some.
    EXPECT_GE(host.progress_ms[0], 1000);
    EXPECT_EQ(host.progress_ms[0] % 1000, 0);
    EXPECT_EQ(host.progress_ms[1] % 1000, 0);
    EXPECT_GT(host.progress_ms[1], host.progress_ms[0]);
    EXPECT_GT(host.progress_bytes[1], host.progress_bytes[0]);
  }
  // The file is probed only after StopRecord has ended it. No SetVideoSize was called, and the
  // recording has the largest MJPG size of camera_script, not the 1920x1080 that the script names
  // as current.
  const auto video = trl_test::probe_stream(file, 'v');
  EXPECT_EQ(video.at("width"), "3072");
  EXPECT_EQ(video.at("height"), "1728");
  EXPECT_EQ(video.at("codec_name"), "h264");
  EXPECT_EQ(trl_test::probe_stream(file, 'a').at("codec_name"), "aac");
  // The camera had been running before the recording began, yet the file's time must start at
  // zero.
  EXPECT_EQ(video.at("start_time"), "0.000000");
}

TEST(GrabberCameraTest, WithoutAnyMicrophoneTheCameraRecordsPicturesOnly) {
  CameraHost host(movanx_test::camera_script, false);
  // The microphone is still asked for by name. With no microphone at all the open succeeds,
  // whereas a wrong name beside an existing one is refused in the test above.
  ASSERT_EQ(open_camera(host), 0);
  const auto file = host.folder.path() / "silent.mp4";
  ASSERT_EQ(host.on_host_result<int>([&] { return host.grabber->StartRecord(file.u16string().c_str()); }), 0);
  // Frames are counted from the open, so some of the six may have come before the recording
  // started.
  ASSERT_TRUE(host.wait_until([&] { return host.frames >= 6; }, 30s));
  host.on_host([&] { host.grabber->StopRecord(); });
  EXPECT_EQ(trl_test::probe_stream(file, 'v').at("codec_name"), "h264");
  EXPECT_TRUE(trl_test::probe_stream(file, 'a').empty());
}

TEST(GrabberCameraTest, CaptureSavesTheComposedPictureWithItsAnnotations) {
  CameraHost host;
  const auto early = host.folder.path() / "early.jpg";
  // Before the camera is open there is no picture to save, and Capture answers -3.
  EXPECT_EQ(host.on_host_result<int>([&] { return host.grabber->Capture(early.u16string().c_str()); }), -3);
  host.on_host([&] { host.grabber->SetVideoSize(1920, 1080); });
  ASSERT_EQ(open_camera(host), 0);
  ASSERT_TRUE(host.wait_until([&] { return host.frames >= 2; }));
  // The drag runs on the host's thread in window coordinates, and the three mouse calls together
  // make one rectangle. Style, colour and thickness are set before the button goes down.
  host.on_host([&] {
    host.grabber->PutStyle(10);
    host.grabber->PutColor(255, 0, 0);
    host.grabber->PutThick(8);
    host.grabber->OnLButtonDown(MK_LBUTTON, 200, 100);
    host.grabber->OnMouseMove(MK_LBUTTON, 500, 300);
    host.grabber->OnLButtonUp(0, 500, 300);
  });
  EXPECT_EQ(host.grabber->GetDrawState(), 1);
  const auto file = host.folder.path() / "snapshot.jpg";
  ASSERT_EQ(host.on_host_result<int>([&] { return host.grabber->Capture(file.u16string().c_str()); }), 0);
  const std::string ppm = trl_test::run_command("djpeg -pnm '" + file.string() + "'");
  ASSERT_GT(ppm.size(), std::size_t(1920 * 1080 * 3));
  // Counted back from the end, so the length of the PPM header does not matter.
  const auto* rgb = reinterpret_cast<const uint8_t*>(ppm.data() + ppm.size() - 1920 * 1080 * 3);
  // The display rectangle is 640 x 360 at (100, 50): the rectangle's left edge at window x 200
  // lies at video x 300, its top at video y 150.
  const uint8_t* edge = rgb + (std::size_t(400) * 1920 + 300) * 3;
  EXPECT_GT(edge[0], 180);
  EXPECT_LT(edge[1], 90);
  EXPECT_EQ(host.on_host_result<int>([&] { return host.grabber->Capture(u"/nonexistent/folder/x.jpg"); }), -31);
  movanx_test::save_screenshot("live_rectangle", host.surface.pixels(), host.surface.width(), host.surface.height());
}

TEST(GrabberCameraTest, FirmwareFramesReachTheCamera) {
  CameraHost host;
  ASSERT_EQ(open_camera(host), 0);
  // Uses EXPECT throughout, since a failed ASSERT inside a lambda leaves only the lambda and the
  // test would go on.
  host.on_host([&] {
    EXPECT_EQ(host.grabber->SetDeviceLevel(1000), 0);
    EXPECT_TRUE(host.grabber->SetFirmwareSwitch(1));
    EXPECT_TRUE(host.grabber->SetFirmwareSwitch(2));
    int first = -1;
    int second = -1;
    EXPECT_EQ(host.grabber->GetDeviceInfo(&first, &second), 1);
    EXPECT_EQ(host.grabber->GrabSingleImage(), 0);
  });
  // Read after on_host has returned, so the calls above are finished. The searches prove that each
  // request was made, not in which order.
  const std::string journal = host.camera.read("journal.txt");
  EXPECT_NE(journal.find("firmware set 15 256 7A 30 B9 B8 0B A7 00 00"), std::string::npos) << journal;
  EXPECT_NE(journal.find("firmware set 18 256 7A 90 01 00 A7 00"), std::string::npos) << journal;
  EXPECT_NE(journal.find("firmware set 18 256 7A 90 00 00 A7 00"), std::string::npos) << journal;
  EXPECT_NE(journal.find("firmware get 14 255"), std::string::npos) << journal;
  EXPECT_NE(journal.find("firmware set 10 5 7A 10 A9 00 A7"), std::string::npos) << journal;
}

TEST(GrabberCameraTest, AHostThatKeepsItsFramesHoldsTwo) {
  CameraHost host;
  // Set before the camera opens, so that not even the first frame is handed back.
  host.holding = true;
  ASSERT_EQ(open_camera(host), 0);
  // At 15 frames a second the camera makes about 22 frames in this time. Only two packets may be
  // out with the host at once, so the rest are not posted until one comes back.
  std::this_thread::sleep_for(1500ms);
  {
    std::lock_guard guard(host.lock);
    EXPECT_EQ(host.held.size(), 2u);
  }
}

}  // namespace

namespace {

TEST(GrabberCameraTest, ALostCameraGivesOneStopMessageAndStaysOpenUntilClosed) {
  CameraHost host(std::string(movanx_test::camera_script) + "vanish 800\n");
  ASSERT_EQ(open_camera(host), 0);
  ASSERT_TRUE(host.wait_until([&] { return host.stops > 0; }));
  // Leaves time for a second stop message, which would make the count below fail.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(host.stops, 1);
  EXPECT_EQ(host.grabber->GetState(), 2);
  host.on_host([&] { host.grabber->CloseDevice(0); });
  EXPECT_EQ(host.grabber->GetState(), 0);
}

TEST(GrabberCameraTest, HalfTheCameraFramesReachTheFrameThread) {
  CameraHost host;
  std::atomic<int> on_thread = 0;
  // A thread of its own with a message queue receives the frames and gives them back.
  std::promise<win::ThreadId> ready;
  // The queue and the handler are in place before the thread gives out its id, so no frame can be
  // posted to a thread that is not ready for it.
  std::thread worker([&] {
    win::ensure_message_queue();
    win::set_thread_message_handler([&](UINT message, WPARAM wparam, LPARAM) {
      if (message != movanx_test::frame_message) return;
      ++on_thread;
      // Each packet has to go back, or the grabber would stop after two frames and the count would
      // say nothing about the rate.
      host.grabber->FreeFramePacket(reinterpret_cast<GRABBER_FRAME_PACKET*>(wparam));
    });
    ready.set_value(win::current_thread_id());
    win::run_message_loop();
  });
  const win::ThreadId receiver = ready.get_future().get();
  // With a thread id the frames go to that thread instead of the host window, which is why
  // host.frames must still be 0 at the end.
  host.grabber->SetFrameMessage(movanx_test::frame_message, DWORD(receiver));
  const auto opened = std::chrono::steady_clock::now();
  ASSERT_EQ(open_camera(host), 0);
  std::this_thread::sleep_for(2s);
  // The camera closes before the worker is told to quit, so frames are not sent to a thread that
  // has ended. The clock is read after the close, so the measured time covers every frame.
  host.on_host([&] { host.grabber->CloseDevice(0); });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
  win::post_thread_message(receiver, WM_QUIT, 0, 0);
  worker.join();
  // The worker has ended, so its id is taken out of the grabber before the host is torn down.
  host.grabber->SetFrameMessage(movanx_test::frame_message, 0);
  EXPECT_EQ(host.frames, 0);
  // 15 frames a second from the camera, every second one shown.
  EXPECT_GE(on_thread, 3);
  // Half of 15 is 7.5 a second: for 2 seconds that allows 15 frames, and one more for the frame at
  // the start. The lower limit of 3 is loose so that a slow machine passes.
  EXPECT_LE(on_thread, int(seconds * 7.5) + 1);
}

TEST(GrabberCameraTest, SingleImageCameraSyncsItsModeAndAnswersEachPair) {
  CameraHost host;
  // The mode is set before the open. OpenDevice_V2 takes a camera only, with no microphone.
  host.on_host([&] { host.grabber->SetDeviceMode(2); });
  ASSERT_EQ(host.on_host_result<int>([&] { return host.grabber->OpenDevice_V2(camera_name); }), 0);
  host.on_host([&] {
    // The two answers differ in the journal: both are requests 13 5, one with 20 and the other
    // with 30 after the 7A.
    host.grabber->FinishSingleImage(true, 0);
    host.grabber->FinishSingleImage(false, 0);
  });
  const std::string journal = host.camera.read("journal.txt");
  EXPECT_NE(journal.find("firmware get 30 4"), std::string::npos) << journal;
  EXPECT_NE(journal.find("firmware set 30 4 7A 20 B8 A7"), std::string::npos) << journal;
  EXPECT_NE(journal.find("firmware set 13 5 7A 20 A9 00 A7"), std::string::npos) << journal;
  EXPECT_NE(journal.find("firmware set 13 5 7A 30 A9 00 A7"), std::string::npos) << journal;
  host.on_host([&] { host.grabber->CloseDevice(0); });
}

TEST(GrabberCameraTest, RecordingsCarryTheAnnotationsAndStretchToTheFittedPicture) {
  for (const bool stretch : {false, true}) {
    // Each pass has a host of its own, so the zoom, the shapes and the open camera of one do not
    // reach the other.
    CameraHost host;
    host.on_host([&] {
      host.grabber->SetVideoSize(1920, 1080);
      host.grabber->StretchRecord(stretch);
    });
    ASSERT_EQ(open_camera(host), 0);
    ASSERT_TRUE(host.wait_until([&] { return host.frames >= 2; }));
    host.on_host([&] {
      // Zoomed in: a stretched recording shows the picture as the window does.
      if (stretch) host.grabber->Scale(120);
      host.grabber->PutStyle(10);
      host.grabber->PutColor(0, 0, 255);
      host.grabber->PutThick(12);
      host.grabber->OnLButtonDown(MK_LBUTTON, 300, 150);
      host.grabber->OnMouseMove(MK_LBUTTON, 500, 300);
      host.grabber->OnLButtonUp(0, 500, 300);
    });
    const auto file = host.folder.path() / "annotated.mp4";
    ASSERT_EQ(host.on_host_result<int>([&] { return host.grabber->StartRecord(file.u16string().c_str()); }), 0);
    ASSERT_TRUE(host.wait_until([&] { return host.frames >= 10; }, 30s));
    host.on_host([&] { host.grabber->StopRecord(); });
    // The rectangle was finished before StartRecord, so the very first frame must already show it.
    const auto rgb = trl_test::decoded_frame_rgb(file, 0);
    ASSERT_EQ(rgb.size(), std::size_t(1920 * 1080 * 3));
    // Window (300, 150) is display (200, 100); unzoomed that is video (600, 300).
    if (!stretch) {
      // The rectangle spans video rows (150 - 50) * 3 = 300 to (300 - 50) * 3 = 750, so rows 400
      // here and 450 below both cross its left edge. Bytes are in R, G, B order, so blue is the
      // third.
      const uint8_t* edge = rgb.data() + (std::size_t(400) * 1920 + 600) * 3;
      EXPECT_GT(edge[2], 150) << "blue at the rectangle's left edge";
      EXPECT_LT(edge[0], 100);
    } else {
      // The fitted picture (640 x 360, zoomed) scaled to the recording fills the frame, with the
      // rectangle where the window showed it: display (200, 100) is recording (600, 300).
      const uint8_t* edge = rgb.data() + (std::size_t(450) * 1920 + 600) * 3;
      EXPECT_GT(edge[2], 150) << "blue at the rectangle's left edge";
    }
  }
}

}  // namespace
