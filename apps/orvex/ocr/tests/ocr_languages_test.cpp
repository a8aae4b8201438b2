// The OCR language tables' orders, the favourites conversions and the language packs found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <optional>
#include <set>

#include <test_support/temporary_folder.h>

#include "ocr/ocr_languages.h"

namespace {

// A set drops duplicates, so its size equals the table's only if each engine name occurs once.
std::set<std::u16string> engine_names(const std::vector<OcrLanguageRow>& table) {
  std::set<std::u16string> names;
  for (const OcrLanguageRow& row : table) names.insert(row.text[0]);
  return names;
}

TEST(OcrLanguageTables, ThreeOrdersOfTheSameRows) {
  ASSERT_EQ(OcrLanguagesZho.size(), 185u);
  ASSERT_EQ(OcrLanguagesZhoNan.size(), 185u);
  ASSERT_EQ(OcrLanguagesOther.size(), 185u);
  EXPECT_EQ(engine_names(OcrLanguagesZho).size(), 185u);
  EXPECT_EQ(engine_names(OcrLanguagesZho), engine_names(OcrLanguagesOther));

  for (std::size_t i = 0; i < 185; ++i) {
    // The two Chinese orders differ in a single swap: rows 126 and 127, the two Norwegian ones,
    // change places.
    const std::size_t nan_index = i == 126 ? 127 : i == 127 ? 126 : i;
    EXPECT_EQ(OcrLanguagesZhoNan[nan_index].text[0], OcrLanguagesZho[i].text[0]) << i;
  }
  EXPECT_EQ(OcrLanguagesZho[126].text[0], u"NorwegianBokmal");
  EXPECT_EQ(OcrLanguagesZhoNan[126].text[0], u"NorwegianNynorsk");
  EXPECT_EQ(OcrLanguagesZhoNan[127].text[3], u"挪威博克馬爾");

  for (std::size_t i = 1; i < 185; ++i) {
    // The strict comparison goes by UTF-16 code units, not by locale, and also rules out two rows
    // with the same English text.
    EXPECT_LT(OcrLanguagesOther[i - 1].text[1], OcrLanguagesOther[i].text[1]) << i;
  }
  // Before an interface language is chosen, the current table has its full length but blank rows.
  // This holds as long as no earlier test in the program assigns it.
  EXPECT_EQ(OcrLanguagesCurrent.size(), 185u);
  EXPECT_TRUE(OcrLanguagesCurrent[0].text[0].empty());
}

TEST(OcrLanguageTables, RowsAndColumnsByTable) {
  struct Case {
    const std::vector<OcrLanguageRow>* table;
    std::size_t row;
    std::u16string texts[4];
  };
  // The columns are the engine's name, then the English, simplified and traditional texts. Engine
  // name and English text can differ, as with Visayan, which is shown as Cebuano and sorted under
  // C.
  const Case cases[] = {
      {&OcrLanguagesZho, 0, {u"Basic", u"Basic programming language", u"Basic编程语言", u"Basic編程語言"}},
      {&OcrLanguagesZho, 180, {u"English", u"English", u"英语", u"英語"}},
      {&OcrLanguagesZho,
       183,
       {u"ChinesePRC+English", u"Chinese Simplified and English", u"中文简体+英语", u"中文簡體+英語"}},
      {&OcrLanguagesOther, 21, {u"Visayan", u"Cebuano", u"米沙鄢语", u"米沙鄢語"}},
      {&OcrLanguagesOther, 121, {u"Norwegian", u"NorwegianNynorsk", u"挪威", u"挪威"}},
      {&OcrLanguagesOther, 40, {u"English", u"English", u"英语", u"英語"}},
  };
  for (const Case& c : cases) {
    for (int column = 0; column < 4; ++column) {
      EXPECT_EQ((*c.table)[c.row].text[column], c.texts[column]) << c.row << " column " << column;
    }
  }
}

TEST(OcrLanguageTables, LetterCountsCoverTheChineseOrderedRows) {
  // 185 rows less the first 8, which belong to no letter, leave 177 to be shared out.
  EXPECT_EQ(std::accumulate(OcrLanguageLetterCounts.begin(), OcrLanguageLetterCounts.end(), 0), 177);
  for (char letter : {'I', 'Q', 'U', 'V'})
    EXPECT_EQ(OcrLanguageLetterCounts[static_cast<std::size_t>(letter - 'A')], 0);
  // The first row under each letter, by the counts.
  struct Case {
    char letter;
    std::u16string first_row;
  };
  const Case cases[] = {{'A', u"Abkhaz"},  {'B', u"Bashkir"}, {'K', u"Kabardian"},    {'N', u"Nahuatl"},
                        {'O', u"Ojibway"}, {'W', u"Welsh"},   {'Z', u"ChineseTaiwan"}};
  for (const Case& c : cases) {
    // A letter's first row is 8 plus the counts of the letters before it. For A the sum is empty,
    // which gives row 8.
    const int row =
        8 + std::accumulate(OcrLanguageLetterCounts.begin(), OcrLanguageLetterCounts.begin() + (c.letter - 'A'), 0);
    EXPECT_EQ(OcrLanguagesZho[static_cast<std::size_t>(row)].text[0], c.first_row) << c.letter;
  }
}

TEST(OcrLanguageFavourites, StoredNumbersToDisplayTexts) {
  struct Case {
    std::u16string code;
    std::u16string stored;
    std::u16string shown;
  };
  // Numbers are split at a semicolon and a space, so 40;24 is read as 40 alone. Numbers outside 0
  // to 184, or too large to hold, add no text; at the end of the list they still leave a
  // separator, as 40; 999 shows. Text without digits counts as 0, which is Abkhaz.
  const Case cases[] = {
      {u"zho", u"180; 182", u"英语; 中文简体"},
      {u"eng", u"180; 182", u"Wolof; Yakut"},
      {u"deu", u"180; 182", u"Wolof; Yakut"},
      {u"zho_nan", u"180; 182", u"英語; 中文簡體"},
      {u"zho_nan", u"126", u"挪威Nynorsk"},
      {u"eng", u"40; 24", u"English; Chinese Simplified"},
      {u"eng", u"", u""},
      {u"eng", u"-1; 40", u"English"},
      {u"eng", u"185; 40; 24", u"English; Chinese Simplified"},
      {u"eng", u"40; 999", u"English; "},
      {u"eng", u"40; ", u"English; "},
      {u"eng", u"abc", u"Abkhaz"},
      {u"eng", u"40;24", u"English"},
      {u"eng", u"99999999999999999999; 184", u"Zulu"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IndicesToLanguageText(c.stored, c.code), c.shown) << std::string(c.stored.begin(), c.stored.end());
  }
}

TEST(OcrLanguageFavourites, DisplayTextsToStoredNumbers) {
  struct Case {
    std::u16string code;
    std::u16string shown;
    std::u16string stored;
  };
  // Names are looked up in the interface's own column, so English is unknown to zho. An unknown
  // name becomes -1 when another follows, but at the end it leaves just the separator.
  const Case cases[] = {
      {u"eng", u"English; Chinese Simplified", u"40; 24"},
      {u"zho", u"英语; 中文简体", u"180; 182"},
      {u"zho_nan", u"挪威Nynorsk; 挪威博克馬爾", u"126; 127"},
      {u"eng", u"", u""},
      {u"eng", u"Klingon; English", u"-1; 40"},
      {u"eng", u"English; Klingon", u"40; "},
      {u"zho", u"English", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LanguageTextToIndices(c.shown, c.code), c.stored);
  }
  // The -1 is skipped on the way back, so a round trip loses the unknown name and keeps the rest.
  EXPECT_EQ(IndicesToLanguageText(LanguageTextToIndices(u"Klingon; English", u"eng"), u"eng"), u"English");
}

TEST(OcrLanguagePacks, TesseractCodeOfEngineNames) {
  // The lookup goes by engine name, not display text, so 英语 gives nothing. Names with no Tesseract
  // data give an empty code, and a combined name gives its codes joined by a plus sign.
  const std::pair<std::u16string, std::string> cases[] = {
      {u"English", "eng"},
      {u"ChinesePRC+English", "chi_sim+eng"},
      {u"ChineseTaiwan", "chi_tra"},
      {u"SerbianLatin", "srp_latn"},
      {u"Visayan", "ceb"},
      {u"UzbekCyrillic", "uzb_cyrl"},
      {u"German", "deu"},
      {u"Russian", "rus"},
      {u"Basic", ""},
      {u"E13B", ""},
      {u"Chemistry", ""},
      {u"Digits", ""},
      {u"Abkhaz", ""},
      {u"英语", ""},
      {u"", ""},
  };
  for (const auto& [name, code] : cases) {
    EXPECT_EQ(OcrTesseractCode(name), code) << code;
  }
}

// Sets TESSDATA_PREFIX for a scope and puts the earlier state back at its end, including the state
// of not being set. A null value removes the variable, which is different from setting it to an
// empty string.
class ScopedDataPrefix {
 public:
  explicit ScopedDataPrefix(const char* value) {
    // The old value is copied into a string at once, because the pointer from getenv may no longer
    // be valid after setenv.
    if (const char* old = std::getenv("TESSDATA_PREFIX")) saved_ = old;
    if (value) {
      setenv("TESSDATA_PREFIX", value, 1);
    } else {
      unsetenv("TESSDATA_PREFIX");
    }
  }
  ~ScopedDataPrefix() {
    if (saved_) {
      setenv("TESSDATA_PREFIX", saved_->c_str(), 1);
    } else {
      unsetenv("TESSDATA_PREFIX");
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST(OcrLanguagePacks, DataFolderAndAvailableRows) {
  test_support::TemporaryFolder data;
  {
    const ScopedDataPrefix prefix(nullptr);
    EXPECT_EQ(OcrDataFolder(), "/usr/share/tesseract-ocr/5/tessdata");
  }
  {
    const ScopedDataPrefix prefix("");
    EXPECT_EQ(OcrDataFolder(), "/usr/share/tesseract-ocr/5/tessdata");
  }
  // Declared after the folder and so destroyed before it: the variable is restored while the
  // folder still exists.
  const ScopedDataPrefix prefix(data.path().c_str());
  EXPECT_EQ(OcrDataFolder(), data.path());

  // The temporary stream closes at the end of the statement, so the file is complete before the
  // checks.
  std::ofstream(data / "eng.traineddata") << "x";
  // A folder with the right name does not count as language data. The combined language therefore
  // stays unavailable, although its English half is there.
  std::filesystem::create_directory(data / "chi_sim.traineddata");
  EXPECT_TRUE(IsOcrLanguageAvailable(u"English"));
  EXPECT_FALSE(IsOcrLanguageAvailable(u"ChinesePRC+English"));
  EXPECT_FALSE(IsOcrLanguageAvailable(u"ChinesePRC"));
  std::filesystem::remove(data / "chi_sim.traineddata");
  std::ofstream(data / "chi_sim.traineddata") << "x";
  EXPECT_TRUE(IsOcrLanguageAvailable(u"ChinesePRC+English"));
  EXPECT_FALSE(IsOcrLanguageAvailable(u"German"));
  EXPECT_FALSE(IsOcrLanguageAvailable(u"Basic"));
  // A folder passed in takes the place of the one from the environment, which does hold the
  // English data.
  EXPECT_FALSE(IsOcrLanguageAvailable(u"English", data / "missing"));
}

}  // namespace
