// The processor maker as the libraries ask for it.
#pragma once

#include <string_view>

namespace tul {

// 2 when the processor brand names Intel, 1 when it names AMD, 0 otherwise (any case).
int cpu_type_from_brand(std::string_view brand);

}  // namespace tul
