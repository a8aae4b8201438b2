#include "text_codec.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <memory>
#include <locale.h>
#include <mutex>

namespace tul {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Code points from 0x10000 up become a surrogate pair. For U+1F4C4 the remainder is 0xF4C4; its
// upper bits, 0x3D, give D83D and its lower ten, 0xC4, give DCC4.
void append_utf16(std::u16string& out, std::uint32_t code_point) {
  if (code_point < 0x10000) {
    out.push_back(static_cast<char16_t>(code_point));
  } else {
    code_point -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
  }
}

// Decodes one UTF-8 sequence at text[pos] into code_point and returns the bytes it used.
// A broken sequence gives false and the length of its maximal valid start (at least one
// byte), so that each broken sequence is replaced once and good bytes after it are kept.
bool decode_utf8(std::string_view text, std::size_t pos, std::uint32_t& code_point, std::size_t& used) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  used = 1;
  if (lead < 0x80) {
    code_point = lead;
    return true;
  }
  std::size_t length;
  // Only the second byte can have a narrower range than 80 to BF; the lead byte decides it below.
  unsigned char second_low = 0x80, second_high = 0xBF;
  // C0 and C1 could only start over-long forms, so they fall through to the last branch.
  // "\xC0\xAF" thus counts as two broken sequences of one byte each.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code_point = lead & 0x0F;
    // No over-long forms and no surrogates.
    second_low = lead == 0xE0 ? 0xA0 : 0x80;
    // ED A0 would begin the surrogates at U+D800, so 9F is the last second byte allowed after ED.
    second_high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code_point = lead & 0x07;
    // No over-long forms and nothing above U+10FFFF.
    second_low = lead == 0xF0 ? 0x90 : 0x80;
    second_high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return false;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (pos + i >= text.size()) {
      return false;
    }
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    const unsigned char low = i == 1 ? second_low : 0x80;
    const unsigned char high = i == 1 ? second_high : 0xBF;
    // The byte that does not fit is left out of used, so the caller decodes it afresh. In F0 9F 93
    // 'z' used is 3 and the 'z' survives.
    if (byte < low || byte > high) {
      return false;
    }
    // Each further byte adds six bits: E6 89 AB goes from 0x6 to 0x189 to 0x626B. After a failure
    // code_point holds a partial value and must not be used.
    code_point = (code_point << 6) | (byte & 0x3F);
    used = i + 1;
  }
  return true;
}

// Does not check for surrogates; utf16_to_utf8 replaces lone ones beforehand. U+00E9 gives C3,
// from its upper bits 3, and A9, from its lower six bits 0x29.
void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// The narrow encoding the user's locale names. The C locale names plain ASCII, which would
// turn every non-ASCII path into "?"; file names on Linux are UTF-8, so that is used instead.
struct NarrowEncoding {
  std::string name = "UTF-8";
  bool is_utf8 = true;
};

const NarrowEncoding& narrow_encoding() {
  // Worked out on the first call and then kept, so a later change of the locale variables has no
  // effect.
  static const NarrowEncoding encoding = [] {
    NarrowEncoding result;
    // The empty name takes the locale from the environment, and a separate locale object leaves
    // the program's global locale alone. If it cannot be made, UTF-8 stays.
    locale_t user_locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (user_locale == static_cast<locale_t>(0)) {
      return result;
    }
    // Copied into a string because the returned text may not outlive the locale freed next.
    const std::string codeset = nl_langinfo_l(CODESET, user_locale);
    freelocale(user_locale);
    if (!codeset.empty() && codeset != "ANSI_X3.4-1968" && strcasecmp(codeset.c_str(), "UTF-8") != 0 &&
        strcasecmp(codeset.c_str(), "utf8") != 0) {
      result.name = codeset;
      result.is_utf8 = false;
    }
    return result;
  }();
  return encoding;
}

// One converter per thread and direction: iconv descriptors carry state and are not
// safe to share.
class IconvDescriptor {
 public:
  IconvDescriptor(const char* to, const char* from) : descriptor_(iconv_open(to, from)) {}
  ~IconvDescriptor() {
    if (is_open()) {
      iconv_close(descriptor_);
    }
  }
  IconvDescriptor(const IconvDescriptor&) = delete;
  IconvDescriptor& operator=(const IconvDescriptor&) = delete;

  // iconv_open reports failure as -1, not as null, and such a value must not reach iconv_close.
  bool is_open() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return descriptor_; }

 private:
  iconv_t descriptor_;
};

