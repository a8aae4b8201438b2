// printf-style formatting of UTF-16 text with the wide conventions the suite's callers use:
// "%s", "%ls" and "%ws" take a char16_t text, "%S" and "%hs" a narrow one; "%c" takes a
// char16_t, "%C" and "%hc" a narrow char; "%I64d" and the C length modifiers size integers.
// "%n" writes nothing.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace tul {

// Formats into buffer (at most `capacity` units, no terminator added) and returns the
// length of the whole formatted text, which may exceed `capacity`.
std::size_t format_wide(char16_t* buffer, std::size_t capacity, const char16_t* format, va_list args);

}  // namespace tul
