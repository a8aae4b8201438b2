#include "system_query.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cpuid.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/random.h>

namespace tul {

int cpu_type_from_brand(std::string_view brand) {
  std::string lower(brand);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.find("intel") != std::string::npos) {
    return 2;
  }
  if (lower.find("amd") != std::string::npos) {
    return 1;
  }
  return 0;
}

std::string_view cpu_brand() {
  static const std::string brand = [] {
    char text[64] = {};
    unsigned int highest = __get_cpuid_max(0x80000000, nullptr);
    if (highest < 0x80000004) {
      return std::string();
    }
    for (unsigned int leaf = 0; leaf < 3; ++leaf) {
      unsigned int registers[4];
      __get_cpuid(0x80000002 + leaf, &registers[0], &registers[1], &registers[2], &registers[3]);
      std::memcpy(text + 16 * leaf, registers, sizeof registers);
    }
    return std::string(text);
  }();
  return brand;
}

int generate_guid_text(char16_t* buf) {
  std::uint8_t bytes[16];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    return errno > 0 ? -errno : -EIO;
  }
  // A version 4 (random) GUID of the variant every GUID maker uses.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  const auto field = [&](int first, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      value = (value << 8) | bytes[first + i];
    }
    return value;
  };
  char text[48];
  const int length = std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                                   field(0, 4), field(4, 2), field(6, 2), bytes[8], bytes[9], bytes[10], bytes[11],
                                   bytes[12], bytes[13], bytes[14], bytes[15]);
  for (int i = 0; i <= length; ++i) {
    buf[i] = static_cast<char16_t>(text[i]);
  }
  return length;
}

}  // namespace tul