// Runs iconv over the whole input. At a byte sequence it cannot take, `on_invalid`
// appends the stand-in to the output and returns how many input bytes to skip.
template <typename Output, typename OnInvalid>
void run_iconv(iconv_t descriptor, const char* input, std::size_t input_size, Output& out,
               OnInvalid on_invalid) {
  using Unit = typename Output::value_type;
  // Descriptors are reused, so any shift state left by an earlier text is reset first.
  iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  char buffer[4096];
  auto* in = const_cast<char*>(input);
  std::size_t in_left = input_size;
  while (in_left > 0) {
    char* next = buffer;
    std::size_t out_left = sizeof buffer;
    const std::size_t result = iconv(descriptor, &in, &in_left, &next, &out_left);
    // Saved at once, since the append below may allocate and change errno.
    const int error = errno;
    out.append(reinterpret_cast<const Unit*>(buffer), (next - buffer) / sizeof(Unit));
    // E2BIG only means that the buffer is full. Its content has been taken over, so the loop goes
    // on with an empty one.
    if (result != static_cast<std::size_t>(-1) || error == E2BIG) {
      continue;
    }
    // The limit keeps in_left from wrapping below zero. on_invalid must return at least 1, or the
    // loop would meet the same bytes forever.
    const std::size_t skip = std::min(in_left, on_invalid(out, in, in_left, error));
    in += skip;
    in_left -= skip;
  }
}

}  // namespace

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::uint32_t code_point;
    std::size_t used;
    if (decode_utf8(text, pos, code_point, used)) {
      append_utf16(out, code_point);
    } else {
      out.push_back(kReplacement);
    }
    // used is at least 1 even for broken input, so the loop always moves on.
    pos += used;
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  // One unit needs at most three bytes, and a surrogate pair needs four for its two units, so the
  // string does not have to grow.
  out.reserve(text.size() * 3);
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const char16_t unit = text[pos];
    std::uint32_t code_point = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF && pos + 1 < text.size() && text[pos + 1] >= 0xDC00 &&
        text[pos + 1] <= 0xDFFF) {
      // Joins the pair: D83D DCC4 gives 0x10000 + 0xF400 + 0xC4 = 0x1F4C4. The extra step of pos
      // passes over the low surrogate.
      code_point = 0x10000 + ((unit - 0xD800) << 10) + (text[pos + 1] - 0xDC00);
      ++pos;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      code_point = kReplacement;
    }
    append_utf8(out, code_point);
  }
  return out;
}

std::u16string decode_with_iconv(std::string_view text, const char* encoding) {
  thread_local std::string descriptor_encoding;
  thread_local std::unique_ptr<IconvDescriptor> descriptor;
  // Each thread keeps the converter it used last and opens another only when the encoding changes.
  // One that failed to open is kept too, so an unknown name is not tried again on each call.
  if (descriptor == nullptr || descriptor_encoding != encoding) {
    // Naming the byte order keeps iconv from putting a byte order mark before the text.
    descriptor = std::make_unique<IconvDescriptor>("UTF-16LE", encoding);
    descriptor_encoding = encoding;
  }
  if (!descriptor->is_open()) {
    return utf8_to_utf16(text);
  }
  std::u16string out;
  run_iconv(descriptor->get(), text.data(), text.size(), out,
            [](std::u16string& result, const char*, std::size_t, int) {
              // An incomplete sequence inside the text is as broken as an invalid one.
              result.push_back(kReplacement);
              // Only one byte is passed over, so a good character right behind it is still found.
              return std::size_t{1};
            });
  return out;
}

std::string encode_with_iconv(std::u16string_view text, const char* encoding) {
  thread_local std::string descriptor_encoding;
  thread_local std::unique_ptr<IconvDescriptor> descriptor;
  if (descriptor == nullptr || descriptor_encoding != encoding) {
    descriptor = std::make_unique<IconvDescriptor>(encoding, "UTF-16LE");
    descriptor_encoding = encoding;
  }
  if (!descriptor->is_open()) {
    return utf16_to_utf8(text);
  }
  std::string out;
  run_iconv(descriptor->get(), reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t), out,
            [](std::string& result, const char* in, std::size_t in_left, int error) {
              result.push_back('?');
              // The input ends inside a character, such as a high surrogate as the last unit, so
              // the whole rest is covered by the one "?".
              if (error == EINVAL) {
                return in_left;
              }
              char16_t unit;
              std::memcpy(&unit, in, sizeof unit);
              char16_t next_unit = 0;
              // Without this check the last unit of the text would lead to a read past its end.
              if (in_left >= 4) {
                std::memcpy(&next_unit, in + 2, sizeof next_unit);
              }
              const bool is_pair = unit >= 0xD800 && unit <= 0xDBFF && next_unit >= 0xDC00 && next_unit <= 0xDFFF;
              // A pair is skipped whole, so a character that the encoding lacks gives one "?" and
              // not a second one for its low surrogate.
              return is_pair ? std::size_t{4} : std::size_t{2};
            });
  return out;
}

std::u16string narrow_to_utf16(std::string_view text) {
  const NarrowEncoding& encoding = narrow_encoding();
  // An encoding that counts as UTF-8 never reaches iconv, so broken input is then replaced by the
  // rules of decode_utf8.
  return encoding.is_utf8 ? utf8_to_utf16(text) : decode_with_iconv(text, encoding.name.c_str());
}

std::string utf16_to_narrow(std::u16string_view text) {
  const NarrowEncoding& encoding = narrow_encoding();
  return encoding.is_utf8 ? utf16_to_utf8(text) : encode_with_iconv(text, encoding.name.c_str());
}

}  // namespace tul
