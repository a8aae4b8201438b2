// A virtual camera opened for preview, for the tests of properties, firmware and identity.
#pragma once

#include "frame_recorder.h"
#include "virtual_camera_folder.h"

#include <gtest/gtest.h>

namespace tdl::testing {

struct OpenCamera {
  explicit OpenCamera(const std::string& script) : folder(script) {
    TDL_FORMAT format{0, 640, 480, 0};
    EXPECT_EQ(
        TDL_OpenDeviceEx(device.handle, nullptr, 0, virtual_key, &format, FrameRecorder::callback, nullptr, &recorder),
        0);
  }
  ~OpenCamera() {
    TDL_StopPreview(device.handle);
    TDL_StopDetectHardwareScan(device.handle);
    TDL_CloseDevice(device.handle);
  }
  CTDL* handle() const { return device.handle; }

  VirtualCameraFolder folder;
  StartedHandle device;
  FrameRecorder recorder;
};

// The hexadecimal bytes the virtual camera's journal shows for a request.
inline std::string hex_bytes(std::initializer_list<int> bytes, int zeros) {
  std::string text;
  char hex[4];
  for (int byte : bytes) {
    std::snprintf(hex, sizeof hex, " %02X", byte);
    text += hex;
  }
  for (int i = 0; i < zeros; ++i) text += " 00";
  return text;
}

}  // namespace tdl::testing
