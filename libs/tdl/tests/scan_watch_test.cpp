// The scan-button watch against cameras that answer from a script.
#include "scripted_camera.h"

#include "scan_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>

using namespace tdl;
using namespace tdl::testing;
using namespace std::chrono_literals;

namespace {

void count_press(void* user) { ++*static_cast<std::atomic<int>*>(user); }

// Register reads answer the values in turn (the last one from then on) and count how many were made.
struct RegisterSequence {
  std::vector<uint8_t> values;
  std::atomic<size_t> reads{0};

  void install(ScriptedCamera& camera) {
    camera.answer = [this](const VendorCall& call, uint8_t* data, int) {
      if (call.unit == VendorUnit::controller && !call.write) {
        size_t index = reads++;
        data[2] = values[std::min(index, values.size() - 1)];
      }
      return 0;
    };
  }

  void wait_for_reads(size_t count) {
    for (int i = 0; i < 500 && reads < count; ++i) std::this_thread::sleep_for(2ms);
  }
};

}  // namespace

TEST(TdlScanWatch, RegisterModelsReportAPressOnlyAfterTheButtonWasUp) {
  struct Case {
    int model;
    std::vector<uint8_t> values;
    int presses;
  };
  const Case cases[] = {
      {2, {0x00, 0x08, 0x08, 0x00, 0x08, 0x08}, 2},
      {2, {0x08, 0x08, 0x08}, 0},  // held down when the watch started
      {1, {0x00, 0x01, 0x00, 0x01}, 2},
      {1, {0x00, 0x08, 0x00, 0x08}, 0},  // bit 3 is not model 1's button
      {10, {0x00, 0x09, 0x00}, 1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.model);
    ScriptedCamera camera;
    RegisterSequence sequence{test.values};
    sequence.install(camera);
    std::atomic<int> presses{0};
    ScanWatch watch;
    watch.start(nullptr, camera, test.model, count_press, &presses);
    sequence.wait_for_reads(test.values.size() + 1);
    watch.stop();
    EXPECT_EQ(presses.load(), test.presses);
    // Each poll writes the register address, then reads it.
    auto calls = camera.calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].bytes, (std::vector<uint8_t>{0x05, 0x10, 0x00, 0xFF}));
    EXPECT_EQ(calls[0].selector, 1);
  }
}

TEST(TdlScanWatch, CommandModelsClearEachPressOnce) {
  ScriptedCamera camera;
  std::atomic<int> pending{0};
  std::atomic<int> reads{0};
  camera.answer = [&](const VendorCall& call, uint8_t* data, int) {
    if (call.selector != 17) return 0;
    if (call.write)
      pending = 0;
    else if (++reads == 3)
      pending = 1;
    if (!call.write) data[2] = uint8_t(pending.load());
    return 0;
  };
  std::atomic<int> presses{0};
  ScanWatch watch;
  watch.start(nullptr, camera, 13, count_press, &presses);
  for (int i = 0; i < 1000 && reads < 5; ++i) std::this_thread::sleep_for(5ms);
  watch.stop();
  EXPECT_EQ(presses.load(), 1);
  // The clearing write at the start, then one after the press.
  int writes = 0;
  for (const VendorCall& call : camera.calls()) {
    if (call.write) {
      ++writes;
      EXPECT_EQ(call.bytes, (std::vector<uint8_t>{0x7A, 0x20, 0x00, 0xA7}));
    }
  }
  EXPECT_EQ(writes, 2);
}

TEST(TdlScanWatch, PollsArePacedAndSurviveFailures) {
  ScriptedCamera camera;
  std::atomic<int> reads{0};
  camera.answer = [&](const VendorCall& call, uint8_t* data, int) -> Status {
    if (call.write) return 0;
    int read = ++reads;
    if (read == 2) return EIO;  // one failed poll
    data[2] = read == 4 ? 0x08 : 0x00;
    return 0;
  };
  std::atomic<int> presses{0};
  ScanWatch watch;
  watch.start(nullptr, camera, 3, count_press, &presses);
  // The press comes after the failed poll's long pause; a loaded machine may take longer.
  for (int i = 0; i < 12000 && presses == 0; ++i) std::this_thread::sleep_for(5ms);
  const int before = reads;
  std::this_thread::sleep_for(300ms);
  const int during = reads - before;
  watch.stop();
  EXPECT_EQ(presses.load(), 1);
  // Paced polls: a busy loop would have made thousands of reads.
  EXPECT_LT(during, 40);
}

TEST(TdlScanWatch, LostCameraEndsTheWatchAndStopStillJoins) {
  ScriptedCamera camera;
  camera.answer = [](const VendorCall&, uint8_t*, int) { return ENODEV; };
  std::atomic<int> presses{0};
  ScanWatch watch;
  watch.start(nullptr, camera, 2, count_press, &presses);
  for (int i = 0; i < 12000 && camera.calls().empty(); ++i) std::this_thread::sleep_for(5ms);
  std::this_thread::sleep_for(100ms);
  size_t calls = camera.calls().size();
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(camera.calls().size(), calls);
  watch.stop();
  EXPECT_EQ(presses.load(), 0);
}
