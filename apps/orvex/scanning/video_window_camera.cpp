// The live-video window's camera commands until the firmware channel serves them.
#include "video_window_camera.h"

#include "foundation/program_globals.h"

namespace {

class DeviceTableCommands : public IVideoCameraCommands {
 public:
  int IsDeviceConnected() override {
    for (const CPublicData::DEVICE_PARAM& device : CPublicData::ListConnectedDevices(&g_vecDeviceParam))
      if (device.pid == g_devicePid) return 1;
    return 0;
  }
  int ReadFwVersion(std::string&) override { return 2; }
  int GetDeviceFocusInfo(int*, int*, int*) override { return 1; }
  int SetDeviceFocusMode(int, int) override { return 1; }
};

}  // namespace

IVideoCameraCommands& DefaultVideoCameraCommands() {
  static DeviceTableCommands commands;
  return commands;
}
