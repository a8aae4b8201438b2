// Microphones: ALSA against a stand-in sound system, WAV clips, and the virtual microphone end to end.
#include "frame_recorder.h"
#include "virtual_camera_folder.h"

#include "audio/alsa.h"
#include "audio/virtual_microphone.h"
#include "error_codes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <functional>
#include <thread>

using namespace tdl;
using namespace tdl::audio;
using namespace tdl::testing;
using namespace std::chrono_literals;

namespace {

// Reads answer from a queue of results: a frame count fills that many frames, a negative value is an error.
class ScriptedPcm final : public PcmStream {
 public:
  explicit ScriptedPcm(std::deque<long> results) : results_(std::move(results)) {}
  Status negotiate(AudioFormat& format) override {
    // Tag 1 is PCM, here mono at 48000 Hz with 16 bits, so one frame is 2 bytes and a block's byte
    // length is twice its frame count.
    format = {1, 1, 48000, 16};
    return 0;
  }
  Status start() override { return 0; }
  long read(int16_t* buffer, long frames, int) override {
    // Paces the reading thread, which would otherwise spin on the zero results once the script has
    // run out.
    std::this_thread::sleep_for(1ms);
    std::lock_guard lock(mutex_);
    if (results_.empty()) return 0;
    long result = results_.front();
    results_.pop_front();
    // A negative result skips this loop and comes out of std::min unchanged, so errors reach the
    // caller as they were scripted.
    for (long i = 0; i < std::min(result, frames); ++i) buffer[i] = int16_t(i);
    return std::min(result, frames);
  }

 private:
  std::mutex mutex_;
  std::deque<long> results_;
};

class ScriptedSystem final : public PcmSystem {
 public:
  // Copied into each stream when it is opened, so a test has to set the script before it binds a
  // device.
  std::deque<long> results;
  std::vector<CaptureDevice> capture_devices() override {
    return {{"plughw:CARD=Camera,DEV=0", "USB Audio (Document Camera)"},
            {"plughw:CARD=PCH,DEV=0", "ALC892 Analog (HDA Intel PCH)"}};
  }
  Status open(const std::string& id, std::unique_ptr<PcmStream>& stream) override {
    // Plays a sound card that is listed but already in use, so binding it must fail while the
    // other device still works.
    if (id.find("PCH") != std::string::npos) return EBUSY;
    stream = std::make_unique<ScriptedPcm>(results);
    return 0;
  }
};

// Builds a minimal WAV file in memory. With cut_data the data chunk declares 100 bytes more than
// follow, as in a recording that was broken off.
std::string wav(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data,
                bool cut_data = false) {
  auto le = [](uint32_t value, int size) {
    std::string bytes;
    // Emits the lowest byte first, as RIFF requires: 22050 is 0x5622, so two bytes give 0x22 and
    // then 0x56.
    for (int i = 0; i < size; ++i) bytes += char((value >> (8 * i)) & 0xFF);
    return bytes;
  };
  // Byte rate and block size are derived from the other fields: 22050 Hz, mono, 16 bits gives
  // 44100 bytes per second and 2 bytes per frame. The six fields add up to the 16 bytes declared
  // for the format chunk.
  std::string format = le(tag, 2) + le(channels, 2) + le(rate, 4) + le(rate * channels * bits / 8, 4) +
                       le(channels * bits / 8, 2) + le(bits, 2);
  std::string body =
      "WAVEfmt " + le(16, 4) + format + "data" + le(uint32_t(data.size() + (cut_data ? 100 : 0)), 4) + data;
  return "RIFF" + le(uint32_t(body.size()), 4) + body;
}

}  // namespace

TEST(TdlAlsa, CaptureDevicesDeliverBlocksAndReportLoss) {
  ScriptedSystem system;
  // The script is a block of 256 frames, an overrun the stream must recover from, a block of 128
  // frames, and then the device's removal, which must be reported once. At 2 bytes a frame the
  // blocks arrive as 512 and 256 bytes.
  system.results = {256, -EPIPE, 128, -ENODEV};
  auto microphones = AlsaSource(system).microphones();
  ASSERT_EQ(microphones.size(), 2u);
  EXPECT_EQ(microphones[0].friendlyName, u"USB Audio (Document Camera)");
  std::unique_ptr<Microphone> busy;
  EXPECT_EQ(microphones[1].bind(busy), EBUSY);

  std::unique_ptr<Microphone> microphone;
  ASSERT_EQ(microphones[0].bind(microphone), 0);
  AudioFormat format;
  ASSERT_EQ(microphone->format(format), 0);
  EXPECT_EQ(format.samplesPerSec, 48000u);
  std::mutex mutex;
  std::vector<int> lengths;
  std::atomic<int> losses{0};
  ASSERT_EQ(microphone->start_stream(
                [&](const uint8_t*, int length) {
                  std::lock_guard lock(mutex);
                  lengths.push_back(length);
                },
                [&] { ++losses; }),
            0);
  // Polls for the loss for about 5 seconds at least before giving up, so a stream that never
  // reports it fails the test instead of hanging it.
  for (int i = 0; i < 1000 && losses == 0; ++i) std::this_thread::sleep_for(5ms);
  // Stopping must still succeed after the device has been lost.
  EXPECT_EQ(microphone->stop_stream(), 0);
  EXPECT_EQ(losses.load(), 1);
  // The overrun lost nothing but its own block.
  std::lock_guard lock(mutex);
  EXPECT_EQ(lengths, (std::vector<int>{512, 256}));
}

