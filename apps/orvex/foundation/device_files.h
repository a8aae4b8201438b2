// The device files: the supported devices and the per-device rules for window controls.
#pragma once

#include <string>
#include <vector>

// One rule: in the listed skins, the named control is shown or enabled for the listed devices
// (value "true") or for all others (any other value).
struct CDeviceUILimit {
  std::vector<std::u16string> FileName;
  std::u16string name;
  std::vector<std::u16string> DeviceID;
  std::u16string function;
  std::u16string value;
};

extern std::vector<CDeviceUILimit> g_vecDeviceUILimit;
