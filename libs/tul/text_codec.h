// Conversions between UTF-16, UTF-8 and the locale's narrow encoding (the "ANSI" text).
// Invalid input never fails: broken UTF-8 or UTF-16 becomes U+FFFD, and characters the
// narrow encoding lacks become "?".
#pragma once

#include <string>
#include <string_view>

namespace tul {

std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);
std::u16string narrow_to_utf16(std::string_view text);
std::string utf16_to_narrow(std::u16string_view text);

// The same through iconv for a named narrow encoding other than UTF-8.
std::u16string decode_with_iconv(std::string_view text, const char* encoding);
std::string encode_with_iconv(std::u16string_view text, const char* encoding);

}  // namespace tul
