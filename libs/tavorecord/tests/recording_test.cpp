// Whole screen recordings under Xvfb through the exports, read back with ffprobe and ffmpeg, and the
// starts that must leave no file behind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>

#include <tavorecord/tavorecord.h>

#include "media_probe.h"
#include "test_support/display.h"
#include "test_support/private_display.h"
#include "test_support/temporary_folder.h"

namespace {

using namespace std::chrono_literals;

struct RecorderFree {
  void operator()(CTavoRecord* recorder) const { SR_DeleteClassObject(recorder); }
};
using Recorder = std::unique_ptr<CTavoRecord, RecorderFree>;

Recorder ready_recorder() {
  Recorder recorder(SR_CreateClassObject());
  EXPECT_EQ(recorder->Initialize(nullptr), 0);
  EXPECT_TRUE(recorder->IsMirrorDriverInstalled());
  EXPECT_GE(recorder->GetMonitorCount(), 1);
  EXPECT_EQ(recorder->AttachMirrorDriver(), 0);
  return recorder;
}

// A window over the whole screen, filled with one colour at a time.
class ColourWindow {
 public:
  ColourWindow() : display_(XOpenDisplay(nullptr)) {
    const int screen = DefaultScreen(display_);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, unsigned(DisplayWidth(display_, screen)),
                            unsigned(DisplayHeight(display_, screen)), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect, &attributes);
    XMapRaised(display_, window_);
    gc_ = XCreateGC(display_, window_, 0, nullptr);
  }
  ~ColourWindow() {
    XFreeGC(display_, gc_);
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  void fill(unsigned long rgb) {
    const int screen = DefaultScreen(display_);
    XSetForeground(display_, gc_, rgb);
    XFillRectangle(display_, window_, gc_, 0, 0, unsigned(DisplayWidth(display_, screen)),
                   unsigned(DisplayHeight(display_, screen)));
    XSync(display_, False);
  }

 private:
  Display* display_;
  Window window_;
  GC gc_;
};

struct Progress {
  std::vector<int64_t> seconds;
  std::atomic<int64_t> bytes{0};
  static void note(int64_t seconds, int64_t bytes_written, void* user) {
    auto& progress = *static_cast<Progress*>(user);
    progress.seconds.push_back(seconds);
    progress.bytes = bytes_written;
  }
};

// What the decoders report while ffprobe decodes every frame of the file: empty for a clean file.
// (Decoding to ffmpeg's null output would re-time the pictures at 1/15 s and report grabs that lie
// closer together than that, which the file itself allows.)
std::string decoding_errors(const std::filesystem::path& file) {
  return trl_test::run_command("ffprobe -v error -show_entries frame=pts -of csv=p=0 '" + file.string() +
                               "' 2>&1 >/dev/null");
}

// The file's own packet times rise strictly.
bool packet_times_rise(const std::filesystem::path& file, char kind) {
  const auto packets = trl_test::probe_packets(file, kind);
  for (std::size_t i = 1; i < packets.size(); ++i) {
    if (packets[i].pts <= packets[i - 1].pts) return false;
  }
  return !packets.empty();
}

double field_number(const std::map<std::string, std::string>& fields, const std::string& key) {
  const auto found = fields.find(key);
  return found == fields.end() ? -1 : std::atof(found->second.c_str());
}

// Recordings on a server of the test's own, so that windows of other tests stay out of the picture.
class ScreenRecording : public testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::has_display()) GTEST_SKIP() << "no X11 display";
    if (!display_.is_running()) GTEST_SKIP() << "Xvfb cannot be started";
  }

  test_support::PrivateDisplay display_;
};

