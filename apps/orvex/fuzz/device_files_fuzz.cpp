// The device files: a plain text enciphered as the build does, or raw bytes as the cipher text,
// read as the list of devices and as the per-device control rules.
#include "fuzz_file.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <win/text.h>

#include "foundation/device_cipher.h"
#include "foundation/device_files.h"
#include "foundation/program_settings.h"
#include "foundation/public_data.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The key the shipped files are enciphered with.
  setenv("ORVEX_PROGRAM_INI", ORVEX_SOURCE_DIR "/resources/program.ini", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string bytes(rest);
  if (data[0] % 2 == 0) {
    const auto cipher =
        device_cipher::encrypt(rest, program_settings::text(program_settings::kKeys, program_settings::kDeviceFileKey));
    if (!cipher) return 0;
    bytes = *cipher;
  }
  const std::u16string path = win::utf8_to_utf16(
      fuzz::input_as_file("Device.xec", reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()).string());
  std::vector<CPublicData::DEVICE_PARAM> devices;
  CPublicData::ReadDeviceParam(path.c_str(), devices);
  std::vector<CDeviceUILimit> rules;
  CPublicData::ReadDeviceUILimit(path.c_str(), rules);
  return 0;
}
