// Random version-4 GUIDs and their text form, written and read back.
#include <win/guid.h>

#include <cstdio>
#include <sys/random.h>

namespace win {
namespace {

// Makes GUIDs from the kernel's random bytes and converts them to and from 36-character
// hexadecimal text. Parsing checks the length and the dashes first, then reads each field through
// read_hex, which builds on this digit lookup and stops at the first character it rejects with -1.
// Both letter cases are read, while writing gives capitals, so a round trip may change the case of
// a text but not its value. Failures come back as an empty optional, and no state is shared
// between calls.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads count hexadecimal digits at text[position] into value.
bool read_hex(std::string_view text, std::size_t position, std::size_t count, std::uint32_t& value) {
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // There is no bounds check here: the caller must make sure that position + count lies within
    // the text, as guid_from_text does with its length test.
    const int digit = hex_digit(text[position + i]);
    if (digit < 0) return false;
    // Each digit moves the earlier ones up four bits: "1F" gives 0x1, then 0x1F. Eight digits fill
    // the 32 bits exactly.
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return true;
}

}  // namespace

std::optional<GUID> new_guid() {
  GUID guid{};
  // A short read counts as a failure too, so a partly random GUID is never returned.
  if (getrandom(&guid, sizeof guid, 0) != static_cast<ssize_t>(sizeof guid)) return std::nullopt;
  // The top four bits hold the version: 0xABCD becomes 0x4BCD.
  guid.Data3 = static_cast<std::uint16_t>((guid.Data3 & 0x0FFF) | 0x4000);
  // The top two bits hold the variant and become binary 10: 0xFF turns into 0xBF, so the first
  // digit of this byte is 8, 9, A or B.
  guid.Data4[0] = static_cast<std::uint8_t>((guid.Data4[0] & 0x3F) | 0x80);
  return guid;
}

std::string guid_to_text(const GUID& guid) {
  // The text takes 32 digits, 4 dashes and the closing zero, 37 characters in all.
  char text[40];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", guid.Data1, guid.Data2,
                guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return text;
}

std::optional<GUID> guid_from_text(std::string_view text) {
  // Braces are dropped only as a pair around exactly 36 characters; a lone brace fails the length
  // test below.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return std::nullopt;
  GUID guid{};
  std::uint32_t value = 0;
  if (!read_hex(text, 0, 8, guid.Data1)) return std::nullopt;
  if (!read_hex(text, 9, 4, value)) return std::nullopt;
  guid.Data2 = static_cast<std::uint16_t>(value);
  if (!read_hex(text, 14, 4, value)) return std::nullopt;
  guid.Data3 = static_cast<std::uint16_t>(value);
  // The jump from 21 to 24 steps over the dash at 23; the other bytes follow each other two digits
  // apart.
  constexpr std::size_t byte_positions[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (std::size_t i = 0; i < 8; ++i) {
    if (!read_hex(text, byte_positions[i], 2, value)) return std::nullopt;
    guid.Data4[i] = static_cast<std::uint8_t>(value);
  }
  return guid;
}

}  // namespace win
