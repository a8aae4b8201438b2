// Terminated library blocks holding a text: the form in which LibTUL hands texts out.
#pragma once

#include <string_view>

namespace tul {

// A block of exactly the text and one zero unit, or nullptr when it cannot be had.
char* narrow_block(std::string_view text);
char16_t* wide_block(std::u16string_view text);

// The length of a zero-terminated text, or -1 when it is longer than an int can count.
int bounded_length(const char* text);
int bounded_length(const char16_t* text);

}  // namespace tul
