// Conversions between UTF-16 (char16_t), UTF-8 and the locale's narrow encoding.
// Invalid input never throws: a malformed sequence becomes U+FFFD, a character the
// narrow encoding cannot hold becomes '?'.
#pragma once

#include <string>
#include <string_view>

namespace win {

std::string utf16_to_utf8(std::u16string_view text);
std::u16string utf8_to_utf16(std::string_view text);
// False when the text holds a surrogate without its partner, which the conversion would
// replace: a path like that names no file the caller meant.
bool is_well_formed_utf16(std::u16string_view text);

// The narrow ("ANSI") encoding is the one of the user's locale (LANG, LC_ALL, LC_CTYPE).
// A plain C/POSIX locale counts as UTF-8: file names on disk are UTF-8.
const std::string& narrow_encoding();
std::string utf16_to_narrow(std::u16string_view text);
std::u16string narrow_to_utf16(std::string_view text);
std::string narrow_to_utf8(std::string_view text);
std::string utf8_to_narrow(std::string_view text);

// Any encoding iconv knows ("GBK", "CP1252", ...); an unknown name throws std::invalid_argument.
std::string utf16_to_encoding(std::u16string_view text, const std::string& encoding);
std::u16string encoding_to_utf16(std::string_view text, const std::string& encoding);

// Length of a NUL-terminated UTF-16 text; 0 for NULL.
std::size_t utf16_length(const char16_t* text);

}  // namespace win
