// The processor maker code from the processor's brand string.
#include "system_query.h"

#include <algorithm>
#include <cctype>
#include <string>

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

}  // namespace tul
