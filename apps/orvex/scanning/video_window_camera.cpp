// The live-video window's camera commands: the camera presence test and the firmware commands.
#include "video_window_camera.h"

#include "camera_firmware.h"

#include "foundation/program_globals.h"

namespace {

// Passes the window's camera presence test and firmware commands on to the program's global
// functions, through one shared object behind the interface.
class FirmwareCommands : public IVideoCameraCommands {
 public:
  // The leading :: is needed because the method has the same name as the global function and hides
  // it.
  int IsDeviceConnected() override { return ::IsDeviceConnected(g_vecDeviceParam); }
  int ReadFwVersion(std::string& version) override { return ::ReadFwVersion(version); }
  int GetDeviceFocusInfo(int* type, int* position, int* state) override {
    return ::GetDeviceFocusInfo(type, position, state);
  }
  int SetDeviceFocusMode(int type, int position) override { return ::SetDeviceFocusMode(type, position); }
};

}  // namespace

IVideoCameraCommands& DefaultVideoCameraCommands() {
  // Built on the first call and kept until the program ends, so the reference outlives every
  // window.
  static FirmwareCommands commands;
  return commands;
}
