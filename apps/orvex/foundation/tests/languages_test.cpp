// Interface languages: the installed files, the chosen code, the translation map and the skins' texts.
#include "languages.h"

#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <QCoreApplication>

#include <set>
#include <string>

#include "conctrl_ini.h"
#include "qt_application.h"
#include "program_globals.h"
#include "temp_home.h"
#include "translate_xml.h"

namespace {

// Checks how interface languages are found, chosen and looked up, first with XML files written
// into a temporary home, then with the shipped skin files and Qt's own texts. EnumLanguages reads
// the stored choice from g_conctrlIni and leaves its results in global variables, so the settings
// must be written before enumerate() and the globals compared after it. The tests of shipped files
// need no fixture and find their folder through ORVEX_SOURCE_DIR.
class LanguagesTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // The globals outlive a test, so names and codes left by an earlier one would mix into the
    // lists compared here.
    g_strLanguageCode.clear();
    g_vecLanguageCodes.clear();
    g_vecLanguageNames.clear();
    std::filesystem::create_directories(root() / "Language");
    g_conctrlIni.Init(wide(root() / "none") + u"/", wide(root()) + u"/", u"config.ini");
  }
  void add_language(const std::string& file_name, const std::string& name) {
    write_file(root() / "Language" / file_name,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Language name=\"" + name + "\"/>");
  }
  // The result is 1 when language files were found and 0 when there were none.
  int enumerate() { return EnumLanguages(wide(root() / "Language") + u"/translate_*.xml"); }
};

TEST_F(LanguagesTest, CodesByTable) {
  // The rows fix these rules: codes come back sorted whatever the order of the files, a code ends
  // at the first dot, so translate_x.y.xml gives x, and the choice is case-sensitive. ZHO matches
  // nothing and falls back to eng, as does an empty choice even when only zho is installed.
  struct {
    std::vector<std::string> files;
    std::u16string selection;
    std::u16string code;
    std::vector<std::u16string> codes;
  } const cases[] = {
      {{"translate_zho.xml", "translate_eng.xml"}, u"zho", u"zho", {u"eng", u"zho"}},
      {{"translate_zho_nan.xml"}, u"zho_nan", u"zho_nan", {u"zho_nan"}},
      {{"translate_x.y.xml"}, u"x", u"x", {u"x"}},
      {{"translate_zho.xml", "translate_eng.xml"}, u"ZHO", u"eng", {u"eng", u"zho"}},
      {{"translate_zho.xml"}, u"", u"eng", {u"zho"}},
      {{"translate_rus.xml", "translate_jpn.xml", "translate_deu.xml"}, u"jpn", u"jpn", {u"deu", u"jpn", u"rus"}},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(win::utf16_to_utf8(entry.selection));
    // The folder is rebuilt for each row, or files of the row before would be enumerated too.
    std::filesystem::remove_all(root() / "Language");
    std::filesystem::create_directories(root() / "Language");
    for (const std::string& file : entry.files) add_language(file, "name of " + file);
    // Neither extra file may add a code: one starts with a dot and the other lacks the prefix.
    write_file(root() / "Language/.translate_hidden.xml", "");
    write_file(root() / "Language/readme.txt", "");
    g_strLanguageCode.clear();
    g_vecLanguageCodes.clear();
    g_vecLanguageNames.clear();
    ASSERT_NE(g_conctrlIni.SetString(u"LanguageType", u"LanguageTypeSelect", entry.selection), 0);
    EXPECT_EQ(enumerate(), 1);
    EXPECT_EQ(g_strLanguageCode, entry.code);
    EXPECT_EQ(g_vecLanguageCodes, entry.codes);
    ASSERT_EQ(g_vecLanguageNames.size(), entry.codes.size());
    // Searching at position 0 only is a test for a prefix. For eng the stored name is "name of
    // translate_eng.xml", so a match shows that names and codes share one order.
    EXPECT_EQ(g_vecLanguageNames.front().rfind(u"name of translate_" + entry.codes.front(), 0), 0u);
  }
}

TEST_F(LanguagesTest, NoFilesMeansEnglishAndAnEmptyMap) {
  EXPECT_EQ(enumerate(), 0);
  EXPECT_EQ(g_strLanguageCode, u"eng");
  EXPECT_TRUE(g_vecLanguageCodes.empty());
  // A missing file gives an empty map, not a null pointer.
  EXPECT_TRUE(CTranslateXml::GetInstance()->ReadTranslateMap(wide(root() / "Language/translate_eng.xml"))->empty());
}

