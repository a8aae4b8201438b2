// Names of page files, path parts, text conversions and the image size value, by table.
#include <gtest/gtest.h>

#include "image_size.h"
#include "public_data.h"
#include "temp_home.h"

namespace {

// Makes UTF-16 text readable in the trace and failure messages.
std::string utf8(const std::u16string& text) { return win::utf16_to_utf8(text); }

// The pad width is the digit count when the number starts with a zero, and 0 otherwise: image0010
// gives 4, scan9 gives 0. The rule looks at the nine digits kept, not the whole run:
// page_123000000001 keeps 000000001 and so has width 9, while page_000123456789 keeps 123456789
// and has width 0, its zeros going to the prefix.
TEST(NamingRules, ParseNumberedNameByTable) {
  struct {
    const char16_t* title;
    const char16_t* prefix;
    int zero_pad_width;
    bool has_number;
  } const cases[] = {
      {u"scan9", u"scan", 0, true},
      {u"image0010", u"image", 4, true},
      {u"Photo", u"Photo", 0, false},
      {u"12345", u"", 0, true},
      {u"page_000123456789", u"page_000", 0, true},  // a run of 12 digits keeps its last 9
      {u"page_123000000001", u"page_123", 9, true},
      {u"/dir/page_0042.jpg", u"page_", 4, true},
      {u"", u"", 0, false},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(utf8(entry.title));
    const NUMBERED_NAME name = CPublicData::ParseNumberedName(entry.title);
    EXPECT_EQ(std::u16string(name.prefix), entry.prefix);
    EXPECT_EQ(name.zeroPadWidth, entry.zero_pad_width);
    EXPECT_EQ(name.hasNumber, entry.has_number);
  }
  // With no digit at the end the whole title is prefix, and 300 characters are cut to 255 instead
  // of being refused.
  const NUMBERED_NAME long_name = CPublicData::ParseNumberedName(std::u16string(300, u'a'));
  EXPECT_EQ(std::u16string(long_name.prefix).size(), 255u);
}

// The result is -1 when the title does not end in a digit, as in scan10a, and leading zeros are
// dropped, so 0042 reads as 42. Of a longer run the last nine digits count, which keeps the value
// at 999999999 or less and inside a 32-bit int.
TEST(NamingRules, TrailingNumberByTable) {
  struct {
    const char16_t* path;
    int expected;
  } const cases[] = {{u"/dir/page_0042.jpg", 42},
                     {u"/dir/cover.jpg", -1},
                     {u"/dir/007.jpg", 7},
                     {u"scan10", 10},
                     {u"scan10a", -1},
                     {u"/d/x000123456789.jpg", 123456789}};
  for (const auto& entry : cases) {
    EXPECT_EQ(CPublicData::GetTrailingNumber(entry.path), entry.expected) << utf8(entry.path);
  }
}

TEST(NamingRules, IllegalCharactersAndReplaceAll) {
  EXPECT_EQ(CPublicData::ReplaceIllegalFileNameChars(u"a/b:c?"), u"a_b_c_");
  EXPECT_EQ(CPublicData::ReplaceIllegalFileNameChars(u"50%"), u"50_");
  // Eight characters in, eight underscores out: each is replaced by itself, line breaks included,
  // and neighbours are not merged, so the length stays the same.
  EXPECT_EQ(CPublicData::ReplaceIllegalFileNameChars(u"\\*\"<>|\r\n"), u"________");
  EXPECT_EQ(CPublicData::ReplaceIllegalFileNameChars(u""), u"");
  EXPECT_EQ(CPublicData::ReplaceAll(u"aaa", u"a", u"aa"), u"aaaaaa") << "continues after the replacement";
  // An empty search text would match at every position, so the input has to come back unchanged.
  EXPECT_EQ(CPublicData::ReplaceAll(u"abc", u"", u"x"), u"abc");
  EXPECT_EQ(CPublicData::ReplaceAll(u"a-b-c", u"-", u""), u"abc");
}

using UniqueNames = TempHome;

TEST_F(UniqueNames, FirstFreeNumberedName) {
  // The base is a full path without extension, because the number goes between the two: b, then
  // (2), then .jpg.
  const std::u16string base = wide(root() / "b");
  EXPECT_EQ(CPublicData::MakeUniqueFileName(base, u".jpg"), base + u".jpg");
  write_file(root() / "b.jpg", "x");
  write_file(root() / "b(1).jpg", "x");
  // The bare name is tried first, then the numbers from 1 upwards. With b.jpg and b(1).jpg on
  // disk, the first free one is b(2).jpg.
  EXPECT_EQ(CPublicData::MakeUniqueFileName(base, u".jpg"), base + u"(2).jpg");
}

// The extension starts at the last dot of the last path part, so b.c.jpg has the title b.c, and
// the dot in the folder a.d gives noext no extension. GetFileDir keeps the closing slash unless
// told false, and a bare file name has an empty folder.
TEST(PathParts, ByTable) {
  EXPECT_EQ(CPublicData::GetFileExt(u"/a/b.c.jpg"), u".jpg");
  EXPECT_EQ(CPublicData::GetFileTitle(u"/a/b.c.jpg"), u"b.c");
  EXPECT_EQ(CPublicData::GetFileName(u"/a/b.c.jpg"), u"b.c.jpg");
  EXPECT_EQ(CPublicData::GetFileDir(u"/a/b.c.jpg"), u"/a/");
  EXPECT_EQ(CPublicData::GetFileDir(u"/a/b.c.jpg", false), u"/a");
  EXPECT_EQ(CPublicData::GetFileExt(u"/a.d/noext"), u"");
  EXPECT_EQ(CPublicData::GetFileTitle(u"/a.d/noext"), u"noext");
  EXPECT_EQ(CPublicData::GetFileDir(u"name.jpg", false), u"");
}

TEST(TextConversions, RoundTripsAndStopsAtZero) {
  const std::u16string text = u"页面 page";
  EXPECT_EQ(CPublicData::Utf8ToUnicode(CPublicData::UnicodeToUtf8(text)), text);
  // The explicit length of 5 puts the zero byte and "cd" into the input; built from the literal
  // alone, the string would already end at "ab" and the conversion would have nothing to stop at.
  EXPECT_EQ(CPublicData::Utf8ToUnicode(std::string("ab\0cd", 5)), u"ab");
  EXPECT_EQ(CPublicData::Utf8ToUnicode(std::string(1112, 'x')).size(), 1112u);
  // The byte 0xFF cannot occur in valid UTF-8, and this one bad byte becomes one U+FFFD.
  EXPECT_EQ(CPublicData::Utf8ToUnicode("\xff"), u"\xfffd") << "invalid UTF-8 is replaced, never thrown";
  EXPECT_EQ(CPublicData::UnicodeToUtf8(std::u16string(u"x\0y", 3)), "x");
}

// One negative side empties both, so -1 by 500 becomes 0 by 0. Zero is not negative: 0 by 500
// keeps its 500.
TEST(ImageSizeValue, NegativeSidesGiveAnEmptySize) {
  struct {
    int width, height, expected_width, expected_height;
  } const cases[] = {{-1, 500, 0, 0}, {0, 500, 0, 500}, {500, -1, 0, 0}, {640, 480, 640, 480}};
  for (const auto& entry : cases) {
    const ImageSize size(entry.width, entry.height);
    EXPECT_EQ(size.width, entry.expected_width);
    EXPECT_EQ(size.height, entry.expected_height);
  }
  ImageSize target(5, 5);
  // Both sizes are 5 wide, so the height alone shows that the assignment took the new value.
  target = ImageSize(5, 7);
  EXPECT_EQ(target.height, 7);
}

}  // namespace