TEST(TdlWav, ClipsAndRefusals) {
  std::string error;
  // 1001 bytes at 2 bytes a frame hold 500 whole frames; the odd last byte has to be dropped.
  auto mono = parse_wav(wav(1, 1, 22050, 16, std::string(1001, 'x')), error);
  ASSERT_TRUE(mono);
  EXPECT_EQ(mono->format.channels, 1);
  EXPECT_EQ(mono->format.samplesPerSec, 22050u);
  EXPECT_EQ(mono->samples.size(), 1000u);  // whole frames only
  // The header promises 164 bytes but only 64 follow; the clip is accepted with the samples that
  // are there.
  auto cut = parse_wav(wav(1, 2, 44100, 8, std::string(64, 'x'), true), error);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->samples.size(), 64u);

  struct Case {
    std::string bytes;
    const char* why;
  };
  const Case refused[] = {
      {"", "empty"},
      {"RIFF\x04\0\0\0WAVE", "no format chunk"},
      {wav(3, 1, 44100, 32, std::string(64, 'x')), "float samples"},
      {wav(1, 1, 44100, 24, std::string(64, 'x')), "24-bit samples"},
      {wav(1, 0, 44100, 16, std::string(64, 'x')), "no channels"},
      {wav(1, 1, 44100, 16, ""), "no samples"},
      {std::string(100, '\xFF'), "not RIFF"},
  };
  for (const Case& test : refused) {
    // Cleared for each case, so a message left by the previous one cannot satisfy the check that a
    // refusal gives its reason.
    error.clear();
    EXPECT_FALSE(parse_wav(test.bytes, error)) << test.why;
    EXPECT_FALSE(error.empty()) << test.why;
  }
}

TEST(TdlVirtualMicrophone, OpensWithTheCameraAndDeliversPcm) {
  VirtualCameraFolder camera("rate 30\nmjpg 640x480\n");
  ::setenv(microphone_variable, "tone:1000", 1);
  StartedHandle device;
  int count = 0;
  TDL_DEVICE* list = nullptr;
  ASSERT_EQ(TDL_GetAudioDeviceList(device.handle, &count, &list), 0);
  bool listed = false;
  for (int i = 0; i < count; ++i) {
    listed = listed || std::u16string(list[i].friendlyName) == u"Orvex Virtual Microphone";
    // A microphone entry carries neither a path nor resolutions, which leaves its friendly name to
    // select it by.
    EXPECT_EQ(list[i].devicePath[0], 0);
    EXPECT_EQ(list[i].resolutions, nullptr);
  }
  EXPECT_TRUE(listed);
  free_device_list(list, count);

  FrameRecorder video;
  FrameRecorder sound;
  // Asks for MJPG at 640x480, the one mode the virtual camera was set up with.
  TDL_FORMAT format{0, 640, 480, 0};
  TDL_AUDIO_FORMAT audio{};
  // One user pointer serves both branches; the recorder tells them apart by format code.
  ASSERT_EQ(TDL_OpenDevice(device.handle, nullptr, 0, virtual_key, &format, FrameRecorder::callback,
                           u"Virtual Microphone", &audio, FrameRecorder::callback, &sound),
            0);
  // The struct went in zeroed, so these values show that opening the device filled in the
  // microphone's format.
  EXPECT_EQ(audio.formatTag, 1);
  EXPECT_EQ(audio.channels, 2);
  EXPECT_EQ(audio.samplesPerSec, 44100u);
  EXPECT_EQ(audio.bitsPerSample, 16);
  ASSERT_EQ(TDL_StartPreview(device.handle), 0);
  // Waited for rather than slept for: on a loaded machine the stream threads may not run for a while.
  const auto is_audio = [](const ReceivedFrame& frame) { return frame.format == 10; };
  EXPECT_TRUE(sound.wait_for_frames(is_audio, 5));
  // Waits for pictures on the same recorder, since its pointer was given as the user value for
  // both branches.
  EXPECT_TRUE(sound.wait_for_frames(std::not_fn(is_audio), 3));
  ASSERT_EQ(TDL_StopPreview(device.handle), 0);
  int audio_blocks = 0;
  int video_frames = 0;
  for (const ReceivedFrame& frame : sound.frames()) {
    if (frame.format == 10) {
      ++audio_blocks;
      EXPECT_EQ(frame.width, 0);
      EXPECT_EQ(frame.height, 0);
      // Each block is a fiftieth of a second: 882 frames of 4 bytes, two channels of 16 bits, make
      // 3528 bytes.
      EXPECT_EQ(frame.length, 44100 / 50 * 4);
    } else {
      ++video_frames;
    }
  }
  EXPECT_GE(audio_blocks, 5);
  EXPECT_GE(video_frames, 3);
  TDL_CloseDevice(device.handle);

  // An unknown microphone fails the whole open even though the camera key is valid, and no camera
  // may stay open behind it: the preview start that follows has to fail too.
  EXPECT_EQ(TDL_OpenDevice(device.handle, nullptr, 0, virtual_key, &format, FrameRecorder::callback,
                           u"No Such Microphone", &audio, FrameRecorder::callback, &sound),
            TDL_ERROR_NO_DEVICES);
  EXPECT_EQ(TDL_StartPreview(device.handle), TDL_ERROR_GENERAL);
  // The key names an existing microphone, so the missing audio callback is what gets refused.
  EXPECT_EQ(TDL_OpenDevice(device.handle, nullptr, 0, virtual_key, &format, FrameRecorder::callback, u"Virtual", &audio,
                           nullptr, &sound),
            TDL_ERROR_NULL_POINTER);
  ::unsetenv(microphone_variable);
}
