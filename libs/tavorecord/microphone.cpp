// Choosing, opening and reading the screen recorder's microphone.
#include "microphone.h"

#include <cerrno>

#include <win/text.h>

#include "audio/alsa.h"
#include "audio/virtual_microphone.h"
#include "log/tavo_log.h"

namespace tavorecord {

namespace {

// Lists the microphones from ALSA and the virtual source, orders them by name, keeps the first
// that opens and reports its format, and streams its samples to a callback. BindDevice has to
// succeed before RunDevice can start a stream. When no candidate can be used, the result is
// ENODEV.
constexpr std::u16string_view maker_name = u"TAVO";
constexpr std::u16string_view loopback_name = u"virtual-audio-capture";

std::vector<tdl::MicrophoneEntry> system_microphones(TavoLog* log) {
  std::vector<tdl::MicrophoneEntry> microphones = tdl::audio::AlsaSource(tdl::audio::system_pcm()).microphones();
  auto report = [log](const std::string& problem) { TavoLog::Print(log, "%s", problem.c_str()); };
  for (auto& entry : tdl::audio::VirtualMicrophoneSource(report).microphones()) microphones.push_back(std::move(entry));
  return microphones;
}

bool contains(const std::u16string& name, std::u16string_view part) { return name.find(part) != std::u16string::npos; }

}  // namespace

// Puts the first maker name ahead of the first loopback name, then the names matching neither. For
// "USB", "TAVO A", "virtual-audio-capture", "TAVO B" the order is 1, 2, 0; index 3 is left out, as
// only the first match of each preferred name is taken.
std::vector<std::size_t> microphone_choice_order(const std::vector<std::u16string>& names) {
  std::vector<std::size_t> order;
  for (const std::u16string_view preferred : {maker_name, loopback_name}) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (contains(names[i], preferred)) {
        order.push_back(i);
        break;
      }
    }
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!contains(names[i], maker_name) && !contains(names[i], loopback_name)) order.push_back(i);
  }
  return order;
}

TavoDShow::TavoDShow() : list_([this] { return system_microphones(log_); }) {}

int TavoDShow::BindDevice(tdl::AudioFormat& format) {
  Stop();
  std::vector<tdl::MicrophoneEntry> entries = list_();
  std::vector<std::u16string> names;
  for (const auto& entry : entries) {
    names.push_back(entry.friendlyName);
    TavoLog::Print(log_, "audio_name: %s", win::utf16_to_utf8(entry.friendlyName).c_str());
  }
  for (const std::size_t index : microphone_choice_order(names)) {
    const std::string name = win::utf16_to_utf8(names[index]);
    std::unique_ptr<tdl::Microphone> microphone;
    int result = entries[index].bind(microphone);
    // A bind that succeeds without giving a microphone counts as a missing device, since the next
    // step dereferences it.
    if (result == 0 && microphone == nullptr) result = ENODEV;
    if (result == 0) result = microphone->format(format);
    if (result == 0) {
      TavoLog::Print(log_, "BindDevice() success, device_name: %s", name.c_str());
      // Stored only once the format is known; when no device can be bound, microphone_ stays
      // empty, as Stop() cleared it, and RunDevice returns ENODEV.
      microphone_ = std::move(microphone);
      return 0;
    }
    TavoLog::Print(log_, "BindDevice() fail, device_name: %s, error: 0x%0x", name.c_str(), unsigned(result));
  }
  TavoLog::Print(log_, "no device detected");
  return ENODEV;
}

int TavoDShow::RunDevice(AUDIO_CALLBACK callback, void* user) {
  if (microphone_ == nullptr) return ENODEV;
  const int result = microphone_->start_stream(
      [callback, user](const uint8_t* data, int length) { callback(data, length, user); }, [] {});
  if (result != 0) {
    TavoLog::Print(log_, "RunDevice() fail, error: 0x%0x", unsigned(result));
    return result;
  }
  running_ = true;
  return 0;
}

void TavoDShow::Stop() {
  // The stream is stopped before the microphone is let go; clearing both fields leaves a second
  // call nothing to do.
  if (running_) microphone_->stop_stream();
  running_ = false;
  microphone_.reset();
}

}  // namespace tavorecord
