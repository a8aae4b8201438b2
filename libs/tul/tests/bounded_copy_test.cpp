// Bounded copies and appends by table of cases, and a null destination.
#include <tul/tul.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// One row drives both the narrow and the wide function: run_narrow and run_wide fill a buffer from
// dst_before, make the call and hand the whole buffer back for comparison with dst_after. The
// texts are plain ASCII, so widen can turn each byte into one UTF-16 unit.
struct CopyCase {
  const char* name;
  std::string dst_before;  // the buffer's units before the call ('#' is untouched filler)
  // Capacity in units with the terminator included, so 4 leaves room for three characters. It must
  // not exceed the 10 units each buffer holds.
  int count;
  const char* src;
  std::string dst_after;
};

// Buffers are compared whole, so bytes after the terminator must stay as they were.
std::string run_narrow(void (*function)(char*, int, const char*), const CopyCase& c) {
  std::string buffer = c.dst_before;
  function(buffer.data(), c.count, c.src);
  return buffer;
}

std::u16string widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::u16string run_wide(void (*function)(char16_t*, int, const char16_t*), const CopyCase& c) {
  std::u16string buffer = widen(c.dst_before);
  // A null source must reach the function as null; widening it would build a std::string from a
  // null pointer.
  const std::u16string src = c.src == nullptr ? u"" : widen(c.src);
  function(buffer.data(), c.count, c.src == nullptr ? nullptr : src.c_str());
  return buffer;
}

// The last unit within count is zeroed as well as the one after the text: "abc" with count 10
// gives zeros at 3 and 9. The explicit length 10 keeps std::string from stopping at the first
// zero.
const CopyCase kCopyCases[] = {
    {"fits", "##########", 10, "abc", std::string("abc\0#####\0", 10)},
    {"count of one only terminates", "##########", 1, "abc", std::string("\0#########", 10)},
    {"cut to count minus one", "##########", 4, "abcdef", std::string("abc\0######", 10)},
    {"exactly count minus one", "##########", 4, "abc", std::string("abc\0######", 10)},
    {"empty source", "##########", 8, "", std::string("\0######\0##", 10)},
    {"count zero does nothing", "##########", 0, "abc", "##########"},
    {"null source does nothing", "##########", 10, nullptr, "##########"},
};

// Here count is the size of the whole destination, not the room left: "abcde" with count 8 takes
// only "xy" of "xyz".
const CopyCase kAppendCases[] = {
    {"fits", std::string("ab\0#######", 10), 10, "cd", std::string("abcd\0####\0", 10)},
    {"cut to fit", std::string("abcde\0####", 10), 8, "xyz", std::string("abcdexy\0##", 10)},
    {"already full", std::string("abcdefg\0##", 10), 8, "xyz", std::string("abcdefg\0##", 10)},
    {"unterminated is cut", "##########", 4, "xyz", std::string("###\0######", 10)},
    {"empty destination", std::string("\0#########", 10), 6, "abc", std::string("abc\0#\0####", 10)},
    {"count zero does nothing", std::string("ab\0#######", 10), 0, "cd", std::string("ab\0#######", 10)},
    {"null source does nothing", std::string("ab\0#######", 10), 10, nullptr, std::string("ab\0#######", 10)},
};

}  // namespace

TEST(BoundedCopy, CopyCases) {
  for (const CopyCase& c : kCopyCases) {
    EXPECT_EQ(run_narrow(TUL_STRCOPY, c), c.dst_after) << c.name;
    EXPECT_EQ(run_wide(TUL_WCSCOPY, c), widen(c.dst_after)) << c.name;
  }
}

TEST(BoundedCopy, AppendCases) {
  for (const CopyCase& c : kAppendCases) {
    EXPECT_EQ(run_narrow(TUL_STRCAT, c), c.dst_after) << c.name;
    EXPECT_EQ(run_wide(TUL_WCSCAT, c), widen(c.dst_after)) << c.name;
  }
}

TEST(BoundedCopy, NullDestinationIsIgnored) {
  TUL_STRCOPY(nullptr, 10, "abc");
  TUL_WCSCOPY(nullptr, 10, u"abc");
  TUL_STRCAT(nullptr, 10, "abc");
  TUL_WCSCAT(nullptr, 10, u"abc");
}
