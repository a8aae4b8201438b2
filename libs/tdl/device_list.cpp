// The host's device lists: cameras with their MJPG capture sizes, microphones by name.
#include "device_list.h"

#include "error_codes.h"
#include "log_line.h"

#include <tul/tul.h>
#include <win/text.h>

#include <algorithm>
#include <cstring>

namespace tdl {
namespace {

// Builds the device arrays that the host receives from the entries of the back ends. Each entry is
// bound once to prove that it works; one that fails is logged and skipped, so a single bad device
// does not spoil the list. Cameras also have their modes reduced to sorted MJPG sizes. The
// survivors are gathered in ListedDevice values first, and hand_over then copies them into library
// memory and sets the caller's count and list only when everything has succeeded.
struct ListedDevice {
  std::u16string name;
  std::u16string path;
  std::vector<TDL_RESOLUTION> sizes;
};

// One library block for the entries and one per entry for its sizes; on a short heap nothing is handed out.
int hand_over(const std::vector<ListedDevice>& devices, int& count, TDL_DEVICE*& list) {
  // Reached when devices were present but none could be listed, which the callers keep apart from
  // having no device at all.
  if (devices.empty()) return TDL_ERROR_GENERAL;
  auto* entries = static_cast<TDL_DEVICE*>(TUL_Alloc(int(devices.size() * sizeof(TDL_DEVICE))));
  if (!entries) return TDL_ERROR_GENERAL;
  for (size_t i = 0; i < devices.size(); ++i) {
    TDL_DEVICE& entry = entries[i];
    TUL_WCSCOPY(entry.friendlyName, 64, devices[i].name.c_str());
    TUL_WCSCOPY(entry.devicePath, 128, devices[i].path.c_str());
    const auto& sizes = devices[i].sizes;
    if (sizes.empty()) continue;
    entry.resolutions = static_cast<TDL_RESOLUTION*>(TUL_Alloc(int(sizes.size() * sizeof(TDL_RESOLUTION))));
    if (!entry.resolutions) {
      // Entries before i already own their size blocks, so these go first and the array that
      // points to them last.
      for (size_t j = 0; j < i; ++j) TUL_Free(entries[j].resolutions);
      TUL_Free(entries);
      return TDL_ERROR_GENERAL;
    }
    std::memcpy(entry.resolutions, sizes.data(), sizes.size() * sizeof(TDL_RESOLUTION));
    entry.resolutionCount = int(sizes.size());
  }
  count = int(devices.size());
  list = entries;
  return 0;
}

}  // namespace

std::vector<TDL_RESOLUTION> capture_sizes(const std::vector<VideoMode>& modes) {
  std::vector<TDL_RESOLUTION> sizes;
  for (const VideoMode& mode : modes) {
    bool known = std::any_of(sizes.begin(), sizes.end(), [&](const TDL_RESOLUTION& size) {
      return size.width == mode.width && size.height == mode.height;
    });
    // Only MJPG sizes enter the list, so a YUY2 mode of the same size never hides one. MJPG
    // 640x480, MJPG 1920x1080 and a second MJPG 640x480 leave two sizes.
    if (mode.fourcc == kFourccMjpg && !known) sizes.push_back({mode.width, mode.height});
  }
  std::sort(sizes.begin(), sizes.end(), [](const TDL_RESOLUTION& a, const TDL_RESOLUTION& b) {
    // Puts 1280x960 before 1280x720, and both before 640x480.
    return a.width != b.width ? a.width > b.width : a.height > b.height;
  });
  return sizes;
}

int make_video_list(CLog* log, std::vector<CameraEntry> cameras, int& count, TDL_DEVICE*& list) {
  if (cameras.empty()) {
    log_line(log, "TDL::GetDeviceList::CreateClassEnumerator() error: 0x%0x", 1);
    return TDL_ERROR_NO_DEVICES;
  }
  std::vector<ListedDevice> devices;
  for (CameraEntry& camera : cameras) {
    // Lives for one pass only, so a camera is released before the next one is bound.
    std::unique_ptr<Camera> bound;
    if (Status status = camera.bind(bound)) {
      log_line(log, "TDL::GetDeviceList::BindToObject(%s, %s) error: 0x%0x",
               win::utf16_to_utf8(camera.friendlyName).c_str(), win::utf16_to_utf8(camera.devicePath).c_str(), status);
      continue;
    }
    std::vector<VideoMode> modes;
    if (Status status = bound->list_modes(modes)) {
      log_line(log, "TDL::GetDeviceResolution::GetNumberOfCapabilities() error: 0x%0x", status);
      continue;
    }
    // A camera without MJPG sizes cannot serve the host and is not listed.
    std::vector<TDL_RESOLUTION> sizes = capture_sizes(modes);
    if (!sizes.empty()) devices.push_back({camera.friendlyName, camera.devicePath, std::move(sizes)});
  }
  return hand_over(devices, count, list);
}

int make_audio_list(CLog* log, std::vector<MicrophoneEntry> microphones, int& count, TDL_DEVICE*& list) {
  if (microphones.empty()) {
    log_line(log, "TDL::GetAudioDeviceList::CreateClassEnumerator() error: 0x%0x", 1);
    return TDL_ERROR_NO_DEVICES;
  }
  std::vector<ListedDevice> devices;
  for (MicrophoneEntry& microphone : microphones) {
    std::unique_ptr<Microphone> bound;
    if (Status status = microphone.bind(bound)) {
      log_line(log, "TDL::GetAudioDeviceList::BindToObject(%s) error: 0x%0x",
               win::utf16_to_utf8(microphone.friendlyName).c_str(), status);
      continue;
    }
    // Microphones have no path and no sizes; the host finds them by name, and hand_over allocates
    // no size block for them.
    devices.push_back({microphone.friendlyName, {}, {}});
  }
  return hand_over(devices, count, list);
}

}  // namespace tdl
