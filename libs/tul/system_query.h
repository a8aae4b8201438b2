// Small questions about the machine: processor maker and a new GUID.
#pragma once

#include <string_view>

namespace tul {

// 2 when the processor brand names Intel, 1 when it names AMD, 0 otherwise (any case).
int cpu_type_from_brand(std::string_view brand);

// The processor brand string of the extended identification leaves, or "".
std::string_view cpu_brand();

// Writes a new random GUID as 36 upper-case characters and a terminator; returns 36, or a
// negative error number when no random bytes could be had (buf is then unchanged).
int generate_guid_text(char16_t* buf);

}  // namespace tul
