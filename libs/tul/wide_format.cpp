// The UTF-16 printf: parsing conversions and formatting texts, characters, integers and floats.
#include "wide_format.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include <win/text.h>

namespace tul {
namespace {

// Expands a UTF-16 printf format into a caller's buffer of fixed capacity. format_wide copies
// ordinary units and gives each "%" to parse_spec, whose result put_conversion uses to choose a
// writer. Texts and characters go to the sink directly, while numbers are formatted by snprintf
// from a rebuilt narrow specification and then widened. All steps draw on one va_list by
// reference, so each must take exactly the arguments its conversion stands for, or the later ones
// are misread. WideSink drops what does not fit but goes on counting, which gives the length of
// the full text.
class WideSink {
 public:
  WideSink(char16_t* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}

  void put(char16_t unit) {
    if (length_ < capacity_) {
      buffer_[length_] = unit;
    }
    // Counted even when the unit was dropped: "hello" with a capacity of 4 stores "hell" and gives
    // length 5. With capacity 0 the buffer is never touched.
    ++length_;
  }
  void put(std::u16string_view text) {
    for (char16_t unit : text) {
      put(unit);
    }
  }
  void put_ascii(std::string_view text) {
    for (char c : text) {
      // Going through unsigned char keeps a byte such as 0xE9 at U+00E9; a signed char would widen
      // to U+FFE9.
      put(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
  }
  void pad(int count) {
    for (int i = 0; i < count; ++i) {
      put(u' ');
    }
  }
  std::size_t length() const { return length_; }

 private:
  char16_t* buffer_;
  std::size_t capacity_;
  std::size_t length_ = 0;
};

enum class Length {
  none,
  hh,
  h,
  l,
  ll,
  L,
  j,
  z,
  t
};

// For width and precision -1 means "not given". That differs from 0: "%.0s" writes no text, while
// "%s" writes all of it.
struct Spec {
  std::string flags;
  int width = -1;
  int precision = -1;
  Length length = Length::none;
  bool is_narrow = false;  // "h" or the upper-case text conversions
  bool is_wide = false;    // "l" or "w" on a text conversion
  char conversion = 0;

  bool left_aligned() const { return flags.find('-') != std::string::npos; }
};

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Digits past the limit are skipped but not added, so the value stays below 1,000,000 and cannot
// overflow: "1234567" gives 123456. Without digits the result is 0, which makes "%.f" the same as
// "%.0f".
int read_number(const char16_t*& p) {
  int value = 0;
  while (is_digit(*p)) {
    if (value < 100000) {
      value = value * 10 + (*p - u'0');
    }
    ++p;
  }
  return value;
}

// Parses the part of a conversion after "%"; on return p points past the conversion.
Spec parse_spec(const char16_t*& p, va_list& args) {
  Spec spec;
  while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
    spec.flags.push_back(static_cast<char>(*p++));
  }
  if (*p == u'*') {
    ++p;
    spec.width = va_arg(args, int);
    // As in C, a negative width argument means left alignment: -8 becomes the flag "-" and width
    // 8. INT32_MIN has no positive counterpart and becomes 0.
    if (spec.width < 0) {
      spec.flags.push_back('-');
      spec.width = spec.width == INT32_MIN ? 0 : -spec.width;
    }
  } else if (is_digit(*p)) {
    spec.width = read_number(p);
  }
  if (*p == u'.') {
    ++p;
    if (*p == u'*') {
      ++p;
      spec.precision = va_arg(args, int);
      // A negative precision argument counts as none at all.
      if (spec.precision < 0) {
        spec.precision = -1;
      }
    } else {
      spec.precision = read_number(p);
    }
  }
  // Longer prefixes are tested first; otherwise "ll" would be taken as "l", and "I64" as "I" with
  // "6" left as the conversion.
  const std::u16string_view rest(p);
  if (rest.starts_with(u"I64") || rest.starts_with(u"ll")) {
    spec.length = Length::ll, p += rest[0] == u'I' ? 3 : 2;
  } else if (rest.starts_with(u"I32")) {
    // The length stays at none, because a plain int already has 32 bits.
    p += 3;
  } else if (rest.starts_with(u"hh")) {
    spec.length = Length::hh, p += 2;
  } else if (*p == u'I' || *p == u'z') {
    spec.length = Length::z, ++p;
  } else if (*p == u'h') {
    spec.length = Length::h, spec.is_narrow = true, ++p;
  } else if (*p == u'l' || *p == u'w') {
    spec.length = Length::l, spec.is_wide = true, ++p;
  } else if (*p == u'L' || *p == u'q') {
    spec.length = *p == u'L' ? Length::L : Length::ll, ++p;
  } else if (*p == u'j') {
    spec.length = Length::j, ++p;
  } else if (*p == u't') {
    spec.length = Length::t, ++p;
  }
  // At the end of the format p must not move, or the loop in format_wide would run past the
  // terminating zero. The conversion then stays 0 and writes nothing. A non-ASCII unit is left in
  // place too and is copied as ordinary text.
  if (*p != 0 && *p < 0x80) {
    spec.conversion = static_cast<char>(*p++);
  }
  return spec;
}

// Precision cuts the text before the width is filled, both counted in UTF-16 units: "%-6.3s" with
// "hello" gives "hel" and three spaces. Padding is with spaces even under the "0" flag.
void put_padded(WideSink& sink, const Spec& spec, std::u16string_view text) {
  if (spec.precision >= 0 && text.size() > static_cast<std::size_t>(spec.precision)) {
    text = text.substr(0, static_cast<std::size_t>(spec.precision));
  }
  const int padding = spec.width > static_cast<int>(text.size()) ? spec.width - static_cast<int>(text.size()) : 0;
  if (!spec.left_aligned()) {
    sink.pad(padding);
  }
  sink.put(text);
  if (spec.left_aligned()) {
    sink.pad(padding);
  }
}

void put_text(WideSink& sink, const Spec& spec, va_list& args) {
  // "%hs" and "%S" take char text, "%s" and "%lS" take UTF-16.
  const bool is_narrow = spec.is_narrow || (spec.conversion == 'S' && !spec.is_wide);
  if (is_narrow) {
    const char* text = va_arg(args, const char*);
    // The converted string is a temporary that lives until the call ends, so the view passed on
    // stays valid.
    put_padded(sink, spec, text == nullptr ? u"(null)" : win::narrow_to_utf16(text));
  } else {
    const char16_t* text = va_arg(args, const char16_t*);
    // The length is measured up to the terminating zero before any cut, so the text needs one even
    // when a precision is given.
    put_padded(sink, spec, text == nullptr ? u"(null)" : text);
  }
}

void put_character(WideSink& sink, const Spec& spec, va_list& args) {
  // Both kinds of character arrive as int, because variadic arguments are promoted.
  const int value = va_arg(args, int);
  const bool is_narrow = spec.is_narrow || (spec.conversion == 'C' && !spec.is_wide);
  if (is_narrow) {
    const char narrow[] = {static_cast<char>(value), 0};
    // The explicit length of 1 lets a zero character through as one unit.
    put_padded(sink, spec, win::narrow_to_utf16(std::string_view(narrow, 1)));
  } else {
    const char16_t wide = static_cast<char16_t>(value);
    put_padded(sink, spec, std::u16string_view(&wide, 1));
  }
}

template <typename Value>
void put_printf(WideSink& sink, const std::string& narrow_spec, Value value) {
  char small[128];
  const int length = std::snprintf(small, sizeof small, narrow_spec.c_str(), value);
  if (length < 0) {
    return;
  }
  // snprintf returns the full length without the terminating zero, so at most 127 characters fit
  // here. "%200d" returns 200 and is formatted again into 201 bytes.
  if (static_cast<std::size_t>(length) < sizeof small) {
    sink.put_ascii(std::string_view(small, static_cast<std::size_t>(length)));
    return;
  }
  std::string large(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(large.data(), large.size(), narrow_spec.c_str(), value);
  sink.put_ascii(std::string_view(large.data(), static_cast<std::size_t>(length)));
}

// Widths and precisions taken from arguments are written out as numbers, so snprintf needs only
// the value: "%-*I64d" with width 8 becomes "%-8lld".
std::string narrow_spec_of(const Spec& spec, const char* length_modifier) {
  // Appended piece by piece: GCC 12 warns falsely about overlapping copies in "." + string.
  std::string text = "%";
  text += spec.flags;
  if (spec.width >= 0) {
    text += std::to_string(spec.width);
  }
  if (spec.precision >= 0) {
    text += '.';
    text += std::to_string(spec.precision);
  }
  text += length_modifier;
  text += spec.conversion;
  return text;
}

void put_signed(WideSink& sink, const Spec& spec, va_list& args) {
  switch (spec.length) {
    case Length::l: return put_printf(sink, narrow_spec_of(spec, "l"), va_arg(args, long));
    case Length::ll: return put_printf(sink, narrow_spec_of(spec, "ll"), va_arg(args, long long));
    case Length::j: return put_printf(sink, narrow_spec_of(spec, "j"), va_arg(args, intmax_t));
    case Length::z: return put_printf(sink, narrow_spec_of(spec, "z"), va_arg(args, ssize_t));
    case Length::t: return put_printf(sink, narrow_spec_of(spec, "t"), va_arg(args, ptrdiff_t));
    // A char or short is promoted to int on the way in, so int is what must be read. The modifier
    // makes snprintf narrow it again: 300 under "%hhd" prints 44.
    case Length::hh: return put_printf(sink, narrow_spec_of(spec, "hh"), va_arg(args, int));
    case Length::h: return put_printf(sink, narrow_spec_of(spec, "h"), va_arg(args, int));
    default: return put_printf(sink, narrow_spec_of(spec, ""), va_arg(args, int));
  }
}

void put_unsigned(WideSink& sink, const Spec& spec, va_list& args) {
  switch (spec.length) {
    case Length::l: return put_printf(sink, narrow_spec_of(spec, "l"), va_arg(args, unsigned long));
    case Length::ll: return put_printf(sink, narrow_spec_of(spec, "ll"), va_arg(args, unsigned long long));
    case Length::j: return put_printf(sink, narrow_spec_of(spec, "j"), va_arg(args, uintmax_t));
    case Length::z: return put_printf(sink, narrow_spec_of(spec, "z"), va_arg(args, size_t));
    case Length::t: return put_printf(sink, narrow_spec_of(spec, "t"), va_arg(args, ptrdiff_t));
    case Length::hh: return put_printf(sink, narrow_spec_of(spec, "hh"), va_arg(args, unsigned int));
    case Length::h: return put_printf(sink, narrow_spec_of(spec, "h"), va_arg(args, unsigned int));
    default: return put_printf(sink, narrow_spec_of(spec, ""), va_arg(args, unsigned int));
  }
}

void put_floating(WideSink& sink, const Spec& spec, va_list& args) {
  // A float is promoted to double, so "%f" and "%lf" read the same type and only "L" needs
  // another.
  if (spec.length == Length::L) {
    put_printf(sink, narrow_spec_of(spec, "L"), va_arg(args, long double));
  } else {
    put_printf(sink, narrow_spec_of(spec, ""), va_arg(args, double));
  }
}

void put_conversion(WideSink& sink, const Spec& spec, va_list& args) {
  switch (spec.conversion) {
    case 'd':
    case 'i': return put_signed(sink, spec, args);
    case 'u':
    case 'o':
    case 'x':
    case 'X': return put_unsigned(sink, spec, args);
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A': return put_floating(sink, spec, args);
    case 's':
    case 'S': return put_text(sink, spec, args);
    case 'c':
    case 'C': return put_character(sink, spec, args);
    case 'p': return put_printf(sink, narrow_spec_of(spec, ""), va_arg(args, void*));
    // The pointer is still taken from the list, so that the next conversion gets its own argument.
    case 'n':
      // Writing through a caller's pointer from a log format is never wanted.
      va_arg(args, void*);
      return;
    // Takes no argument and ignores flags and width, so "%5%" writes a single "%".
    case '%': return sink.put(u'%');
    default: return;
  }
}

}  // namespace

std::size_t format_wide(char16_t* buffer, std::size_t capacity, const char16_t* format, va_list args) {
  WideSink sink(buffer, capacity);
  // The copy leaves the caller's list unread. It is also a real va_list object, which the helpers'
  // reference parameters need; on platforms where va_list is an array type, the parameter itself
  // is only a pointer.
  va_list remaining;
  va_copy(remaining, args);
  for (const char16_t* p = format; *p != 0;) {
    if (*p != u'%') {
      sink.put(*p++);
      continue;
    }
    ++p;
    const Spec spec = parse_spec(p, remaining);
    put_conversion(sink, spec, remaining);
  }
  va_end(remaining);
  // No terminating zero is written, and the result can exceed the capacity, so the caller must
  // compare the two before using it as an index.
  return sink.length();
}

}  // namespace tul
