// The recorded monitor and display changes, through monitor layouts that Xvfb cannot make, and the
// span of a recording whose grabs run slow.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "media_probe.h"
#include "recorder.h"
#include "test_support/display.h"
#include "test_support/private_display.h"
#include "test_support/temporary_folder.h"
// After gtest: Xlib's macros would clash with it.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;
using tavorecord::Monitor;

// Red on the left half of a 3840 x 1080 screen, green on the right.
class TwoColourScreen {
 public:
  TwoColourScreen() : display_(XOpenDisplay(nullptr)) {
    const Window root = DefaultRootWindow(display_);
    const GC gc = XCreateGC(display_, root, 0, nullptr);
    // Without IncludeInferiors, child windows would clip the drawing and their area of the root
    // would keep its old picture.
    XSetSubwindowMode(display_, gc, IncludeInferiors);
    XSetForeground(display_, gc, 0xff0000);
    XFillRectangle(display_, root, gc, 0, 0, 1920, 1080);
    XSetForeground(display_, gc, 0x00ff00);
    XFillRectangle(display_, root, gc, 1920, 0, 1920, 1080);
    XFreeGC(display_, gc);
    // Waits until the server has handled the drawing; the grabber reads the screen over a
    // connection of its own and could otherwise see it unpainted.
    XSync(display_, False);
  }
  ~TwoColourScreen() { XCloseDisplay(display_); }

 private:
  Display* display_;
};

// Collects what the callback receives. The grab thread writes it while the test thread reads, so
// both take lock as long as grabs are running.
struct Grabs {
  std::mutex lock;
  std::vector<std::pair<int, int>> sizes;
  uint32_t first_pixel = 0;
  // Static because GRAB_CALLBACK is a plain function pointer; the object comes in through user.
  static void note(int width, int height, const uint8_t* screen, void* user) {
    auto& grabs = *static_cast<Grabs*>(user);
    std::lock_guard guard(grabs.lock);
    grabs.sizes.emplace_back(width, height);
    // The rows are BGRA, so the bytes 00 00 ff of a red pixel become 0xff0000, the same form as
    // LayoutCase::colour. Each grab overwrites the value.
    grabs.first_pixel = uint32_t(screen[0]) | uint32_t(screen[1]) << 8 | uint32_t(screen[2]) << 16;
  }
  std::size_t count() {
    std::lock_guard guard(lock);
    return sizes.size();
  }
};

class MonitorChoice : public testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running.
  void SetUp() override {
    if (!test_support::has_display()) GTEST_SKIP() << "no X11 display";
    if (!display_.is_running()) GTEST_SKIP() << "Xvfb cannot be started";
  }

  // Wide enough for two monitors of 1920 side by side. Each test gets its own server, since gtest
  // builds a new fixture for every test.
  test_support::PrivateDisplay display_{"3840x1080x24"};
};

struct LayoutCase {
  const char* name;
  std::vector<Monitor> monitors;
  int width;
  int height;
  uint32_t colour;  // 0xRRGGBB of the grabbed picture
};

// The colour proves the offset: a grab of the second monitor starts at x = 1920, where the screen
// is green, while the fallback to the first monitor starts at x = 0 in the red half.
TEST_F(MonitorChoice, ThePrimaryOrElseTheFirstMonitorIsGrabbedAtItsOffset) {
  TwoColourScreen screen;
  const LayoutCase cases[] = {
      {"second primary", {{0, 0, 1280, 1024, false}, {1920, 0, 1920, 1080, true}}, 1920, 1080, 0x00ff00},
      {"none primary", {{0, 0, 1280, 1024, false}, {1920, 0, 1920, 1080, false}}, 1280, 1024, 0xff0000},
  };
  for (const LayoutCase& layout : cases) {
    SCOPED_TRACE(layout.name);
    tavorecord::TavoMirage grabber;
    grabber.set_monitor_source([&](_XDisplay*) { return layout.monitors; });
    EXPECT_EQ(grabber.CountMonitors(), 2);
    EXPECT_EQ(grabber.width(), layout.width);
    EXPECT_EQ(grabber.height(), layout.height);
    Grabs grabs;
    ASSERT_EQ(grabber.Start(Grabs::note, &grabs), 0);
    // Room for about four grabs at 66 ms each.
    std::this_thread::sleep_for(300ms);
    // The grabs have to be over before sizes and first_pixel are read below without the lock.
    grabber.Stop();
    ASSERT_GT(grabs.count(), 0u);
    EXPECT_EQ(grabs.sizes.front(), std::make_pair(layout.width, layout.height));
    EXPECT_EQ(grabs.first_pixel, layout.colour);
  }
}

