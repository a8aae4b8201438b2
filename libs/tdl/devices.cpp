// Every back end's cameras and microphones in listing order, with set-up problems on the log.
#include "audio/alsa.h"
#include "audio/virtual_microphone.h"
#include "backend.h"
#include "log_line.h"
#include "v4l2/camera.h"
#include "virtual/device.h"

namespace tdl {
namespace {

// Joins the real and the virtual back ends into one camera list and one microphone list, real
// devices first; the virtual ones report set-up problems through a function that holds the bare
// log pointer, so the log must outlive it.
std::function<void(const std::string&)> reporter_of(CLog* log) {
  return [log](const std::string& problem) { log_line(log, "TDL::ListDevices() warning: %s", problem.c_str()); };
}

template <typename Entry, typename List>
void append(std::vector<Entry>& all, List more) {
  // The list was taken by value, so its entries can be moved out without touching the caller's.
  for (auto& entry : more) all.push_back(std::move(entry));
}

}  // namespace

std::vector<CameraEntry> list_cameras(CLog* log) {
  std::vector<CameraEntry> cameras = v4l2::V4l2Source(v4l2::system_io()).cameras();
  append(cameras, virtualcam::VirtualSource(reporter_of(log)).cameras());
  return cameras;
}

std::vector<MicrophoneEntry> list_microphones(CLog* log) {
  std::vector<MicrophoneEntry> microphones = audio::AlsaSource(audio::system_pcm()).microphones();
  append(microphones, audio::VirtualMicrophoneSource(reporter_of(log)).microphones());
  return microphones;
}

}  // namespace tdl
