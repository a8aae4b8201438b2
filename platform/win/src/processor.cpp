// The processor's brand string, read once through cpuid.
#include <win/processor.h>

#include <cpuid.h>
#include <cstring>

namespace win {

// Joins cpuid leaves 0x80000002 to 0x80000004, 16 bytes each, into 48 bytes of text; the zeroed
// rest of the buffer ends the string. A processor without these leaves gives an empty string,
// cached likewise.
const std::string& processor_brand() {
  static const std::string brand = [] {
    char text[64] = {};
    const unsigned int highest_leaf = static_cast<unsigned int>(__get_cpuid_max(0x80000000, nullptr));
    if (highest_leaf < 0x80000004) return std::string();
    for (unsigned int leaf = 0; leaf < 3; ++leaf) {
      unsigned int registers[4] = {};
      __get_cpuid(0x80000002 + leaf, &registers[0], &registers[1], &registers[2], &registers[3]);
      std::memcpy(text + 16 * leaf, registers, sizeof registers);
    }
    return std::string(text);
  }();
  return brand;
}

}  // namespace win
