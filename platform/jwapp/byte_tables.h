// Mapping bytes through a 256-entry table, 64 at a time where the processor has byte permutes.
#pragma once

#include <opencv2/core.hpp>

namespace jwapp {

// out[i] = table[in[i]] for count bytes.
void look_up_bytes(const uchar* in, uchar* out, int count, const uchar* table);

}  // namespace jwapp
