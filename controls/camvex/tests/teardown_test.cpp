// Ending the engine's work while the camera delivers: closing the camera, shutting the engine down
// and deleting it, while previewing and while recording, at different moments of the stream.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "callback_gate.h"
#include "engine_setup.h"
#include "tool_output.h"

namespace camvex::testing {
namespace {

using QC = CDLL_CamvexImp;
namespace fs = std::filesystem;

// The camera sends its next frame as soon as the last one was taken, so that a sample is nearly
// always being handed over when the end comes. Recordings are small, for the encoder's sake.
const std::string kFloodScript = "rate 0\nmjpg 3264x2448 640x480\ncurrent MJPG 3264x2448\n";

struct Ending {
  const char* name;
  void (*end)(EngineSetup& setup);
};

const Ending kClosed{"the camera closed",
                     [](EngineSetup& setup) { EXPECT_EQ(setup.engine().TAVO_CloseDevice(0), QC::QC_ERR_NONE); }};
const Ending kShutDown{"the engine shut down", [](EngineSetup& setup) { setup.engine().TAVO_Deinitialize(); }};
const Ending kDeleted{"the engine deleted", [](EngineSetup& setup) { setup.release_engine(); }};

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The device library may give up waiting for a delivery thread whose sample is still inside the
// engine; the engine's own close waits for that sample however long it takes.
TEST(Teardown, ClosingTheGateWaitsForTheCallInsideAndTurnsLaterOnesAway) {
  CallbackGate gate;
  EXPECT_FALSE(CallbackGate::Pass(gate).admitted()) << "closed until the camera opens";
  gate.open();
  std::promise<void> entered, released;
  std::thread call([&] {
    CallbackGate::Pass pass(gate);
    EXPECT_TRUE(pass.admitted());
    entered.set_value();
    released.get_future().wait();
  });
  entered.get_future().wait();
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    gate.close();
    closed = true;
  });
  sleep_ms(200);
  EXPECT_FALSE(closed) << "the close returned while a call was inside";
  EXPECT_FALSE(CallbackGate::Pass(gate).admitted()) << "a closing gate lets no new call in";
  released.set_value();
  closer.join();
  call.join();
  EXPECT_TRUE(closed);
  gate.open();
  EXPECT_TRUE(CallbackGate::Pass(gate).admitted()) << "a reopened camera delivers again";
}

TEST(Teardown, PreviewEndsCleanlyWhileFramesArrive) {
  // After the open: at once, within the first frames, and well into the stream.
  const int delays_ms[] = {0, 2, 15, 60};
  for (const Ending& ending : {kClosed, kShutDown, kDeleted}) {
    for (const int delay : delays_ms) {
      for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(::testing::Message() << ending.name << " " << delay << " ms after the open, round " << round);
        EngineSetup setup(kFloodScript);
        ASSERT_EQ(setup.engine().TAVO_OpenDevice(0, 3264, 2448, 0, 0), QC::QC_ERR_NONE);
        sleep_ms(delay);
        ending.end(setup);
        if (ending.end == kDeleted.end) continue;
        // Nothing comes in or goes out after the end.
        setup.host().drain();
        const int frames = setup.host().count(kFrameMessage);
        sleep_ms(50);
        setup.host().drain();
        EXPECT_EQ(setup.host().count(kFrameMessage), frames);
        EXPECT_FALSE(setup.engine().TAVO_HasPendingFrames());
      }
    }
  }
}

// A host that ends the engine without stopping the recording first gets the file finished, as a
// stop would have left it.
TEST(Teardown, RecordingEndedWithTheEngineLeavesAWholeFile) {
  ::setenv("ORVEX_VIRTUAL_MICROPHONE", "tone", 1);
  // After the first encoded frame: at once, and a little later.
  const int delays_ms[] = {0, 30, 200};
  for (const Ending& ending : {kShutDown, kDeleted}) {
    for (const int delay : delays_ms) {
      SCOPED_TRACE(::testing::Message() << ending.name << " " << delay << " ms into the recording");
      EngineSetup setup(kFloodScript);
      const fs::path clip = setup.folder() / "clip.mp4";
      ASSERT_EQ(setup.engine().TAVO_StartRecord(0, 640, 480, clip.u16string().c_str()), QC::QC_ERR_NONE);
      ASSERT_TRUE(setup.host().wait_for(kRecordMessage, 1, 60000));
      sleep_ms(delay);
      // Closing the camera is refused while it records, and the recording goes on.
      const int reports = setup.host().count(kRecordMessage);
      EXPECT_EQ(setup.engine().TAVO_CloseDevice(0), QC::QC_ERR_BUSY);
      EXPECT_TRUE(setup.host().wait_for(kRecordMessage, reports + 1, 60000));
      ending.end(setup);
      EXPECT_EQ(tool_output("ffprobe -v error -select_streams v -show_entries stream=codec_name,width -of csv=p=0 '" +
                            clip.string() + "'"),
                "h264,640");
      EXPECT_NE(tool_output("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + clip.string() + "'"), "");
    }
  }
  ::unsetenv("ORVEX_VIRTUAL_MICROPHONE");
}

}  // namespace
}  // namespace camvex::testing
