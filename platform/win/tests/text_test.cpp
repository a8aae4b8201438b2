// UTF-8, UTF-16 and locale conversions, with a table of malformed input and its replacements.
#include <win/text.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Checks the conversions between UTF-8, UTF-16, named encodings and the locale's narrow encoding.
// Malformed UTF-8 is driven by a table whose rows pair input bytes with the expected UTF-16, while
// the other directions use single tests. Bad input does not stop a conversion: it becomes U+FFFD,
// or a question mark where the target encoding lacks the character. Only an unknown encoding name
// throws.
struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

// GoogleTest finds this by argument lookup and prints the case name in place of the raw bytes of
// the struct.
void PrintTo(const Utf8Case& value, std::ostream* out) { *out << value.name; }

class Utf8ToUtf16 : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToUtf16, DecodesAndReplacesMalformedSequences) {
  EXPECT_EQ(win::utf8_to_utf16(GetParam().utf8), GetParam().utf16);
}

// The number of replacements follows how much of a sequence was valid. E6 89 is a proper start cut
// short and gives one U+FFFD. C0 can start nothing, so C0 AF gives two, and 80 may not follow E0,
// so E0 80 AF gives three.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8ToUtf16,
                         testing::Values(Utf8Case{"empty", "", u""},
                                         Utf8Case{"ascii", "C:/scan 01.jpg", u"C:/scan 01.jpg"},
                                         Utf8Case{"chinese", "\xE6\x89\xAB\xE6\x8F\x8F", u"\u626B\u63CF"},
                                         Utf8Case{"outside_bmp", "\xF0\x9F\x93\x96", u"\U0001F4D6"},
                                         Utf8Case{"embedded_nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
                                         Utf8Case{"lone_continuation", "a\x80z", u"a\uFFFDz"},
                                         Utf8Case{"truncated_at_end", "a\xE6\x89", u"a\uFFFD"},
                                         Utf8Case{"truncated_before_ascii", "\xE6\x89z", u"\uFFFDz"},
                                         Utf8Case{"overlong_slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
                                         Utf8Case{"overlong_three_bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
                                         Utf8Case{"encoded_surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                                         Utf8Case{"above_unicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                                         Utf8Case{"invalid_lead", "\xFF", u"\uFFFD"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf16ToUtf8, RoundTripsEveryPlaneAndReplacesLoneSurrogates) {
  // Holds characters of one, two, three and four UTF-8 bytes, the last of them a surrogate pair in
  // UTF-16.
  const std::u16string text = u"Tavo \u00E9\u626B\U0001F4D6";
  EXPECT_EQ(win::utf8_to_utf16(win::utf16_to_utf8(text)), text);
  EXPECT_EQ(win::utf16_to_utf8(u"\U0001F4D6"), "\xF0\x9F\x93\x96");

  // The array has no terminator, so its length is passed along. EF BF BD in the expected text is
  // U+FFFD in UTF-8.
  const char16_t lone_high[] = {u'a', 0xD800, u'b'};
  EXPECT_EQ(win::utf16_to_utf8(std::u16string_view(lone_high, 3)),
            "a\xEF\xBF\xBD"
            "b");
  const char16_t lone_low_at_end[] = {u'a', 0xDC00};
  EXPECT_EQ(win::utf16_to_utf8(std::u16string_view(lone_low_at_end, 2)), "a\xEF\xBF\xBD");

  // Callers that must not name another file than the one meant ask first.
  EXPECT_TRUE(win::is_well_formed_utf16(text));
  EXPECT_FALSE(win::is_well_formed_utf16(std::u16string_view(lone_high, 3)));
  EXPECT_FALSE(win::is_well_formed_utf16(std::u16string_view(lone_low_at_end, 2)));
  // Both halves of a pair are there, but a low surrogate first does not form a character.
  const char16_t reversed_pair[] = {0xDC00, 0xD800};
  EXPECT_FALSE(win::is_well_formed_utf16(std::u16string_view(reversed_pair, 2)));
}

TEST(EncodingConversion, ConvertsThroughIconvWithReplacementCharacters) {
  // GBK is the narrow code page of a Chinese Windows system; paths in it must survive.
  const std::string gbk_scan = "\xC9\xA8\xC3\xE8";
  EXPECT_EQ(win::encoding_to_utf16(gbk_scan, "GBK"), u"\u626B\u63CF");
  EXPECT_EQ(win::utf16_to_encoding(u"\u626B\u63CF", "GBK"), gbk_scan);

  EXPECT_EQ(win::utf16_to_encoding(u"a\u626B\U0001F4D6b", "ISO-8859-1"), "a??b");
  EXPECT_EQ(win::encoding_to_utf16("a\xFF\xFF"
                                   "b",
                                   "GBK"),
            u"a\uFFFD\uFFFDb");
  // C9 opens a two-byte GBK character whose second byte is absent, so the end of the input must
  // not swallow it silently.
  EXPECT_EQ(win::encoding_to_utf16("ab\xC9", "GBK"), u"ab\uFFFD");
  EXPECT_THROW(win::utf16_to_encoding(u"x", "NO-SUCH-ENCODING"), std::invalid_argument);
}

TEST(NarrowConversion, FollowsTheLocaleAndRoundTrips) {
  EXPECT_FALSE(win::narrow_encoding().empty());
  // Plain ASCII, so that the round trip does not hang on the locale the test runs in.
  const std::u16string text = u"OrvexDoc/sources";
  EXPECT_EQ(win::narrow_to_utf16(win::utf16_to_narrow(text)), text);
  EXPECT_EQ(win::utf8_to_narrow("abc"), "abc");
  EXPECT_EQ(win::narrow_to_utf8("abc"), "abc");
  EXPECT_EQ(win::utf16_length(nullptr), 0u);
  EXPECT_EQ(win::utf16_length(u"abc"), 3u);
}

}  // namespace
