// Text conversions between UTF-8, UTF-16 and the narrow encoding: round trips, broken input, long texts.
#include <tul/tul.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <win/text.h>

namespace {

// The same text in both encodings. The tests pass c_str(), so a zero inside a text would end it
// early; name only labels a failed check.
struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

// Pairs that convert exactly both ways.
const Utf8Case kRoundTrips[] = {
    {"empty", "", u""},
    {"ascii", "C:/scans/page 1.jpg", u"C:/scans/page 1.jpg"},
    {"latin", "caf\xC3\xA9", u"caf\u00E9"},
    {"chinese", "\xE6\x89\xAB\xE6\x8F\x8F", u"\u626B\u63CF"},
    {"outside the basic plane", "\xF0\x9F\x93\x84!", u"\U0001F4C4!"},
    {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
};

// Broken UTF-8: each maximal broken start becomes one replacement character.
const Utf8Case kInvalidUtf8[] = {
    {"stray continuation", "a\x80z", u"a\uFFFDz"},
    {"truncated at end", "a\xE6\x89", u"a\uFFFD"},
    {"truncated before ascii", "\xE6\x89Z", u"\uFFFDZ"},
    {"over-long slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"cut sequence keeps the good start", "\xF0\x9F\x93z", u"\uFFFDz"},
    {"invalid lead", "\xFF\xFE", u"\uFFFD\uFFFD"},
};

// Out and In are deduced from the function passed in, so one helper serves every direction. The
// result is read up to its first zero unit, which means a missing terminator or surplus text also
// shows as a mismatch.
template <typename Out, typename In>
void expect_conversion(Out* (*convert)(const In*), const In* input, const std::basic_string<Out>& expected,
                       const char* name) {
  tul::Block<Out> result(convert(input));
  // On null this leaves the helper before a string is built from the null pointer; the calling
  // test goes on with its next case.
  ASSERT_NE(result, nullptr) << name;
  EXPECT_EQ(std::basic_string<Out>(result.get()), expected) << name;
}

}  // namespace

TEST(TextConversion, RoundTripsBetweenUtf8AndUtf16) {
  for (const auto& c : kRoundTrips) {
    expect_conversion(TUL_UTF8_To_UNICODE, c.utf8.c_str(), c.utf16, c.name);
    expect_conversion(TUL_UNICODE_To_UTF8, c.utf16.c_str(), c.utf8, c.name);
  }
}

// The narrow side is the locale's encoding, UTF-8 here, so non-ASCII paths survive
// every way through the "ANSI" functions.
TEST(TextConversion, AnsiSideAgreesWithItselfAndWithUtf8) {
  // The expected narrow text is c.utf8 itself, so these checks hold only when the run's narrow
  // encoding is UTF-8.
  for (const auto& c : kRoundTrips) {
    expect_conversion(TUL_UNICODE_To_ANSI, c.utf16.c_str(), c.utf8, c.name);
    expect_conversion(TUL_ANSI_To_UNICODE, c.utf8.c_str(), c.utf16, c.name);
    expect_conversion(TUL_UTF8_To_ANSI, c.utf8.c_str(), c.utf8, c.name);
    expect_conversion(TUL_ANSI_To_UTF8, c.utf8.c_str(), c.utf8, c.name);
  }
}

TEST(TextConversion, BrokenInputIsReplacedNotRefused) {
  // Only this direction is checked, because U+FFFD cannot lead back to the broken bytes.
  for (const auto& c : kInvalidUtf8) {
    expect_conversion(TUL_UTF8_To_UNICODE, c.utf8.c_str(), c.utf16, c.name);
  }
  const char16_t lone_high[] = {u'a', 0xD83D, u'b', 0};
  const char16_t lone_low[] = {0xDC04, 0};
  // The high surrogate is followed by 'b' and not by a low one, so it alone becomes EF BF BD and
  // the 'b' stays. The expected literal is split because "\xBDb" would read the b as one more hex
  // digit.
  expect_conversion(TUL_UNICODE_To_UTF8, lone_high,
                    std::string("a\xEF\xBF\xBD"
                                "b"),
                    "lone high surrogate");
  expect_conversion(TUL_UNICODE_To_UTF8, lone_low, std::string("\xEF\xBF\xBD"), "lone low surrogate");
}

TEST(TextConversion, NullInputGivesNull) {
  EXPECT_EQ(TUL_UTF8_To_UNICODE(nullptr), nullptr);
  EXPECT_EQ(TUL_UNICODE_To_UTF8(nullptr), nullptr);
  EXPECT_EQ(TUL_UNICODE_To_ANSI(nullptr), nullptr);
  EXPECT_EQ(TUL_ANSI_To_UNICODE(nullptr), nullptr);
  EXPECT_EQ(TUL_UTF8_To_ANSI(nullptr), nullptr);
  EXPECT_EQ(TUL_ANSI_To_UTF8(nullptr), nullptr);
}

TEST(TextConversion, LongTextConvertsWhole) {
  std::u16string long_text;
  // The rounds give 200000 UTF-16 units here and 400000 UTF-8 bytes below, three for the character
  // and one for the dash, so a result cut at some buffer size would differ.
  for (int i = 0; i < 100000; ++i) {
    long_text += u"\u626B-";
  }
  std::string utf8;
  for (int i = 0; i < 100000; ++i) {
    utf8 += "\xE6\x89\xAB-";
  }
  expect_conversion(TUL_UNICODE_To_UTF8, long_text.c_str(), utf8, "long text");
  expect_conversion(TUL_UTF8_To_UNICODE, utf8.c_str(), long_text, "long text");
}

// Encodings other than UTF-8 go through iconv: missing characters become "?", broken
// bytes the replacement character.
TEST(TextConversion, OtherNarrowEncodingsUseDefaultCharacters) {
  // U+00E9 exists in ISO-8859-1 as the single byte E9, the other two characters do not. U+1F4C4
  // takes two UTF-16 units but must still give one "?", not two.
  EXPECT_EQ(win::utf16_to_encoding(u"caf\u00E9 \u626B \U0001F4C4.", "ISO-8859-1"), "caf\xE9 ? ?.");
  EXPECT_EQ(win::encoding_to_utf16("caf\xE9", "ISO-8859-1"), u"caf\u00E9");
  EXPECT_EQ(win::utf16_to_encoding(u"\u626B\u63CF", "GB18030"), "\xC9\xA8\xC3\xE8");
}
