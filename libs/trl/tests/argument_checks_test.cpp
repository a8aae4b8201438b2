// Argument checks of the exports, in their order, before anything is queued or started.
#include <gtest/gtest.h>

#include <vector>

#include <trl/trl.h>

namespace {

// Calls the exports on a recorder that is created but never started. Bad arguments must give the
// code of the first check they fail, while arguments that pass every check reach an encoder that
// is not running and give TRL_ERROR_POST_PACKET. The fixture makes new handles for each test, so
// no state carries over.
void ignore_progress(int64_t, int64_t, void*) {}

class Exports : public testing::Test {
 protected:
  void SetUp() override {
    til = TIL_Create();
    handle = TRL_Create();
    // A fatal failure here skips the test body, but TearDown still runs; TRL_Delete answers a null
    // handle with an error code.
    ASSERT_NE(handle, nullptr);
  }
  void TearDown() override {
    TRL_Delete(handle);
    TIL_Delete(til);
  }

  TIL_HANDLE til = nullptr;
  TRL_HANDLE handle = nullptr;
  // A 64 pixel row takes ((64 * 24 + 31) / 32) * 4 = 192 bytes, exactly 64 * 3, so the buffer
  // needs no row padding.
  std::vector<uint8_t> pixels = std::vector<uint8_t>(64 * 64 * 3);
};

TEST_F(Exports, FrameChecksComeInOrder) {
  // Several rows break more than one rule, so the code shows which check ran first: width 0
  // without pixels must report the size, and format 4 without pixels the format.
  const struct {
    bool with_handle;
    int format;
    int width;
    int height;
    bool with_pixels;
    int expected;
  } cases[] = {
      {false, 4, 0, 0, false, TRL_ERROR_INVALID_HANDLE}, {true, 3, 0, 64, false, TRL_ERROR_INVALID_SIZE},
      {true, 3, 64, -1, true, TRL_ERROR_INVALID_SIZE},   {true, 4, 64, 64, false, TRL_ERROR_DIB_FORMAT},
      {true, 6, 64, 64, true, TRL_ERROR_DIB_FORMAT},     {true, 0, 64, 64, false, TRL_ERROR_NULL_POINTER},
      {true, 0, 64, 64, true, TRL_ERROR_POST_PACKET},  // not started
      {true, 3, 64, 64, true, TRL_ERROR_POST_PACKET},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TRL_X264Encode(c.with_handle ? handle : nullptr, nullptr, 0, 100, c.format, 0, c.width, c.height,
                             c.with_pixels ? pixels.data() : nullptr),
              c.expected)
        << "format " << c.format << " size " << c.width << "x" << c.height;
  }
}

TEST_F(Exports, SoundChecksComeInOrder) {
  const uint8_t pcm[4] = {};
  EXPECT_EQ(TRL_FAACEncode(nullptr, 0, 0, nullptr), TRL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(TRL_FAACEncode(handle, 0, 0, pcm), TRL_ERROR_INVALID_SIZE);
  // Both the length and the pointer are bad here; the length is tested first.
  EXPECT_EQ(TRL_FAACEncode(handle, 0, -4, nullptr), TRL_ERROR_INVALID_SIZE);
  EXPECT_EQ(TRL_FAACEncode(handle, 0, 4, nullptr), TRL_ERROR_NULL_POINTER);
  // Valid arguments get past the checks and are refused because no recording is running.
  EXPECT_EQ(TRL_FAACEncode(handle, 0, 4, pcm), TRL_ERROR_POST_PACKET);
}

TEST_F(Exports, StartupRefusesMissingArguments) {
  const TRL_RATE rate{3, 35};
  const TRL_VIDEO video{0, 64, 64, 10};
  const TDL_AUDIO_FORMAT audio{1, 1, 48000, 16};
  // The folder is not expected to exist, and each call below is refused for a null argument before
  // the path is used.
  const char16_t* path = u"/nonexistent/never.mp4";
  EXPECT_EQ(TRL_Startup(nullptr, til, path, &rate, &video, &audio, ignore_progress, nullptr), TRL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(TRL_Startup(handle, nullptr, path, &rate, &video, &audio, ignore_progress, nullptr),
            TRL_ERROR_NULL_POINTER);
  EXPECT_EQ(TRL_Startup(handle, til, nullptr, &rate, &video, &audio, ignore_progress, nullptr), TRL_ERROR_NULL_POINTER);
  EXPECT_EQ(TRL_Startup(handle, til, path, nullptr, &video, &audio, ignore_progress, nullptr), TRL_ERROR_NULL_POINTER);
  EXPECT_EQ(TRL_Startup(handle, til, path, &rate, nullptr, &audio, ignore_progress, nullptr), TRL_ERROR_NULL_POINTER);
  EXPECT_EQ(TRL_Startup(handle, til, path, &rate, &video, nullptr, ignore_progress, nullptr), TRL_ERROR_NULL_POINTER);
  // The null before last is the callback, which is required. The last one is the user pointer,
  // null in every call here and not checked, since it is only handed back to the callback.
  EXPECT_EQ(TRL_Startup(handle, til, path, &rate, &video, &audio, nullptr, nullptr), TRL_ERROR_NULL_POINTER);
}

TEST_F(Exports, NullHandlesAndNeverStartedHandles) {
  EXPECT_EQ(TRL_Delete(nullptr), TRL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(TRL_Cleanup(nullptr), TRL_ERROR_INVALID_HANDLE);
  // Cleaning up without a recording succeeds, and doing it twice changes nothing, because
  // stop_recording returns true when nothing runs.
  EXPECT_EQ(TRL_Cleanup(handle), TRL_ERROR_NONE);
  EXPECT_EQ(TRL_Cleanup(handle), TRL_ERROR_NONE);
}

}  // namespace