// The sixtieth monitor is primary and 800 wide, yet the width stays 640: the cut to 50 comes
// before the choice of the primary, which then falls back to the first monitor.
TEST_F(MonitorChoice, MonitorsBeyondTheFiftiethAreNotCounted) {
  tavorecord::TavoMirage grabber;
  grabber.set_monitor_source([](_XDisplay*) {
    std::vector<Monitor> monitors(60, Monitor{0, 0, 640, 480, false});
    monitors.back().primary = true;
    monitors.back().width = 800;
    return monitors;
  });
  EXPECT_EQ(grabber.CountMonitors(), 50);
  EXPECT_EQ(grabber.width(), 640);
}

// The monitor would reach to x = 2880 + 1920 = 4800 on a screen 3840 wide.
TEST_F(MonitorChoice, AMonitorOffTheScreenIsRefused) {
  tavorecord::TavoMirage grabber;
  grabber.set_monitor_source([](_XDisplay*) { return std::vector<Monitor>{{2880, 0, 1920, 1080, true}}; });
  grabber.CountMonitors();
  Grabs grabs;
  EXPECT_EQ(grabber.Start(Grabs::note, &grabs), RECORD_ERROR_MAP_SCREEN);
  EXPECT_FALSE(grabber.is_grabbing());
}

TEST_F(MonitorChoice, ADisplayChangeRemakesTheImageAndNoMonitorStopsTheGrabs) {
  // Guards the layout, which the source reads on the grab thread while the test changes it.
  std::mutex lock;
  std::vector<Monitor> monitors{{0, 0, 1920, 1080, false}};
  tavorecord::TavoMirage grabber;
  grabber.set_monitor_source([&](_XDisplay*) {
    std::lock_guard guard(lock);
    return monitors;
  });
  grabber.CountMonitors();
  Grabs grabs;
  ASSERT_EQ(grabber.Start(Grabs::note, &grabs), 0);
  std::this_thread::sleep_for(300ms);
  {
    std::lock_guard guard(lock);
    monitors = {{0, 0, 1024, 768, true}};
  }
  // The layout must be changed before this call. The other way round, the grab thread could handle
  // the change with the old list and miss the new one.
  grabber.notify_display_change();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(grabber.width(), 1024);
  {
    std::lock_guard guard(grabs.lock);
    EXPECT_EQ(grabs.sizes.front(), std::make_pair(1920, 1080));
    EXPECT_EQ(grabs.sizes.back(), std::make_pair(1024, 768));
  }
  {
    std::lock_guard guard(lock);
    monitors.clear();
  }
  grabber.notify_display_change();
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(grabber.is_grabbing());
  // About three grab intervals pass between the two counts, so equal counts mean that the grabs
  // have ended and are not merely slow.
  const std::size_t after = grabs.count();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(grabs.count(), after);
  grabber.Stop();
}

TEST_F(MonitorChoice, ARecordingWhoseMonitorsAllGoStaysPlayable) {
  test_support::TemporaryFolder folder;
  const auto file = folder / "screen.mp4";
  // Atomic because the source reads it on the grab thread.
  std::atomic<bool> gone{false};
  tavorecord::CTavoRecordEx recorder;
  recorder.Initialize(nullptr);
  recorder.grabber().set_monitor_source([&](_XDisplay*) {
    return gone ? std::vector<Monitor>{} : std::vector<Monitor>{{0, 0, 1920, 1080, false}};
  });
  recorder.GetMonitorCount();
  std::atomic<int> grabs{0};
  // The hook runs ahead of its grab, so a count of skipped_grabs + 11 means that ten recorded
  // grabs are already done and the eleventh is about to begin.
  recorder.grabber().set_grab_hook([&] { ++grabs; });
  ASSERT_EQ(recorder.StartRecord(true, file.u16string().c_str(), nullptr, nullptr), 0);
  // Ten pictures recorded, however long a loaded machine takes over the skipped grabs before them.
  for (int wait = 0; wait < 3000 && grabs < tavorecord::skipped_grabs + 11; ++wait) std::this_thread::sleep_for(10ms);
  gone = true;
  recorder.grabber().notify_display_change();
  std::this_thread::sleep_for(500ms);
  recorder.StopRecord();
  const auto video = trl_test::probe_stream(file, 'v');
  ASSERT_FALSE(video.empty());
  EXPECT_EQ(video.at("width"), "1920");
  // Ten pictures about 66 ms apart span roughly 0.66 s.
  EXPECT_GT(std::atof(video.at("duration").c_str()), 0.5);
}

