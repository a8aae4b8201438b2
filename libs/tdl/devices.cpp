#include "audio/alsa.h"
#include "audio/virtual_microphone.h"
#include "backend.h"
#include "text.h"
#include "v4l2/camera.h"
#include "virtual/device.h"

namespace tdl {
namespace {

std::function<void(const std::string&)> reporterOf(CLog* log) {
  return [log](const std::string& problem) { logLine(log, "TDL::ListDevices() warning: %s", problem.c_str()); };
}

template <typename Entry, typename List>
void append(std::vector<Entry>& all, List more) {
  for (auto& entry : more) all.push_back(std::move(entry));
}

}  // namespace

std::vector<CameraEntry> listCameras(CLog* log) {
  std::vector<CameraEntry> cameras = v4l2::V4l2Source(v4l2::systemIo()).cameras();
  append(cameras, virtualcam::VirtualSource(reporterOf(log)).cameras());
  return cameras;
}

std::vector<MicrophoneEntry> listMicrophones(CLog* log) {
  std::vector<MicrophoneEntry> microphones = audio::AlsaSource(audio::systemPcm()).microphones();
  append(microphones, audio::VirtualMicrophoneSource(reporterOf(log)).microphones());
  return microphones;
}

}  // namespace tdl
