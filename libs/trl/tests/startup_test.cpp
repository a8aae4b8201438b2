// Starts that cannot record give their code and leave nothing behind; good starts through the
// exports record into the named files.
#include <gtest/gtest.h>
#include <test_support/file_size_limit.h>
#include <test_support/files.h>
#include <test_support/temporary_folder.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <trl/trl.h>

namespace {

// Drives the exported recorder calls against real files in a temporary folder. The fixture gives
// each test a fresh TIL handle and recorder, and its helper starts recordings with one fixed rate.
// Results are judged by the returned codes and by what lies in the folder afterwards. A recording
// is finished by cleanup, by a second start or by deleting the recorder, and until then an older
// file of the same name must stay as it was.
void ignore_progress(int64_t, int64_t, void*) {}

class Startup : public testing::Test {
 protected:
  void SetUp() override {
    til = TIL_Create();
    TIL_Startup(til);
    handle = TRL_Create();
  }
  // The recorder goes first: deleting it can still finish a recording, whose frames are converted
  // through til.
  void TearDown() override {
    TRL_Delete(handle);
    TIL_Cleanup(til);
    TIL_Delete(til);
  }

  // The rate is mode 3 (constant rate factor) with 35, which is in range, so a refusal comes from
  // the path, the video or the sound. The UTF-16 string is a temporary that lives until the call
  // returns.
  int start(const std::filesystem::path& file, const TRL_VIDEO& video, const TDL_AUDIO_FORMAT& audio) {
    const TRL_RATE rate{3, 35};
    return TRL_Startup(handle, til, file.u16string().c_str(), &rate, &video, &audio, ignore_progress, nullptr);
  }

  bool folder_is_empty() const { return std::filesystem::is_empty(folder); }

