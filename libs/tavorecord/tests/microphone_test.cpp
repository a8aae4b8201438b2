// The screen recorder's microphone: which device is chosen, how its bytes are gathered into
// hand-over blocks, and starts with sound that cannot find a device.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "recorder.h"
#include "test_support/display.h"
#include "test_support/temporary_folder.h"

namespace {

using tavorecord::microphone_choice_order;

// One device list and the choice expected for it; order holds indexes into devices, first choice
// first.
struct ChoiceCase {
  const char* name;
  std::vector<std::u16string> devices;
  std::vector<std::size_t> order;
};

// The expected lists may be shorter than the device lists: for TAVO A, Line, TAVO B the result is
// {0, 1}, so the second maker device at index 2 is left out rather than moved to the end. In the
// third case virtual-audio-capture at index 2 goes ahead of indexes 0 and 1, which keep their
// listed order.
TEST(MicrophoneChoice, MakerFirstThenLoopbackThenTheRestAsListed) {
  const ChoiceCase cases[] = {
      {"maker not first", {u"USB Audio", u"TAVO Mic", u"virtual-audio-capture"}, {1, 2, 0}},
      {"only the first maker device", {u"TAVO A", u"Line", u"TAVO B"}, {0, 1}},
      {"loopback before the rest", {u"Line", u"Orvex Virtual Microphone", u"virtual-audio-capture"}, {2, 0, 1}},
      {"case matters", {u"tavo mic", u"Line"}, {0, 1}},
      {"none", {}, {}},
  };
  for (const ChoiceCase& choice : cases) {
    SCOPED_TRACE(choice.name);
    EXPECT_EQ(microphone_choice_order(choice.devices), choice.order);
  }
}

// Starts and stops without delivering a sample. Its two channels are what the bind test reads back
// to see that the bound device filled in the format.
class FakeMicrophone final : public tdl::Microphone {
 public:
  tdl::Status format(tdl::AudioFormat& format) override {
    format = {1, 2, 44100, 16};
    return 0;
  }
  tdl::Status start_stream(tdl::SampleSink, tdl::LossSink) override { return 0; }
  tdl::Status stop_stream() override { return 0; }
};

tdl::MicrophoneEntry fake_entry(std::u16string name, int bind_result, std::vector<std::u16string>* tried) {
  return {name, [=](std::unique_ptr<tdl::Microphone>& microphone) {
            // Noted before the result is known, so refused binds show up in the list too. The
            // closure copies name and bind_result but keeps the bare pointer, so the vector must
            // outlive the entry.
            tried->push_back(name);
            if (bind_result == 0) microphone = std::make_unique<FakeMicrophone>();
            return bind_result;
          }};
}

// The devices are listed as Line, TAVO Mic, virtual-audio-capture and tried as indexes 1, 2, 0.
// The first two fail with EBUSY and EIO, and Line binds.
TEST(MicrophoneChoice, FailedBindsFallThroughToTheNextChoice) {
  std::vector<std::u16string> tried;
  tavorecord::TavoDShow microphone;
  microphone.set_source([&] {
    return std::vector<tdl::MicrophoneEntry>{fake_entry(u"Line", 0, &tried), fake_entry(u"TAVO Mic", EBUSY, &tried),
                                             fake_entry(u"virtual-audio-capture", EIO, &tried)};
  });
  tdl::AudioFormat format{};
  EXPECT_EQ(microphone.BindDevice(format), 0);
  EXPECT_EQ(tried, (std::vector<std::u16string>{u"TAVO Mic", u"virtual-audio-capture", u"Line"}));
  EXPECT_EQ(format.channels, 2);
  EXPECT_TRUE(microphone.is_bound());
  microphone.Stop();
  EXPECT_FALSE(microphone.is_bound());
}

TEST(PendingSound, ThousandByteBuffersGiveOneBlockAfterTheFifth) {
  tavorecord::PendingSound pending(tavorecord::hand_over_frames * 4);
  const std::vector<uint8_t> buffer(1000, 7);
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(pending.add(buffer.data(), int(buffer.size())).empty()) << i;
  // Five buffers make 5000 bytes; one block of 4096 leaves, and 904 stay behind.
  EXPECT_EQ(pending.add(buffer.data(), int(buffer.size())).size(), 4096u);
  EXPECT_EQ(pending.pending(), 904u);
  // A large buffer hands over every whole block at once and keeps the rest.
  EXPECT_EQ(pending.add(std::vector<uint8_t>(9000).data(), 9000).size(), 8192u);
  // 904 + 9000 = 9904 bytes hold two blocks of 4096, which leaves 1712.
  EXPECT_EQ(pending.pending(), 904u + 9000u - 8192u);
}

TEST(MicrophoneChoice, NoMicrophoneWithSoundGivesItsCodeAndNoFile) {
  if (!test_support::has_display()) GTEST_SKIP() << "no X11 display";
  test_support::TemporaryFolder folder;
  tavorecord::CTavoRecordEx recorder;
  ASSERT_EQ(recorder.Initialize(nullptr), 0);
  recorder.GetMonitorCount();
  // An empty source takes the machine's own sound devices out of the test.
  recorder.microphone().set_source([] { return std::vector<tdl::MicrophoneEntry>{}; });
  const auto file = folder / "screen.mp4";
  EXPECT_EQ(recorder.StartRecord(false, file.u16string().c_str(), nullptr, nullptr), RECORD_ERROR_MICROPHONE);
  // Stopping after the refused start comes before the folder check, so neither call may leave a
  // file.
  recorder.StopRecord();
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