TEST_F(ScreenRecording, RecordsTheScreenAfterTheSkippedSecondAtFifteenFramesASecond) {
  test_support::TemporaryFolder folder;
  const auto file = folder / "screen.mp4";
  ColourWindow window;
  window.fill(0xff0000);
  Recorder recorder = ready_recorder();
  Progress progress;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(recorder->StartRecord(true, file.u16string().c_str(), Progress::note, &progress), 0);
  std::this_thread::sleep_until(started + 800ms);
  window.fill(0x00ff00);
  std::this_thread::sleep_until(started + 4s);
  recorder->StopRecord();
  recorder->StopRecord();

  ASSERT_TRUE(std::filesystem::exists(file));
  const auto video = trl_test::probe_stream(file, 'v');
  EXPECT_EQ(video.at("codec_name"), "h264");
  EXPECT_EQ(video.at("width"), "1920");
  EXPECT_EQ(video.at("height"), "1080");
  EXPECT_EQ(video.at("pix_fmt"), "yuv420p");
  EXPECT_TRUE(trl_test::probe_stream(file, 'a').empty());
  const auto packets = trl_test::probe_packets(file, 'v');
  // About three seconds after the skipped one; on a loaded machine the fifteen skipped grabs take
  // longer than a second, so the recording may start late but never runs long.
  const double duration = field_number(video, "duration");
  EXPECT_GE(duration, 2.0);
  EXPECT_LE(duration, 3.4);
  // Never more than one picture a tick; a loaded machine (sanitizers, parallel tests) drops ticks,
  // down to about a third of them in a full parallel run, but a recorder that stalls keeps far fewer.
  const double rate = double(packets.size()) / duration;
  EXPECT_LE(rate, 15.5);
  EXPECT_GE(rate, 3.0);
  EXPECT_EQ(decoding_errors(file), "");
  EXPECT_TRUE(packet_times_rise(file, 'v'));

  const auto first = trl_test::decoded_frame_rgb(file, 0);
  ASSERT_GE(first.size(), 3u);
  EXPECT_LT(first[0], 64) << "the red of the skipped grabs is recorded";
  EXPECT_GT(first[1], 192);

  // A second of progress each time the written video reaches a whole second; a loaded machine
  // may stop the video at about two seconds with its last picture ending a hair short of them.
  ASSERT_FALSE(progress.seconds.empty());
  EXPECT_LE(double(progress.seconds.back()), duration + 0.1);
  for (std::size_t i = 0; i < progress.seconds.size(); ++i) EXPECT_EQ(progress.seconds[i], int64_t(i) + 1);
  EXPECT_GT(progress.bytes.load(), 0);
  EXPECT_LE(progress.bytes.load(), int64_t(std::filesystem::file_size(file)));
}

// 16-bit stereo at 44.1 kHz: half a second of silence, then six seconds of a 1 kHz tone.
void write_silence_then_tone(const std::filesystem::path& file) {
  constexpr uint32_t rate = 44100;
  std::vector<int16_t> samples;
  for (uint32_t i = 0; i < rate / 2; ++i) samples.insert(samples.end(), {0, 0});
  for (uint32_t i = 0; i < rate * 6; ++i) {
    const auto value = int16_t(10000 * std::sin(2 * M_PI * 1000 * double(i) / rate));
    samples.insert(samples.end(), {value, value});
  }
  const uint32_t data_bytes = uint32_t(samples.size() * 2);
  auto u32 = [](std::ofstream& out, uint32_t value) { out.write(reinterpret_cast<const char*>(&value), 4); };
  auto u16 = [](std::ofstream& out, uint16_t value) { out.write(reinterpret_cast<const char*>(&value), 2); };
  std::ofstream out(file, std::ios::binary);
  out.write("RIFF", 4);
  u32(out, 36 + data_bytes);
  out.write("WAVEfmt ", 8);
  u32(out, 16);
  u16(out, 1);
  u16(out, 2);
  u32(out, rate);
  u32(out, rate * 4);
  u16(out, 4);
  u16(out, 16);
  out.write("data", 4);
  u32(out, data_bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), data_bytes);
}

