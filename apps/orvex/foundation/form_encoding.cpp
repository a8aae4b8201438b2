// Form encoding of request values.
#include "form_encoding.h"

// Encodes request values byte by byte, with HexDigitChar turning each half byte (0 to 15) into an
// uppercase digit.
char HexDigitChar(int value) { return static_cast<char>(value < 10 ? '0' + value : 'A' + value - 10); }

std::string& UrlEncode(std::string& out, const std::string& text) {
  // Cleared before text is read, so out and text must be different strings.
  out.clear();
  for (const char c : text) {
    // Unsigned, so that 0xE9 splits into 14 and 9 and gives "%E9".
    const auto byte = static_cast<unsigned char>(c);
    const bool is_kept = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                         byte == '-' || byte == '_' || byte == '.' || byte == '~';
    if (is_kept) {
      out += c;
    } else if (byte == ' ') {
      out += '+';
    } else {
      out += '%';
      out += HexDigitChar(byte >> 4);
      out += HexDigitChar(byte & 0x0F);
    }
  }
  return out;
}
