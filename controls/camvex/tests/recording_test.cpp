// Recording with the virtual microphone: the MP4 file, the burned-in text, progress, refusals,
// and a camera that vanishes mid-recording.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine_setup.h"
#include "tool_output.h"

namespace camvex::testing {
namespace {

using QC = CDLL_CamvexImp;
namespace fs = std::filesystem;

// Once a file named "vanish" appears in the camera's folder, the camera is gone. The last test of
// this file creates it in mid-recording.
const std::string kRecordScript = kAllSizesScript + "vanish_file vanish\n";
// A full-HD encoder under the sanitizers takes 15 s alone for what these tests wait for, and
// much longer beside a full parallel test run.
constexpr int kEncoderWaitMs = 120000;

class Recording : public ::testing::Test {
 protected:
  Recording() : setup(kRecordScript) {
    ::setenv("ORVEX_VIRTUAL_MICROPHONE", "tone", 1);
    cv::imwrite((setup.folder() / "page0.jpg").string(), quarters_page_mat(1920, 1080));
  }
  // The variable belongs to the whole process, so it is removed before other tests run.
  ~Recording() override { ::unsetenv("ORVEX_VIRTUAL_MICROPHONE"); }
  std::u16string file(const char* name) const { return (setup.folder() / name).u16string(); }
  // ffprobe prints codec and profile of the chosen stream, such as "h264,High". A file without
  // such a stream gives an empty string, which is how a missing sound track is recognised.
  std::string probe(const fs::path& path, const char* stream) const {
    return tool_output("ffprobe -v error -select_streams " + std::string(stream) +
                       " -show_entries stream=codec_name,profile -of csv=p=0 '" + path.string() + "'");
  }
  CDLL_Camvex& engine() { return setup.engine(); }
  EngineSetup setup;
};

// Pixels of the text colour, which the page itself does not have.
int yellow_pixels(const cv::Mat& picture) {
  int count = 0;
  for (int y = 0; y < picture.rows; ++y)
    for (int x = 0; x < picture.cols; ++x) {
      const cv::Vec3b p = picture.at<cv::Vec3b>(y, x);
      // OpenCV keeps the channels as blue, green, red. The text is drawn in (255, 255, 0), and the
      // wide limits still count it after video compression has shifted the colour.
      count += p[2] > 200 && p[1] > 200 && p[0] < 100;
    }
  return count;
}

TEST_F(Recording, WritesH264AndAacWithTheTextBurnedIn) {
  ASSERT_EQ(engine().TAVO_WaterMark_Add(0, 1, 0, 60, 0, 0, 0, u"ORVEX", 255, 255, 0, 255), QC::QC_ERR_NONE);
  // The third argument differs from the accepted call: 0 is a valid position, 9 is refused.
  EXPECT_EQ(engine().TAVO_WaterMark_Add(0, 1, 9, 60, 0, 0, 0, u"x", 255, 255, 0, 255), QC::QC_ERR_OVERLAY_POSITION);
  // No TAVO_OpenDevice comes first: the recording opens the camera itself. The upper-case
  // extension is deliberate, as it must be accepted too.
  ASSERT_EQ(engine().TAVO_StartRecord(0, 1920, 1080, file("clip.MP4").c_str()), QC::QC_ERR_NONE);
  // While the recording runs, a second start, closing the camera and a Base64 grab are all
  // refused, and none of them may disturb it.
  EXPECT_EQ(engine().TAVO_StartRecord(0, 1920, 1080, file("again.mp4").c_str()), QC::QC_ERR_BUSY);
  EXPECT_EQ(engine().TAVO_CloseDevice(0), QC::QC_ERR_BUSY);
  EXPECT_EQ(engine().TAVO_GrabBase64(0, 300, 0, 0, 0, 90), QC::QC_ERR_BASE64_RECORDING);
  ASSERT_TRUE(setup.host().wait_for(kRecordMessage, 15, kEncoderWaitMs));
  // Waiting for sound as well as pictures makes sure that both tracks have content before the
  // stop.
  ASSERT_TRUE(setup.host().wait_for(kAudioMessage, 20, kEncoderWaitMs));
  engine().TAVO_StopRecord();
  setup.host().drain();

  const fs::path clip = setup.folder() / "clip.MP4";
  EXPECT_EQ(probe(clip, "v"), "h264,High");
  EXPECT_EQ(probe(clip, "a"), "aac,LC");
  const auto progress = setup.host().received(kRecordMessage);
  // Neighbouring reports may repeat a value but never fall back. The check after the loop asks for
  // real progress from the first report to the last.
  for (std::size_t i = 1; i < progress.size(); ++i) {
    EXPECT_GE(progress[i].progress.bytes, progress[i - 1].progress.bytes);
    EXPECT_GE(progress[i].progress.milliseconds, progress[i - 1].progress.milliseconds);
  }
  EXPECT_GT(progress.back().progress.milliseconds, progress.front().progress.milliseconds);

  const fs::path still = setup.folder() / "still.png";
  tool_output("ffmpeg -v error -y -i '" + clip.string() + "' -frames:v 1 '" + still.string() + "'");
  const cv::Mat frame = cv::imread(still.string());
  ASSERT_FALSE(frame.empty());
  EXPECT_GT(yellow_pixels(frame), 200) << "the recording list's text is in the video";
  // The page itself must count zero, or the yellow found in the video would prove nothing.
  EXPECT_EQ(yellow_pixels(quarters_page_mat(1920, 1080)), 0);
}

// A camera whose microphone cannot be opened still records: a video without sound.
TEST_F(Recording, WithoutItsMicrophoneTheCameraRecordsPicturesOnly) {
  const struct {
    const char* name;
    const char* microphones;  // the virtual microphone's setting, none when null
    const char16_t* camera_microphone;
  } cases[] = {
      {"no microphone at all", nullptr, u"Orvex Virtual Microphone"},
      {"the camera's microphone is not there", "tone", u"Camera Microphone"},
  };
  for (const auto& c : cases) {
    if (c.microphones)
      ::setenv("ORVEX_VIRTUAL_MICROPHONE", c.microphones, 1);
    else
      ::unsetenv("ORVEX_VIRTUAL_MICROPHONE");
    // The first case names the virtual microphone while it is switched off; the second has it
    // switched on but asks for another one. Either way the named microphone can't be opened.
    engine().TAVO_SetDeviceNames(u"VID_2E1A&PID_5C01", c.camera_microphone);
    const std::string name = std::string(c.microphones ? "other" : "none") + ".mp4";
    // The host keeps the reports of the round before, so the wait counts from the present number.
    // A fixed 5 would already be met in the second round.
    const int reports = static_cast<int>(setup.host().received(kRecordMessage).size());
    ASSERT_EQ(engine().TAVO_StartRecord(0, 1920, 1080, file(name.c_str()).c_str()), QC::QC_ERR_NONE) << c.name;
    EXPECT_TRUE(setup.host().wait_for(kRecordMessage, reports + 5, kEncoderWaitMs)) << c.name;
    engine().TAVO_StopRecord();
    setup.host().drain();
    EXPECT_EQ(probe(setup.folder() / name, "v"), "h264,High") << c.name;
    // An empty answer means the file has no sound track at all, not merely a silent one.
    EXPECT_EQ(probe(setup.folder() / name, "a"), "") << c.name;
  }
}

TEST_F(Recording, RefusesWhatItCannotRecord) {
  EXPECT_EQ(engine().TAVO_StartRecord(0, 1920, 1080, nullptr), QC::QC_ERR_NULL_ARGUMENT);
  EXPECT_EQ(engine().TAVO_StartRecord(0, 1920, 1080, file("clip.mov").c_str()), QC::QC_ERR_RECORD_EXTENSION);
  EXPECT_EQ(engine().TAVO_StartRecord(3, 1920, 1080, file("clip.mp4").c_str()), QC::QC_ERR_DEVICE_INDEX);
  // A camera already open for the preview can't be recorded from, in contrast to the closed one
  // that the other tests start with.
  ASSERT_EQ(engine().TAVO_OpenDevice(0, 1600, 1200, 0, 0), QC::QC_ERR_NONE);
  EXPECT_EQ(engine().TAVO_StartRecord(0, 1920, 1080, file("clip.mp4").c_str()), QC::QC_ERR_DEVICE_OPEN);
  // The last two refusals were given a valid file name, and neither may leave a file behind.
  EXPECT_FALSE(fs::exists(setup.folder() / "clip.mp4"));
}

TEST_F(Recording, VanishedCameraIsReportedAndTheStopLeavesAPlayableFile) {
  ASSERT_EQ(engine().TAVO_StartRecord(0, 1920, 1080, file("clip.mp4").c_str()), QC::QC_ERR_NONE);
  // Pictures have to be in the file before the camera goes, or there would be nothing to play
  // afterwards.
  ASSERT_TRUE(setup.host().wait_for(kRecordMessage, 10, kEncoderWaitMs));
  setup.camera().touch("vanish");
  ASSERT_TRUE(setup.host().wait_for(kDeviceMessage, 1, 10000));
  EXPECT_EQ(engine().TAVO_GetDeviceStatus(), 2);
  // The camera's loss doesn't end the recording by itself as far as the host is concerned: it
  // still calls the stop, and the file is probed only after that.
  engine().TAVO_StopRecord();
  EXPECT_EQ(probe(setup.folder() / "clip.mp4", "v"), "h264,High");
}

}  // namespace
}  // namespace camvex::testing