TEST_F(LanguagesTest, MapKeepsTheFirstOfEqualKeysAndSkipsHalfEntries) {
  write_file(root() / "t.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><L name=\"English\">"
             "<T keyText=\"打开\" dstText=\"Open\"/><T keyText=\"打开\" dstText=\"Second\"/>"
             "<T keyText=\"only key\"/><T dstText=\"only text\"/><T keyText=\" a &amp; b \" dstText=\"x\"/>"
             "<T keyText=\"OCR\" engText=\"English OCR\" zhoText=\"中文\"/><T keyText=\"OCR\" engText=\"later\"/></L>");
  const auto map = CTranslateXml::GetInstance()->ReadTranslateMap(wide(root() / "t.xml"));
  // Two of the seven entries count. The repeated key, the two half entries and both OCR entries,
  // which have no dstText, are left out.
  EXPECT_EQ(map->size(), 2u);
  EXPECT_EQ(map->at(u"打开"), u"Open");
  EXPECT_EQ(map->at(u" a & b "), u"x") << "entities resolved, blanks kept";

  std::u16string text = u"unchanged";
  EXPECT_EQ(CTranslateXml::GetInstance()->ReadTextByKey(wide(root() / "t.xml"), text, u"OCR", u"zhoText"), 1);
  EXPECT_EQ(text, u"中文");
  // The first OCR entry wins here as well, so the text is not "later".
  EXPECT_TRUE(CTranslateXml::GetInstance()->ReadKeyValue(wide(root() / "t.xml"), u"OCR", u"engText", text));
  EXPECT_EQ(text, u"English OCR");
  text = u"unchanged";
  // The result says whether the file could be read, not whether the key was found: an unknown key
  // gives 1 and leaves the text as it was, a missing file gives 0.
  EXPECT_EQ(CTranslateXml::GetInstance()->ReadTextByKey(wide(root() / "t.xml"), text, u"none", u"engText"), 1);
  EXPECT_EQ(text, u"unchanged");
  EXPECT_EQ(CTranslateXml::GetInstance()->ReadTextByKey(wide(root() / "missing.xml"), text, u"OCR", u"engText"), 0);
  std::u16string name;
  EXPECT_EQ(CTranslateXml::GetInstance()->ReadLanguageName(wide(root() / "t.xml"), name), 1);
  EXPECT_EQ(name, u"English");
  // These are the first two bytes of a three-byte character.
  EXPECT_EQ(Utf8ToWideSafe("\xE4\xB8"), u"") << "a cut UTF-8 sequence is no text";
}

// Counts any UTF-16 unit from 0x3000 up: 打 is 0x6253 and qualifies, while Cyrillic letters at
// 0x04xx and curly quotes at 0x20xx do not. Full-width forms and surrogate halves qualify too.
bool has_cjk(const std::u16string& text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x3000; });
}

// Every Chinese text a shared skin shows has an English translation, and every shipped language
// has the same keys as English. Skins of the per-language folders are written in their language.
TEST(ShippedLanguages, EveryShownSkinTextIsTranslated) {
  // The variable has to be set, because a path cannot be built from the null pointer getenv
  // returns otherwise.
  const std::filesystem::path skin = std::filesystem::path(std::getenv("ORVEX_SOURCE_DIR")) / "resources/skin";
  const auto english = CTranslateXml::GetInstance()->ReadTranslateMap(
      win::utf8_to_utf16((skin / "Language/translate_eng.xml").string()));
  // With an empty map the comparison of keys below would pass without comparing anything.
  ASSERT_FALSE(english->empty());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(skin)) {
    if (entry.path().extension() != ".xml") continue;
    // Files in this folder are translation tables, not skins, so their keys are compared and their
    // elements are not searched for shown texts.
    if (entry.path().parent_path().filename() == "Language") {
      const auto map = CTranslateXml::GetInstance()->ReadTranslateMap(win::utf8_to_utf16(entry.path().string()));
      for (const auto& [key, text] : *english)
        EXPECT_EQ(map->count(key), 1u) << entry.path() << ": " << win::utf16_to_utf8(key);
      continue;
    }
    if (entry.path().parent_path().filename().string().rfind("Language_", 0) == 0) continue;
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.LoadFile(entry.path().c_str()), tinyxml2::XML_SUCCESS) << entry.path();
    // The vector serves as a stack: the last element is taken off and its children are put on,
    // which walks the whole tree without recursion.
    std::vector<const tinyxml2::XMLElement*> pending = {document.RootElement()};
    while (!pending.empty()) {
      const tinyxml2::XMLElement* element = pending.back();
      pending.pop_back();
      for (const char* attribute : {"text", "tooltip", "prompttext"}) {
        const char* value = element->Attribute(attribute);
        // An absent attribute and a text without CJK characters need no translation.
        if (value == nullptr || !has_cjk(win::utf8_to_utf16(value))) continue;
        EXPECT_EQ(english->count(win::utf8_to_utf16(value)), 1u) << entry.path() << ": " << value;
      }
      for (const auto* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        pending.push_back(child);
      }
    }
  }
}

// A key given twice is ambiguous: the reader keeps one text and drops the other silently.
TEST(ShippedLanguages, EveryKeyAppearsOnce) {
  const std::filesystem::path folder =
      std::filesystem::path(std::getenv("ORVEX_SOURCE_DIR")) / "resources/skin/Language";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.LoadFile(entry.path().c_str()), tinyxml2::XML_SUCCESS) << entry.path();
    // The set is new for each file, since the same key is expected in the other languages.
    std::set<std::string> keys;
    for (const auto* text = document.RootElement()->FirstChildElement("Text"); text;
         text = text->NextSiblingElement("Text")) {
      const char* key = text->Attribute("keyText");
      if (key == nullptr) continue;
      // insert reports false in second when the key is already in the set.
      EXPECT_TRUE(keys.insert(key).second) << entry.path() << ": " << key;
    }
  }
}

// Qt's own texts follow the interface language where the system has them; English stays English,
// and a later language replaces the earlier one.
TEST(ToolkitTranslation, QtTextsFollowTheInterfaceLanguage) {
  // Translators are installed on the application object, so it must exist first.
  test_application();
  // The lookup is repeated on each call; a string fetched once would not follow a change of
  // language.
  const auto save = [] { return QCoreApplication::translate("QFileDialog", "&Save"); };
  InstallToolkitTranslation(u"eng");
  EXPECT_EQ(save(), QStringLiteral("&Save"));
  InstallToolkitTranslation(u"zho");
  EXPECT_EQ(save(), QStringLiteral("保存(&S)"));
  InstallToolkitTranslation(u"rus");
  EXPECT_EQ(save(), QStringLiteral("&Сохранить"));
  // An unknown code must also remove the Russian texts installed just before.
  InstallToolkitTranslation(u"xyz");
  EXPECT_EQ(save(), QStringLiteral("&Save"));
}

}  // namespace
