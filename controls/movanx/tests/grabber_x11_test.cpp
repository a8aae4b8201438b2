// The grabber drawing into a real X11 window (under Xvfb): the live picture with shapes, and playback.
#include <gtest/gtest.h>
#include <test_support/display.h>
#include <test_support/private_display.h>
// After gtest: Xlib's macros would clash with it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <thread>

#include "camera_host.h"
#include "media_fixtures.h"

namespace {

using namespace std::chrono_literals;

class GrabberX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::has_display()) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(private_display_.is_running());
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 800, 500, 0, 0, 0x303030);
    XSelectInput(display_, window_, ExposureMask);
    XMapWindow(display_, window_);
    XEvent event;
    XWindowEvent(display_, window_, ExposureMask, &event);
  }
  void TearDown() override {
    if (display_ == nullptr) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }

  HWND target() const { return reinterpret_cast<HWND>(uintptr_t(window_)); }

  // The window's pixels as BGR24 rows padded to 4 bytes.
  std::vector<uint8_t> grab(movanx_test::CameraHost& host) {
    // The grabber paints it again (as a host does on an expose) before it is read.
    host.on_host([&] { host.grabber->Paint(nullptr); });
    XSync(display_, False);
    XImage* image = XGetImage(display_, window_, 0, 0, 800, 500, AllPlanes, ZPixmap);
    std::vector<uint8_t> rows(std::size_t(800 * 3) * 500);
    for (int y = 0; y < 500; ++y) {
      for (int x = 0; x < 800; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        uint8_t* p = rows.data() + std::size_t(y) * 2400 + x * 3;
        p[0] = uint8_t(pixel);
        p[1] = uint8_t(pixel >> 8);
        p[2] = uint8_t(pixel >> 16);
      }
    }
    XDestroyImage(image);
    return rows;
  }

  // What is read back is what the screen shows: on the display of the whole test run other tests'
  // windows come and go over this one.
  test_support::PrivateDisplay private_display_;
  Display* display_ = nullptr;
  Window window_ = 0;
};

TEST_F(GrabberX11Test, LivePictureWithShapesInTheWindow) {
  movanx_test::CameraHost host(movanx_test::camera_script, true, target());
  ASSERT_EQ(
      host.on_host_result<int>([&] { return host.grabber->OpenDevice(u"PID_5C01", u"Orvex Virtual Microphone"); }), 0);
  ASSERT_TRUE(host.wait_until([&] { return host.frames >= 2; }));
  host.on_host([&] {
    host.grabber->PutThick(6);
    host.grabber->PutStyle(7);
    host.grabber->PutColor(255, 40, 40);
    host.grabber->OnLButtonDown(MK_LBUTTON, 150, 100);
    host.grabber->OnMouseMove(MK_LBUTTON, 400, 250);
    host.grabber->OnLButtonUp(0, 400, 250);
    host.grabber->PutStyle(19);
    host.grabber->PutColor(40, 200, 255);
    host.grabber->OnLButtonDown(MK_LBUTTON, 450, 120);
    host.grabber->OnMouseMove(MK_LBUTTON, 680, 260);
    host.grabber->OnLButtonUp(0, 680, 260);
    LOGFONTW font{};
    font.lfHeight = 28;
    const char16_t face[] = u"Noto Sans CJK SC";
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
    host.grabber->PutColor(255, 255, 0);
    host.grabber->SetDrawParams(u"第 1 页 · page 1", font, 130, 300);
  });
  // The page of the virtual camera lies in the middle of the display rectangle, once a picture
  // has been presented there; a frame message says only that one was queued.
  const auto page_shown = [&] { return grab(host)[std::size_t(200) * 2400 + 420 * 3] > 0x50; };
  EXPECT_TRUE(host.wait_until(page_shown, std::chrono::seconds(60)));
  std::this_thread::sleep_for(300ms);
  movanx_test::save_screenshot("x11_live_picture", grab(host), 800, 500);
  EXPECT_EQ(host.grabber->GetDrawState(), 3);
}

TEST_F(GrabberX11Test, PlaybackFrameInTheWindow) {
  movanx_test::CameraHost host(movanx_test::camera_script, true, target());
  const auto file =
      movanx_test::make_media(host.folder.path() / "clip.mp4", movanx_test::test_pattern_arguments(640, 360, 10, 10));
  std::atomic<int> pictures = 0;
  host.grabber->SetPlayFrameMessage(1379);
  host.extra = [&](UINT message, WPARAM wparam, LPARAM) {
    if (message != 1379) return;
    auto* packet = reinterpret_cast<GRABBER_FRAME_PACKET*>(wparam);
    if (packet->kind == 0) ++pictures;
    host.grabber->OnPlayPacket(packet);
  };
  ASSERT_EQ(host.on_host_result<int64_t>([&] { return host.grabber->StartPlay(file.u16string().c_str()); }), 10);
  ASSERT_TRUE(host.wait_until([&] { return pictures >= 2; }, 20s));
  const auto rows = grab(host);
  movanx_test::save_screenshot("x11_playback_frame", rows, 800, 500);
  host.on_host([&] { host.grabber->StopPlay(); });
  EXPECT_NE(rows[std::size_t(230) * 2400 + 420 * 3], 0x30);
  // Pictures posted while playback stopped still arrive: give them back without counting.
  host.extra = [&host](UINT message, WPARAM wparam, LPARAM) {
    if (message == 1379) host.grabber->FreeFramePacket(reinterpret_cast<GRABBER_FRAME_PACKET*>(wparam));
  };
}

}  // namespace
