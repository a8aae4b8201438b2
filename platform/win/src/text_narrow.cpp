// Conversions through iconv: the locale's narrow encoding and named encodings to and from UTF-16.
#include <win/text.h>

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <stdexcept>

namespace win {
namespace {

// Text is converted by iconv through one owning wrapper, with little-endian UTF-16 on one side and
// a byte encoding on the other; three spellings of UTF-8 bypass iconv for the hand-written
// functions. The wrapper stops at input it cannot convert, and the calling loop writes a
// replacement, steps over the bad input and calls again. The functions that take no encoding name
// use the locale's codeset, and the ones between narrow text and UTF-8 pass through UTF-16.
bool is_utf8_name(const std::string& encoding) {
  return encoding == "UTF-8" || encoding == "utf8" || encoding == "UTF8";
}

std::string detect_narrow_encoding() {
  // The empty name reads LC_CTYPE from the environment without changing the process-wide locale.
  locale_t user_locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (user_locale == static_cast<locale_t>(0)) return "UTF-8";
  // The name is copied into a string before freelocale, since the returned pointer may not outlive
  // the locale object.
  std::string codeset = nl_langinfo_l(CODESET, user_locale);
  freelocale(user_locale);
  // The C locale reports plain ASCII; names on disk are UTF-8 nevertheless.
  if (codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII") return "UTF-8";
  return codeset;
}

class Converter {
 public:
  Converter(const std::string& to, const std::string& from) : handle_(iconv_open(to.c_str(), from.c_str())) {
    if (handle_ == reinterpret_cast<iconv_t>(-1)) {
      // Both callers pass UTF-16LE on one side, so the message names the other one. Throwing here
      // means the destructor never runs on the invalid handle.
      throw std::invalid_argument("unknown text encoding: " + (to == "UTF-16LE" ? from : to));
    }
  }
  ~Converter() { iconv_close(handle_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts as much as possible; returns 0, or EILSEQ / EINVAL when it stopped at input
  // it cannot convert, with in/in_left pointing at that input.
  int convert(char*& in, std::size_t& in_left, std::string& out) {
    char buffer[4096];
    while (in_left > 0) {
      char* target = buffer;
      std::size_t target_left = sizeof buffer;
      const std::size_t result = iconv(handle_, &in, &in_left, &target, &target_left);
      out.append(buffer, target - buffer);
      // E2BIG only says that the 4096-byte buffer is full; its bytes are already appended, so the
      // loop goes on with an empty one.
      if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
        // errno is saved first because the reset call may overwrite it. The reset returns the
        // handle to its initial shift state for the next call.
        const int error = errno;
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        return error;
      }
    }
    return 0;
  }

 private:
  iconv_t handle_;
};

std::size_t utf16_units_at(const char16_t* text, std::size_t left) {
  // The units D83D DE00 count as 2, so such a character becomes a single '?'; a lone surrogate
  // counts as 1.
  const bool is_pair = left >= 2 && text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF;
  return is_pair ? 2 : 1;
}

}  // namespace

const std::string& narrow_encoding() {
  // Detected on the first call and kept, so later changes to the environment have no effect.
  static const std::string encoding = detect_narrow_encoding();
  return encoding;
}

std::string utf16_to_encoding(std::u16string_view text, const std::string& encoding) {
  if (is_utf8_name(encoding)) return utf16_to_utf8(text);
  Converter converter(encoding, "UTF-16LE");
  std::string out;
  auto* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
  std::size_t in_left = text.size() * sizeof(char16_t);
  while (converter.convert(in, in_left, out) != 0) {
    // Like the ANSI conversion of the Windows programs: an unmappable character becomes '?'.
    out += '?';
    const std::size_t units = utf16_units_at(reinterpret_cast<const char16_t*>(in), in_left / sizeof(char16_t));
    in += units * sizeof(char16_t);
    in_left -= units * sizeof(char16_t);
  }
  return out;
}

std::u16string encoding_to_utf16(std::string_view text, const std::string& encoding) {
  if (is_utf8_name(encoding)) return utf8_to_utf16(text);
  Converter converter("UTF-16LE", encoding);
  std::string bytes;
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  static constexpr char replacement[] = {'\xFD', '\xFF'};  // U+FFFD, little-endian
  while (const int error = converter.convert(in, in_left, bytes)) {
    bytes.append(replacement, sizeof replacement);
    if (error == EINVAL) break;  // a sequence cut off at the end
    ++in;
    --in_left;
  }
  // The bytes are copied unchanged, which relies on a little-endian host.
  std::u16string out(bytes.size() / sizeof(char16_t), u'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(char16_t));
  return out;
}

std::string utf16_to_narrow(std::u16string_view text) { return utf16_to_encoding(text, narrow_encoding()); }

std::u16string narrow_to_utf16(std::string_view text) { return encoding_to_utf16(text, narrow_encoding()); }

std::string narrow_to_utf8(std::string_view text) { return utf16_to_utf8(narrow_to_utf16(text)); }

std::string utf8_to_narrow(std::string_view text) { return utf16_to_narrow(utf8_to_utf16(text)); }

}  // namespace win
