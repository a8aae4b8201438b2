// UTF-8 and UTF-16 encoded and decoded by hand, malformed sequences replaced by U+FFFD.
#include <win/text.h>

#include <utility>

namespace win {
namespace {

// UTF-8 and UTF-16 are converted into each other one code point at a time: a decoding step yields
// a code point, or U+FFFD for malformed input, and an append function encodes it for the other
// side. Nothing here throws for bad text or reports it to the caller; only the separate
// well-formedness check tells whether UTF-16 holds unpaired surrogates. No state is kept between
// calls.
constexpr char32_t replacement_character = 0xFFFD;

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The first byte carries the length mark and the top bits, each later byte six more bits. U+20AC
// becomes E2 82 AC.
void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

void append_utf16(std::u16string& out, char32_t code_point) {
  if (code_point < 0x10000) {
    out += static_cast<char16_t>(code_point);
  } else {
    // The remaining 20 bits are split in two halves of ten: U+1F600 leaves F600, which gives D83D
    // and DE00.
    code_point -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code_point >> 10));
    out += static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
  }
}

// The allowed range of the byte after a lead byte; it excludes overlong forms,
// surrogates and values above U+10FFFF.
std::pair<unsigned char, unsigned char> second_byte_range(unsigned char lead) {
  switch (lead) {
    case 0xE0: return {0xA0, 0xBF};
    case 0xED: return {0x80, 0x9F};
    case 0xF0: return {0x90, 0xBF};
    case 0xF4: return {0x80, 0x8F};
    default: return {0x80, 0xBF};
  }
}

// Decodes one UTF-8 sequence at text[pos]; advances pos past it, or past the longest
// valid prefix of a malformed sequence, which decodes to U+FFFD.
char32_t decode_utf8(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  int continuation = 0;
  char32_t code_point = 0;
  // C0 and C1 could only start overlong forms and F5 and above exceed U+10FFFF; like stray
  // continuation bytes, they fall through to the last branch and are replaced one by one.
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuation = 1, code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuation = 2, code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuation = 3, code_point = lead & 0x07;
  } else {
    return replacement_character;
  }
  auto [low, high] = second_byte_range(lead);
  for (int i = 0; i < continuation; ++i) {
    if (pos >= text.size()) return replacement_character;
    const auto next = static_cast<unsigned char>(text[pos]);
    // pos stays on the offending byte, which is then decoded as a new lead: E2 82 41 gives U+FFFD
    // followed by 'A'.
    if (next < low || next > high) return replacement_character;
    code_point = (code_point << 6) | (next & 0x3F);
    ++pos;
    // Only the second byte has a range that depends on the lead.
    low = 0x80, high = 0xBF;
  }
  return code_point;
}

}  // namespace

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  // A lower bound, as each unit yields at least one byte; the string grows for non-ASCII text.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t unit = text[i];
    if (is_high_surrogate(unit) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
      // D83D DE00 gives 10000 + F400 + 200 = 1F600, all hexadecimal.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      unit = replacement_character;
    }
    append_utf8(out, unit);
  }
  return out;
}

// Uses the same pairing test as utf16_to_utf8, so true means that conversion replaces nothing.
// Empty text is well formed.
bool is_well_formed_utf16(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_high_surrogate(text[i]) && i + 1 < text.size() && is_low_surrogate(text[i + 1]))
      ++i;
    else if (is_high_surrogate(text[i]) || is_low_surrogate(text[i]))
      return false;
  }
  return true;
}

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  // Enough for any input, because no sequence yields more units than it has bytes: four bytes make
  // two units, and a replacement consumes at least one byte.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) append_utf16(out, decode_utf8(text, pos));
  return out;
}

std::size_t utf16_length(const char16_t* text) {
  if (text == nullptr) return 0;
  return std::char_traits<char16_t>::length(text);
}

}  // namespace win
