// What the processor says about itself.
#pragma once

#include <string>

namespace win {

// The brand string of the processor identification instruction (leaves 0x80000002 to
// 0x80000004), as the processor gives it; empty when it has none.
const std::string& processor_brand();

}  // namespace win