struct SlowGrabs {
  const char* name;
  std::chrono::milliseconds each;  // before every grab
  int stalled;                     // this grab also waits for the stall, 0 none
  std::chrono::milliseconds stall;
  std::chrono::milliseconds recorded;  // from the first recorded grab to the stop
};

// The length of the video has to follow the clock, not the number of pictures. Times are taken
// from the first recorded grab, and the duration must lie between the call of StopRecord and its
// return, with 0.2 s to spare on either side.
TEST_F(MonitorChoice, SlowGrabsStillSpanTheWallClockTime) {
  using Clock = std::chrono::steady_clock;
  const SlowGrabs cases[] = {
      {"about seven grabs a second", 140ms, 0, 0ms, 5s},
      // A loaded machine stalls a grab across the stop: the sound ends at the stop, so must the picture.
      {"a grab stalled across the stop", 0ms, tavorecord::skipped_grabs + 2, 3s, 1s},
  };
  for (const SlowGrabs& slow : cases) {
    SCOPED_TRACE(slow.name);
    test_support::TemporaryFolder folder;
    const auto file = folder / "screen.mp4";
    tavorecord::CTavoRecordEx recorder;
    recorder.Initialize(nullptr);
    recorder.GetMonitorCount();
    // A plain int will do, as it is touched just inside the hook on the grab thread; the two times
    // below are read by the test thread and are atomic.
    int grabs = 0;
    std::atomic<Clock::rep> first_recorded{0};
    std::atomic<Clock::rep> stall_ended{0};
    recorder.grabber().set_grab_hook([&] {
      std::this_thread::sleep_for(slow.each);
      if (++grabs == slow.stalled) {
        std::this_thread::sleep_for(slow.stall);
        stall_ended = Clock::now().time_since_epoch().count();
      }
      // Set after the sleep and right before the first grab that is recorded; 0 means that it has
      // not come yet.
      if (grabs == tavorecord::skipped_grabs + 1) first_recorded = Clock::now().time_since_epoch().count();
    });
    ASSERT_EQ(recorder.StartRecord(true, file.u16string().c_str(), nullptr, nullptr), 0);
    // Gives up after 30 s. With 140 ms before each grab, the skipped ones alone take about two
    // seconds.
    for (int wait = 0; wait < 6000 && first_recorded.load() == 0; ++wait) std::this_thread::sleep_for(5ms);
    ASSERT_NE(first_recorded.load(), 0);
    const auto since_first = [first = first_recorded.load()](Clock::rep at) {
      return std::chrono::duration<double>(Clock::duration(at - first)).count();
    };
    // Sleeps to a fixed point in time, so that a late wake-up from the polling above does not
    // lengthen the recording.
    std::this_thread::sleep_until(Clock::time_point(Clock::duration(first_recorded.load())) + slow.recorded);
    // The stop falls between the call and its return; a loaded machine may run neither at once.
    const double asked = since_first(Clock::now().time_since_epoch().count());
    recorder.StopRecord();
    const double returned = since_first(Clock::now().time_since_epoch().count());
    const auto video = trl_test::probe_stream(file, 'v');
    ASSERT_FALSE(video.empty());
    const double duration = std::atof(video.at("duration").c_str());
    EXPECT_GT(duration, asked - 0.2);
    EXPECT_LT(duration, returned + 0.2);
    // Not where the stalled grab ended, long after the stop.
    if (slow.stalled != 0) {
      // If StopRecord waits for the stalled grab, the bound on its return is too loose to catch a
      // video that runs on with it. The stall starts at about 0.07 s and ends at about 3.07 s, so
      // the limit here is near 2.07 s, against a stop at about 1 s.
      EXPECT_LT(duration, since_first(stall_ended.load()) - 1.0);
    }
  }
}

}  // namespace