  TIL_HANDLE til = nullptr;
  TRL_HANDLE handle = nullptr;
  test_support::TemporaryFolder temporary;
  // Bound to the member above, so it must stay declared after it: members are initialised in
  // declaration order.
  const std::filesystem::path& folder = temporary.path();
};

TEST_F(Startup, EachRefusalHasItsCodeAndLeavesNoFile) {
  const TRL_VIDEO good_video{0, 160, 120, 10};
  const TDL_AUDIO_FORMAT good_audio{1, 2, 44100, 16};
  // Each row spoils one value of a good pair. Width 161 passes the check for sizes below 1 and is
  // refused only when x264 opens, hence a different code from width 0.
  const struct {
    const char* name;
    TRL_VIDEO video;
    TDL_AUDIO_FORMAT audio;
    int expected;
  } cases[] = {
      {"zero width", {0, 0, 120, 10}, good_audio, TRL_ERROR_INVALID_SIZE},
      {"zero height", {0, 160, 0, 10}, good_audio, TRL_ERROR_INVALID_SIZE},
      {"zero frame rate", {0, 160, 120, 0}, good_audio, TRL_ERROR_INVALID_SIZE},
      {"odd width for 4:2:0", {0, 161, 120, 10}, good_audio, TRL_ERROR_VIDEO_ENCODER_OPEN},
      {"compressed sound", good_video, {2, 2, 44100, 16}, TRL_ERROR_NON_PCM},
      {"24-bit samples", good_video, {1, 2, 44100, 24}, TRL_ERROR_AUDIO_ENCODER_SET_CONFIG},
      {"no channels", good_video, {1, 0, 44100, 16}, TRL_ERROR_AUDIO_ENCODER_SET_CONFIG},
      {"no sample rate", good_video, {1, 2, 0, 16}, TRL_ERROR_AUDIO_ENCODER_OPEN},
      {"a rate AAC has no table for", good_video, {1, 2, 1234, 16}, TRL_ERROR_AUDIO_ENCODER_OPEN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(start(folder / "take.mp4", c.video, c.audio), c.expected) << c.name;
    EXPECT_TRUE(folder_is_empty()) << c.name;
    // VideoEncoder::queue looks for a running thread before it compares sizes, so the rows with
    // another width or height expect this code too. A row of 160 pixels takes 480 bytes, already a
    // multiple of 4, so the buffer needs no padding.
    EXPECT_EQ(TRL_X264Encode(handle, nullptr, 0, 100, 3, 0, 160, 120, std::vector<uint8_t>(160 * 120 * 3).data()),
              TRL_ERROR_POST_PACKET)
        << c.name << ": nothing runs after a refused start";
    // Cleanup must succeed with nothing running, and the same handle then serves the next row.
    EXPECT_EQ(TRL_Cleanup(handle), TRL_ERROR_NONE) << c.name;
  }
}

TEST_F(Startup, UnwritablePlacesGiveCreateFailure) {
  const TRL_VIDEO video{0, 160, 120, 10};
  const TDL_AUDIO_FORMAT audio{1, 1, 48000, 16};
  EXPECT_EQ(start(folder / "missing" / "take.mp4", video, audio), TRL_ERROR_CREATE_MP4);
  EXPECT_EQ(start(folder, video, audio), TRL_ERROR_CREATE_MP4);
  std::filesystem::create_directory(folder / "locked");
  // The folder can be listed and entered, but no file can be created in it.
  std::filesystem::permissions(folder / "locked",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Root is not held back by permission bits, so the start would succeed there.
  if (::geteuid() != 0) {
    EXPECT_EQ(start(folder / "locked" / "take.mp4", video, audio), TRL_ERROR_CREATE_MP4);
  }
  std::filesystem::permissions(folder / "locked", std::filesystem::perms::owner_all);
  EXPECT_TRUE(std::filesystem::is_empty(folder / "locked"));
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST_F(Startup, AGoodStartRecordsIntoTheNamedFileAndKeepsAnOlderOneUntilDone) {
  const auto file = folder / "take.mp4";
  {
    std::FILE* older = std::fopen(file.c_str(), "wb");
    std::fputs("older", older);
    std::fclose(older);
  }
  ASSERT_EQ(start(file, {0, 160, 120, 10}, {1, 1, 48000, 16}), TRL_ERROR_NONE);
  // Five bytes is the length of "older": the running recording has not touched the named file.
  EXPECT_EQ(std::filesystem::file_size(file), 5u) << "the older file stays until the new one is complete";
  const std::vector<uint8_t> frame(160 * 120 * 3, 90);
  EXPECT_EQ(TRL_X264Encode(handle, nullptr, 0, 100, 3, 1000, 160, 120, frame.data()), TRL_ERROR_NONE);
  EXPECT_EQ(TRL_Cleanup(handle), TRL_ERROR_NONE);
  EXPECT_GT(std::filesystem::file_size(file), 5u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary file is left";
}

TEST_F(Startup, AFullDiskKeepsTheOlderFileAndTheLongestNameRecords) {
  const auto file = folder / "take.mp4";
  test_support::write_file(file, "older");
  const std::vector<uint8_t> frame(160 * 120 * 3, 90);
  ASSERT_EQ(start(file, {0, 160, 120, 10}, {1, 1, 48000, 16}), TRL_ERROR_NONE);
  {
    test_support::FileSizeLimit limit(256);
    // Taking a frame only hands it to the video thread, so the call succeeds even though the file
    // can't grow. The failure comes out at cleanup.
    EXPECT_EQ(TRL_X264Encode(handle, nullptr, 0, 100, 3, 1000, 160, 120, frame.data()), TRL_ERROR_NONE);
    EXPECT_NE(TRL_Cleanup(handle), TRL_ERROR_NONE);
  }
  EXPECT_EQ(test_support::read_file(file), "older");
  EXPECT_EQ(test_support::folder_entries(folder), std::vector<std::string>{"take.mp4"}) << "no temporary is left";

  // 246 characters and ".mp4" make 250, close to the usual limit of 255 bytes for a file name, so
  // a temporary name made by adding more than five bytes would fail.
  const auto longest = folder / (std::string(246, 'r') + ".mp4");
  ASSERT_EQ(start(longest, {0, 160, 120, 10}, {1, 1, 48000, 16}), TRL_ERROR_NONE);
  EXPECT_EQ(TRL_X264Encode(handle, nullptr, 0, 100, 3, 1000, 160, 120, frame.data()), TRL_ERROR_NONE);
  EXPECT_EQ(TRL_Cleanup(handle), TRL_ERROR_NONE);
  EXPECT_GT(std::filesystem::file_size(longest), 0u);
}

TEST_F(Startup, AgainWhileRecordingFinishesTheFirstFile) {
  // Characters outside ASCII check that the name survives the way through UTF-16.
  const auto first = folder / u8"Aufnahme \u00e4\u4e2d.mp4";
  const auto second = folder / "second.mp4";
  const std::vector<uint8_t> frame(160 * 120 * 3, 90);
  ASSERT_EQ(start(first, {0, 160, 120, 10}, {1, 1, 48000, 16}), TRL_ERROR_NONE);
  EXPECT_EQ(TRL_X264Encode(handle, nullptr, 0, 100, 3, 1000, 160, 120, frame.data()), TRL_ERROR_NONE);
  // No cleanup in between: this start has to finish the first file itself.
  ASSERT_EQ(start(second, {0, 160, 120, 10}, {1, 1, 48000, 16}), TRL_ERROR_NONE);
  ASSERT_TRUE(std::filesystem::exists(first)) << "the first recording is complete under its own name";
  EXPECT_GT(std::filesystem::file_size(first), 0u);
  EXPECT_EQ(TRL_X264Encode(handle, nullptr, 0, 100, 3, 1000, 160, 120, frame.data()), TRL_ERROR_NONE);
  EXPECT_EQ(TRL_Delete(handle), TRL_ERROR_NONE);
  // Keeps TearDown from deleting the same recorder twice.
  handle = nullptr;
  EXPECT_GT(std::filesystem::file_size(second), 0u) << "deleting a running recorder finishes its file";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
}

}  // namespace
