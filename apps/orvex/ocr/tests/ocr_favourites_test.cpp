// The remembered OCR language selections: stored values and defaults by UI language, their order
// after a choice, and the settings lines written.
#include <gtest/gtest.h>

#include <map>

#include "ocr/ocr_favourites.h"

namespace {

using Values = std::map<std::u16string, std::u16string>;

// Builds favourites from two maps standing in for the settings and the skin. The readers hold
// references to the maps, which last through the Load call, and give an empty string for a key
// that is absent.
OcrFavourites loaded(const std::u16string& code, const Values& stored, const Values& preset) {
  OcrFavourites favourites;
  const auto reader = [](const Values& values) {
    return [&values](const std::u16string& key) {
      const auto found = values.find(key);
      return found == values.end() ? std::u16string() : found->second;
    };
  };
  favourites.Load(code, reader(stored), reader(preset));
  return favourites;
}

// The values are row numbers in the table order of the interface language. In the English order
// they mean English, German, French, Spanish and the pair Chinese Simplified; English.
const Values kPresetRows = {{u"FavoriteLanguage0", u"40"},
                            {u"FavoriteLanguage1", u"58"},
                            {u"FavoriteLanguage2", u"52"},
                            {u"FavoriteLanguage3", u"155"},
                            {u"FavoriteLanguage4", u"24; 40"}};

TEST(OcrFavourites, DefaultsFillAllFiveOnlyForTheChineseAndEnglishInterfaces) {
  struct Case {
    std::u16string code;
    std::size_t count;
    std::u16string first;
  };
  // The same numbers are looked up in a different order for each interface, so row 40 is English
  // for eng but another language for both Chinese ones.
  const Case cases[] = {
      {u"eng", 5, u"English"},      {u"zho", 5, u"大溪地语"},  // row 40 of the Chinese order
      {u"zho_nan", 5, u"大溪地語"}, {u"jpn", 2, u"English"},  {u"rus", 2, u"English"},
  };
  for (const Case& test : cases) {
    const OcrFavourites favourites = loaded(test.code, {}, kPresetRows);
    ASSERT_EQ(favourites.Items().size(), test.count) << std::string(test.code.begin(), test.code.end());
    EXPECT_EQ(favourites.Items().front(), test.first);
  }
  EXPECT_EQ(loaded(u"eng", {}, kPresetRows).Items().back(), u"Chinese Simplified; English");
}

TEST(OcrFavourites, StoredValuesWinAndLoseTheirEndMark) {
  // Slot 1 has neither a stored value nor a default, so it is passed over and slot 2 becomes the
  // second item.
  const OcrFavourites favourites =
      loaded(u"eng", {{u"FavoriteLanguage0", u"40; 24!"}, {u"FavoriteLanguage2", u"140!"}}, {});
  ASSERT_EQ(favourites.Items().size(), 2u);
  EXPECT_EQ(favourites.Items()[0], u"English; Chinese Simplified");
  EXPECT_EQ(favourites.Items()[1], u"Russian");
}

TEST(OcrFavourites, ChoosingReordersAndANewSelectionDropsTheFifth) {
  OcrFavourites favourites = loaded(u"eng", {}, kPresetRows);
  // The index counts from 0, so 2 is French; the entries before it move down one place.
  favourites.MoveToFront(2);
  EXPECT_EQ(favourites.Items(), (std::vector<std::u16string>{u"French", u"English", u"German", u"Spanish",
                                                             u"Chinese Simplified; English"}));
  // German is already in the list, so it moves to the front without a duplicate and the count
  // stays at five.
  favourites.PutFirst(u"German");
  EXPECT_EQ(favourites.Items()[0], u"German");
  EXPECT_EQ(favourites.Items().size(), 5u);
  // This selection is new, so the other entries move down and the last one, Chinese Simplified;
  // English, falls out.
  favourites.PutFirst(u"Russian; Japanese");
  EXPECT_EQ(favourites.Items(),
            (std::vector<std::u16string>{u"Russian; Japanese", u"German", u"French", u"English", u"Spanish"}));
  // Keys are numbered by the new positions and texts turn back into row numbers with the end mark
  // added: Russian; Japanese is written as 140; 74!.
  const auto lines = favourites.StoredLines(u"eng");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], (std::pair<std::u16string, std::u16string>{u"FavoriteLanguage0", u"140; 74!"}));
  EXPECT_EQ(lines[4], (std::pair<std::u16string, std::u16string>{u"FavoriteLanguage4", u"155!"}));
}

TEST(OcrFavourites, SelectionsSplitAtEachSeparator) {
  EXPECT_EQ(SplitLanguageSelection(u"English; German"), (std::vector<std::u16string>{u"English", u"German"}));
  EXPECT_EQ(SplitLanguageSelection(u"English"), (std::vector<std::u16string>{u"English"}));
}

}  // namespace
