// A host for the grabber's camera window.
#include "camera_host.h"

#include <cairo.h>
#include <cstdlib>
#include <thread>

#include <win/messages.h>
#include <win/native_surface.h>

namespace movanx_test {

// Runs a grabber inside a test window and records what it sends, and saves pictures as PNG files.
// The constructor prepares the virtual devices and the window's surface before it creates the
// grabber, whose messages then arrive in handle, where they are counted, copied or passed back.
// Tests make their calls on the window's thread through on_host and poll for results with
// wait_until. Each frame packet goes back to the grabber at once or, while holding, stays in held
// until the destructor frees it.
void save_screenshot(const std::string& name, const std::vector<uint8_t>& rows, int width, int height) {
  const std::filesystem::path folder = std::filesystem::path("screenshots") / "movanx";
  std::filesystem::create_directories(folder);
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  const int stride = cairo_image_surface_get_stride(picture);
  uint8_t* data = cairo_image_surface_get_data(picture);
  // Source rows are padded to 4 bytes, so 638 pixels take 1916 bytes, not 1914; the Cairo stride
  // is a separate value.
  const int row_bytes = (width * 3 + 3) / 4 * 4;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* from = rows.data() + std::size_t(y) * row_bytes + x * 3;
      uint8_t* to = data + std::size_t(y) * stride + x * 4;
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
      to[3] = 0xFF;
    }
  }
  cairo_surface_mark_dirty(picture);
  cairo_surface_write_to_png(picture, (folder / (name + ".png")).c_str());
  cairo_surface_destroy(picture);
}

CameraHost::CameraHost(const std::string& script, bool with_microphone, HWND render_target)
    : camera(script, 2),
      window([this](HWND, UINT message, WPARAM wparam, LPARAM lparam) { return handle(message, wparam, lparam); }) {
  // The variable belongs to the whole process, so both cases set it explicitly and the destructor
  // removes it; a host without a microphone does not inherit one.
  if (with_microphone) {
    ::setenv("ORVEX_VIRTUAL_MICROPHONE", "tone", 1);
  } else {
    ::unsetenv("ORVEX_VIRTUAL_MICROPHONE");
  }
  win::NativeSurface native;
  native.render_target = render_target != nullptr ? render_target : surface.window();
  native.client_size = [this] { return SIZE{surface.width(), surface.height()}; };
  // The mouse functions do nothing, so a test leaves the real pointer alone.
  native.capture_mouse = [] {};
  native.release_mouse = [] {};
  native.set_cursor_position = [](POINT) {};
  win::set_native_surface(window.window(), native);
  grabber = CTavoCammerGrabberImp::CreateSelfInstance(window.window(), RECT{100, 50, 740, 410});
  grabber->Initialize((folder.path() / "Movanx.log").u16string().c_str());
  grabber->SetStopMessage(stop_message);
  grabber->SetDeviceEventMessage(device_event_message);
  grabber->SetFrameMessage(frame_message, 0);
  grabber->SetRecordProgressMessage(progress_message);
  grabber->SetImagePairMessage(image_pair_message);
  grabber->SetVideoSize(0, 0);
  grabber->SetDeviceMode(1);
}

// The order matters: recording, camera and playback end on the window's thread while it still
// handles messages, then the window stops so that no packet can join held. The held packets are
// freed before the grabber is deinitialized.
CameraHost::~CameraHost() {
  on_host([this] {
    grabber->StopRecord();
    grabber->CloseDevice(0);
    grabber->StopPlay();
  });
  window.stop();
  for (GRABBER_FRAME_PACKET* packet : held) grabber->FreeFramePacket(packet);
  grabber->Deinitialize();
  ::unsetenv("ORVEX_VIRTUAL_MICROPHONE");
}

// Sends and waits instead of posting, because the message carries just the address of call, which
// must outlive its execution.
void CameraHost::on_host(const std::function<void()>& call) {
  win::send_message(window.window(), run_call_message, reinterpret_cast<WPARAM>(&call), 0);
}

// The condition is tested before the time, so it is checked at least once even with a limit of 0.
// It runs on the caller's thread.
bool CameraHost::wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

LRESULT CameraHost::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  // Comes first, while a packet in wparam has not yet been given back.
  if (extra) extra(message, wparam, lparam);
  switch (message) {
    case frame_message: {
      auto* packet = reinterpret_cast<GRABBER_FRAME_PACKET*>(wparam);
      ++frames;
      if (holding) {
        std::lock_guard guard(lock);
        held.push_back(packet);
      } else {
        grabber->OnFramePacket(packet, nullptr);
      }
      break;
    }
    case progress_message: {
      auto* progress = reinterpret_cast<GRABBER_PROGRESS*>(wparam);
      {
        // The values are copied out before the packet is freed below; the lock covers readers on
        // the test's thread.
        std::lock_guard guard(lock);
        progress_ms.push_back(progress->timestamp);
        progress_bytes.push_back(progress->size);
      }
      grabber->FreeFramePacket(progress);
      break;
    }
    case run_call_message: (*reinterpret_cast<const std::function<void()>*>(wparam))(); break;
    case stop_message: ++stops; break;
    case device_event_message:
      ++device_events;
      grabber->OnDeviceEvent(wparam, lparam);
      break;
    case image_pair_message: ++image_pairs; break;
    default: break;
  }
  return 0;
}

}  // namespace movanx_test
