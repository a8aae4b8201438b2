// The font enumerator: entries per face with their scripts, the sorted names, and the
// system's own families through fontconfig.
#include "fonts_enumerator.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Scripts = std::vector<std::u16string>;

TEST(FontsEnumerator, OneEntryPerFaceWithItsScripts) {
  CWizFontsEnumerator fonts;
  fonts.AddFace(u"Serif", u"Western", 4);
  fonts.AddFace(u"@Gothic", u"", 4);  // an empty first script gives an entry without one
  fonts.AddFace(u"Serif", u"Greek", 0);
  fonts.AddFace(u"Serif", u"Cyrillic", 0);
  fonts.AddFace(u"@Gothic", u"Japanese", 4);
  fonts.AddFace(u"Arial", u"Western", 4);
  fonts.AddFace(u"serif", u"", 1);  // names compare with case

  ASSERT_EQ(fonts.FindFont(u"Serif"), 0);
  EXPECT_EQ(fonts.GetFont(0).scripts, (Scripts{u"Western", u"Greek", u"Cyrillic"}));
  EXPECT_EQ(fonts.GetFont(0).fontType, 4u);  // the first enumeration's type
  EXPECT_EQ(fonts.GetFont(1).scripts, (Scripts{u"Japanese"}));
  EXPECT_EQ(fonts.FindFont(u"serif"), 3);
  EXPECT_TRUE(fonts.GetFont(3).scripts.empty());
  EXPECT_EQ(fonts.FindFont(u"Courier"), -1);

  EXPECT_EQ(fonts.GetFontCount(), 0);  // counted by the sorted names
  fonts.SortFonts();
  EXPECT_EQ(fonts.GetFontCount(), 4);
  EXPECT_EQ(fonts.GetSortedNames(), (Scripts{u"@Gothic", u"Arial", u"Serif", u"serif"}));
  EXPECT_EQ(fonts.GetFont(0).faceName, u"Serif");  // entries keep the enumeration order
}

TEST(FontsEnumerator, ListsTheSystemsFamiliesOncePerFace) {
  CWizFontsEnumerator fonts;
  fonts.Enumerate();
  fonts.SortFonts();
  ASSERT_GT(fonts.GetFontCount(), 1);
  const auto& names = fonts.GetSortedNames();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());

  const int cjk = fonts.FindFont(u"Noto Sans CJK SC");
  ASSERT_GE(cjk, 0);
  const CWizFontsEnumerator::FONT_ENTRY& entry = fonts.GetFont(cjk);
  EXPECT_TRUE(entry.fontType & CWizFontsEnumerator::TRUETYPE_FONTTYPE);
  for (const std::u16string script : {u"CHINESE_GB2312", u"Japanese", u"Western"})
    EXPECT_EQ(std::count(entry.scripts.begin(), entry.scripts.end(), script), 1);

  const int dejavu = fonts.FindFont(u"DejaVu Sans");
  ASSERT_GE(dejavu, 0);
  EXPECT_EQ(std::count(fonts.GetFont(dejavu).scripts.begin(), fonts.GetFont(dejavu).scripts.end(), u"Cyrillic"), 1);

  // A second filling replaces the entries.
  const int count = fonts.GetFontCount();
  fonts.Enumerate();
  fonts.SortFonts();
  EXPECT_EQ(fonts.GetFontCount(), count);
}

}  // namespace