TEST_F(ScreenRecording, SoundStartsWithThePictureAndSpansTheVideo) {
  test_support::TemporaryFolder folder;
  const auto file = folder / "screen.mp4";
  // The microphone starts with the recording; its silent first half second falls in the skipped
  // grabs and must not be recorded.
  const auto wav = folder / "silence_then_tone.wav";
  write_silence_then_tone(wav);
  setenv("ORVEX_VIRTUAL_MICROPHONE", wav.c_str(), 1);
  Recorder recorder = ready_recorder();
  ASSERT_EQ(recorder->StartRecord(false, file.u16string().c_str(), nullptr, nullptr), 0);
  std::this_thread::sleep_for(3s);
  recorder->StopRecord();
  unsetenv("ORVEX_VIRTUAL_MICROPHONE");

  const auto video = trl_test::probe_stream(file, 'v');
  const auto audio = trl_test::probe_stream(file, 'a');
  ASSERT_FALSE(audio.empty());
  EXPECT_EQ(audio.at("codec_name"), "aac");
  EXPECT_EQ(audio.at("sample_rate"), "44100");
  EXPECT_NEAR(field_number(video, "duration"), 2.0, 0.4);
  EXPECT_NEAR(field_number(audio, "duration"), field_number(video, "duration"), 0.15);
  EXPECT_EQ(decoding_errors(file), "");
  EXPECT_TRUE(packet_times_rise(file, 'v'));
  // The tone from the first samples after the encoder's priming: no silence ahead of it.
  const auto samples = trl_test::decoded_audio(file);
  ASSERT_GT(samples.size(), 44100u);
  int loud = 0;
  for (std::size_t i = 4096; i < 4096 + 2 * 441; ++i) loud += std::abs(samples[i]) > 1000;
  EXPECT_GT(loud, 200);
}

struct RefusedStart {
  const char* name;
  bool no_audio;
  const char* file;
  int code;
};

TEST(RefusedRecording, StartsLeaveNoFileAndKeepAnExistingOne) {
  if (!test_support::has_display()) GTEST_SKIP() << "no X11 display";
  test_support::TemporaryFolder folder;
  const RefusedStart cases[] = {
      {"unknown container", true, "screen.xyz", RECORD_ERROR_GUESS_FORMAT},
      {"missing folder", true, "missing/screen.mp4", RECORD_ERROR_OPEN_OUTPUT},
      {"existing file", true, "existing.xyz", RECORD_ERROR_GUESS_FORMAT},
  };
  { std::ofstream(folder / "existing.xyz") << "keep"; }
  Recorder recorder = ready_recorder();
  for (const RefusedStart& refused : cases) {
    SCOPED_TRACE(refused.name);
    const auto file = folder / refused.file;
    const bool existed = std::filesystem::exists(file);
    EXPECT_EQ(recorder->StartRecord(refused.no_audio, file.u16string().c_str(), nullptr, nullptr), refused.code);
    recorder->StopRecord();
    EXPECT_EQ(std::filesystem::exists(file), existed);
  }
  std::ifstream kept(folder / "existing.xyz");
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "keep");
  std::vector<std::filesystem::path> left;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) left.push_back(entry.path());
  EXPECT_EQ(left.size(), 1u);
}

TEST(RefusedRecording, WithoutADisplayNothingIsFoundAndNothingStarts) {
  test_support::TemporaryFolder folder;
  const char* saved = std::getenv("DISPLAY");
  const std::string display = saved == nullptr ? "" : saved;
  setenv("DISPLAY", ":9876", 1);
  Recorder recorder(SR_CreateClassObject());
  EXPECT_EQ(recorder->Initialize(nullptr), 0);
  EXPECT_FALSE(recorder->IsMirrorDriverInstalled());
  EXPECT_EQ(recorder->GetMonitorCount(), 0);
  EXPECT_EQ(recorder->AttachMirrorDriver(), RECORD_ERROR_DISPLAY_SETTINGS);
  const auto file = folder / "screen.mp4";
  EXPECT_EQ(recorder->StartRecord(true, file.u16string().c_str(), nullptr, nullptr), RECORD_ERROR_OPEN_CODEC);
  EXPECT_FALSE(std::filesystem::exists(file));
  if (saved == nullptr) {
    unsetenv("DISPLAY");
  } else {
    setenv("DISPLAY", display.c_str(), 1);
  }
}

TEST(RecorderLifecycle, DeletingIgnoresNullAndStopsARunningRecording) {
  SR_DeleteClassObject(nullptr);
  if (!test_support::has_display()) GTEST_SKIP() << "no X11 display";
  test_support::TemporaryFolder folder;
  const auto file = folder / "screen.mkv";
  Recorder recorder = ready_recorder();
  ASSERT_EQ(recorder->StartRecord(true, file.u16string().c_str(), nullptr, nullptr), 0);
  std::this_thread::sleep_for(1500ms);
  recorder.reset();
  EXPECT_EQ(trl_test::probe_stream(file, 'v').at("codec_name"), "h264");
}

}  // namespace
