// Build tool: lists the USB ids of the camera models the device files name, read with the program's
// own device-file reader, so that scripts/run can tell whether such a camera is attached.
// Usage: list_camera_ids <DeviceSetting.xec> <target>; program.ini (or ORVEX_PROGRAM_INI) gives the key.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <win/text.h>

#include "public_data.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <DeviceSetting.xec> <target>\n", argv[0]);
    return 2;
  }
  std::vector<CPublicData::DEVICE_PARAM> devices;
  if (CPublicData::ReadDeviceParam(win::utf8_to_utf16(argv[1]).c_str(), devices) < 1) {
    std::fprintf(stderr, "%s: no camera model in %s\n", argv[0], argv[1]);
    return 1;
  }
  const std::filesystem::path target = argv[2];
  const std::filesystem::path partial = target.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::trunc);
    out << "# USB vendor and product ids of the camera models the device files name, and the model: the\n"
           "# program accepts only these cameras. Written by the build; scripts/run reads it.\n";
    for (const CPublicData::DEVICE_PARAM& device : devices)
      out << win::utf16_to_utf8(device.vid) << ' ' << win::utf16_to_utf8(device.pid) << ' '
          << win::utf16_to_utf8(device.name) << '\n';
    if (!out.flush()) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], partial.c_str());
      return 1;
    }
  }
  std::error_code error;
  std::filesystem::rename(partial, target, error);
  if (error) std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], argv[2], error.message().c_str());
  return error ? 1 : 0;
}
