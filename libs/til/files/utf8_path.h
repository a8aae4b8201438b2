// Paths arrive as UTF-16 and go to the file libraries as UTF-8.
#pragma once

#include <string>

namespace til {

// Raises 10 when the text cannot be converted.
std::string utf8_path(const char16_t* path);

}  // namespace til
