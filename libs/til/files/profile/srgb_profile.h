// The sRGB ICC profile (version 2) that PDF/A files name as their output
// intent, built into the library from the system's free profile set.
#pragma once

#include <cstddef>

namespace til {

extern const unsigned char srgb_profile[];
extern const size_t srgb_profile_size;

}  // namespace til
