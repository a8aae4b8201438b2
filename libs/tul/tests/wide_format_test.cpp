// Wide formatting: the conversions callers use, %n, bad conversions and buffer bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "wide_format.h"

namespace {

// Formats in two passes: the first, with no buffer, only measures, and the second fills a string
// of exactly that length. Both must report the same length.
std::u16string format(const char16_t* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  va_list measure;
  // A va_list is spent once it has been read, so the measuring pass works on a copy and args stays
  // fresh for the second pass.
  va_copy(measure, args);
  const std::size_t length = tul::format_wide(nullptr, 0, pattern, measure);
  va_end(measure);
  std::u16string text(length, u'\0');
  EXPECT_EQ(tul::format_wide(text.data(), text.size(), pattern, args), length);
  va_end(args);
  return text;
}

std::size_t format_into(char16_t* buffer, std::size_t capacity, const char16_t* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  const std::size_t length = tul::format_wide(buffer, capacity, pattern, args);
  va_end(args);
  return length;
}

}  // namespace

TEST(WideFormat, ConversionsTheCallersUse) {
  EXPECT_EQ(format(u"%d", 7), u"7");
  EXPECT_EQ(format(u"TDL::OpenDevice::AddFilter(DeviceFilter) error: 0x%0x", 0x80004005u),
            u"TDL::OpenDevice::AddFilter(DeviceFilter) error: 0x80004005");
  // The precision gives the least number of digits, so 3 becomes "03".
  EXPECT_EQ(format(u"camvex%.04d-%.02d-%.02d.log", 2024, 3, 2), u"camvex2024-03-02.log");
  EXPECT_EQ(format(u"[%s--%d]%s", u"DLL_Camvex", 448, u"\u626B\u63CF"), u"[DLL_Camvex--448]\u626B\u63CF");
  // %ls and %ws take wide texts, %hs and %S narrow ones.
  EXPECT_EQ(format(u"%ls|%ws|%hs|%S", u"a", u"b", "c", "d"), u"a|b|c|d");
  EXPECT_EQ(format(u"%c%C%hc%lc", u'\u626B', 'x', 'y', u'z'), u"\u626Bxyz");
  EXPECT_EQ(format(u"%I64d %lld %llu", INT64_MIN, -5LL, 18446744073709551615ULL),
            u"-9223372036854775808 -5 18446744073709551615");
  EXPECT_EQ(format(u"%5.2f|%-6s|%6s|%.2s", 3.14159, u"ab", u"cd", u"xyz"), u" 3.14|ab    |    cd|xy");
  // Each * takes an int before the value itself: width 4 for 1, left-aligned width 3 for 2, then
  // precision 1, which cuts "qz" to "q".
  EXPECT_EQ(format(u"%*d|%-*d|%.*s", 4, 1, 3, 2, 1, u"qz"), u"   1|2  |q");
  EXPECT_EQ(format(u"%zu %u %X %o %%", std::size_t{12}, 4000000000u, 255u, 8u), u"12 4000000000 FF 10 %");
  EXPECT_EQ(format(u"%s and %hs", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr)),
            u"(null) and (null)");
}

TEST(WideFormat, PercentNWritesNothing) {
  int target = 42;
  EXPECT_EQ(format(u"ab%ncd", &target), u"abcd");
  EXPECT_EQ(target, 42);
}

TEST(WideFormat, ArgumentsAfterABadConversionStayInStep) {
  // The unknown %y takes no argument, so the 5 is still there for %d.
  EXPECT_EQ(format(u"%y%d", 5), u"5");
  EXPECT_EQ(format(u"end %"), u"end ");
}

TEST(WideFormat, BufferIsNeverOverrunAndLengthIsWhole) {
  char16_t buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  // The whole text "abc-12345" has 9 units, and that is the result although only 4 fit. All four
  // places hold text, with no closing zero, and the # marks behind them stay untouched.
  EXPECT_EQ(format_into(buffer, 4, u"%s-%d", u"abc", 12345), 9u);
  EXPECT_EQ(std::u16string(buffer, 8), u"abc-####");
  EXPECT_EQ(format(u"%0200d", 1).size(), 200u);
  // The expected 5002 is the long text plus the two brackets.
  const std::u16string long_text(5000, u'x');
  EXPECT_EQ(format(u"<%s>", long_text.c_str()).size(), 5002u);
}
