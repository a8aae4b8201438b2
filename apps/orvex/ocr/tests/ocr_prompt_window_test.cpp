// The OCR options window offscreen: favourites from the settings and the skin's defaults, their
// order after OK, the letter search, the allowed types, the PDF quality, rows without data.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <test_support/temporary_folder.h>
#include <skin_controls.h>
#include <window_test_support.h>

#include <dui/basic_controls.h>
#include <dui/edit.h>
#include <dui/list.h>
#include <dui/treeview.h>
#include <win/text.h>

#include <QTest>

#include <filesystem>

#include "foundation/conctrl_ini.h"
#include "foundation/program_globals.h"
#include "foundation/translate_xml.h"
#include "ocr/ocr_languages.h"
#include "ocr/ocr_prompt_window.h"

namespace {

namespace fs = std::filesystem;
using startup_test::SaveScreenshot;
using startup_test::WaitUntil;

constexpr DWORD kModelessStyle = dui::WS_POPUP | dui::WS_VISIBLE | dui::WS_SYSMENU;

// The values of -1 mean that the start callback has not run; a real start overwrites all four.
struct StartCall {
  int width = -1, height = -1, quick = -1, sort = -1;
};

class OcrPromptTest : public ::testing::Test {
 protected:
  // The settings are read from a new temporary folder for each test, so no stored favourites carry
  // over, and the globals the window reads or writes are put back.
  void SetUp() override {
    g_conctrlIni.Init(startup_test::ProgramFolder().toStdU16String(), win::utf8_to_utf16(info_.path().string()) + u"/",
                      u"config.ini");
    g_vecLanguageCodes = {u"eng", u"zho"};
    g_strLanguageCode = u"eng";
    OcrPromptPdfQuality = 70;
    MainTaskTemplate = MainTask_INFO();
  }
  // The window goes first, while the fixture members its callbacks write to still exist. Only then
  // is the data folder variable removed, which one of the tests sets.
  void TearDown() override {
    window_.reset();
    unsetenv("TESSDATA_PREFIX");
  }

  // The interface language, kept quality, stored favourites and data folder have to be set before
  // this call, since the window is filled from them. The first type in the list is the one
  // selected.
  void open(std::vector<OCR_Export_Type> types = {ocr_type_PDF, ocr_type_DOCX, ocr_type_TXT}, int quick = 0) {
    OcrPromptHost host;
    host.start_ocr = [this](int width, int height, int quick_flag, int sort) {
      started_ = StartCall{width, height, quick_flag, sort};
    };
    host.clear_panel_origin = [this] { ++panel_cleared_; };
    window_ = std::make_unique<COcrPromptWindowBefore>(QStringLiteral("OcrPrompt.xml"), host, quick);
    window_->SetExportTypes(std::move(types));
    ASSERT_TRUE(window_->Create(nullptr, QStringLiteral("提示"), kModelessStyle, 0))
        << window_->GetSkinError().toStdString();
    window_->CenterWindow();
    // Returns once the tree has rows, so tests can look up controls and nodes straight away.
    ASSERT_TRUE(WaitUntil([&] { return control(u"LanguageShow") && tree()->GetCount() > 0; }));
  }

  dui::CControlUI* control(const char16_t* name) {
    return window_->GetPaintManager().FindControl(QString::fromUtf16(name));
  }
  dui::CTreeViewUI* tree() { return dynamic_cast<dui::CTreeViewUI*>(control(u"language_list")); }
  // Finds the first node whose text matches exactly, or null. The letter headings carry four
  // leading spaces, which a caller has to include.
  dui::CTreeNodeUI* node(const QString& text) {
    for (int i = 0; i < tree()->GetCount(); ++i) {
      auto* found = dynamic_cast<dui::CTreeNodeUI*>(tree()->GetItemAt(i));
      if (found && found->GetItemText() == text) return found;
    }
    return nullptr;
  }
  void click(const char16_t* name) {
    ASSERT_NE(control(name), nullptr);
    control(name)->Activate();
  }
  // OK closes the window; the start comes while it is destroyed.
  void ok() {
    click(u"OcrPromptCheckButton");
    ASSERT_TRUE(WaitUntil([&] { return window_->GetHWND() == nullptr; }));
  }
  // Reads slot k, counted from 0, in the English interface's section; an unwritten slot gives an
  // empty string. The single character limits k to 0 through 9.
  std::u16string stored(int k) {
    return g_conctrlIni.GetString(u"OcrLanguageSettings_eng",
                                  u"FavoriteLanguage" + std::u16string(1, static_cast<char16_t>(u'0' + k)), u"");
  }

  test_support::TemporaryFolder info_;
  std::unique_ptr<COcrPromptWindowBefore> window_;
  StartCall started_;
  int panel_cleared_ = 0;
};

TEST_F(OcrPromptTest, FavouritesComeFromTheSkinDefaultsByInterfaceLanguage) {
  struct Case {
    std::u16string language;
    int rows;
    QString first;
  };
  const Case cases[] = {
      {u"eng", 5, QStringLiteral("English")},
      {u"zho", 5, QStringLiteral("中文简体+英语")},
      {u"rus", 2, QStringLiteral("Russian")},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(win::utf16_to_utf8(test.language));
    g_strLanguageCode = test.language;
    open();
    for (int row = 1; row <= 5; ++row) {
      const std::u16string name = u"HorLang" + std::u16string(1, static_cast<char16_t>(u'0' + row));
      EXPECT_EQ(control(name.c_str())->IsVisible(), row <= test.rows) << row;
    }
    EXPECT_EQ(control(u"Lang1_")->GetText(), test.first);
    EXPECT_EQ(control(u"LanguageShow")->GetText(), test.first);
    EXPECT_TRUE(control(u"OcrPromptCheckButton")->IsEnabled());
    // A favourite is chosen: the tree is masked.
    EXPECT_TRUE(control(u"TransparentMask")->IsVisible());
    if (test.language == u"eng") {
      // The condition is never true, so this simply keeps events running for 200 ms before the
      // picture is taken.
      WaitUntil([] { return false; }, 200);
      SaveScreenshot(window_->GetPaintManager(), QStringLiteral("ocr_options_favourite"), QStringLiteral("ocr"));
    }
    // The window is dropped without OK, so the next language starts from the defaults again.
    window_.reset();
  }
}

TEST_F(OcrPromptTest, OkWithTheThirdFavouriteMovesItFirstAndStartsTheRecognition) {
  open();
  click(u"Lang3_");
  EXPECT_EQ(control(u"LanguageShow")->GetText(), QStringLiteral("French"));
  click(u"SortCheckBox");
  ok();
  // The defaults 40, 58, 52, 155 become 52, 40, 58, 155: the third moves to the front and the two
  // before it go down one place.
  EXPECT_EQ(stored(0), u"52!");
  EXPECT_EQ(stored(1), u"40!");
  EXPECT_EQ(stored(2), u"58!");
  EXPECT_EQ(stored(3), u"155!");
  EXPECT_EQ(MainTaskTemplate.vecLanguage, std::vector<std::u16string>{u"French"});
  EXPECT_EQ(MainTaskTemplate.nExportType, ocr_type_PDF);
  EXPECT_EQ(MainTaskTemplate.nPdfQuality, 70);
  // A4 in twips, sort box ticked by the click.
  EXPECT_EQ(started_.width, 11909);
  EXPECT_EQ(started_.height, 16834);
  EXPECT_EQ(started_.quick, 0);
  EXPECT_EQ(started_.sort, 1);
  EXPECT_EQ(panel_cleared_, 1);
}

TEST_F(OcrPromptTest, TickedLanguagesBecomeTheFirstFavouriteAndTheFifthIsDropped) {
  open();
  // Switching to the tree lifts the mask and empties the selection, so OK stays disabled until a
  // language is ticked.
  click(u"LangOther_");
  EXPECT_FALSE(control(u"TransparentMask")->IsVisible());
  EXPECT_TRUE(control(u"LanguageShow")->GetText().isEmpty());
  EXPECT_FALSE(control(u"OcrPromptCheckButton")->IsEnabled());
  node(QStringLiteral("English"))->GetCheckBox()->Activate();
  node(QStringLiteral("German"))->GetCheckBox()->Activate();
  EXPECT_EQ(control(u"LanguageShow")->GetText(), QStringLiteral("English; German"));
  ok();
  // The pair counts as a new selection although English is already a favourite by itself, so 40
  // keeps its own entry in the next slot.
  EXPECT_EQ(stored(0), u"40; 58!");
  EXPECT_EQ(stored(1), u"40!");
  EXPECT_EQ(stored(4), u"155!");  // the fifth ("25!") dropped
  EXPECT_EQ(MainTaskTemplate.vecLanguage, (std::vector<std::u16string>{u"English", u"German"}));
}

TEST_F(OcrPromptTest, CloseStartsNothing) {
  open();
  click(u"closebtn");
  ASSERT_TRUE(WaitUntil([&] { return window_->GetHWND() == nullptr; }));
  EXPECT_EQ(started_.width, -1);
  // The panel callback runs on closing as well as on OK, unlike the start callback.
  EXPECT_EQ(panel_cleared_, 1);
  EXPECT_TRUE(stored(0).empty());
}

// In English, the texts the window sets itself fit too: the search box, which keeps 8 characters,
// showed "Letter s".
TEST_F(OcrPromptTest, TheEnglishWindowsTextsFitTheirControls) {
  // This pointer keeps the map alive while the paint manager uses it through a raw pointer. At the
  // end the window is destroyed and the map unset before it goes.
  const auto english = CTranslateXml::GetInstance()->ReadTranslateMap(startup_test::ProgramFolder().toStdU16String() +
                                                                      u"skin/Language/translate_eng.xml");
  dui::CPaintManagerUI::SetTranslateMap(english.get());
  g_strLanguageCode = u"eng";
  open();
  click(u"LangOther");
  window_->GetPaintManager().RenderToImage();
  EXPECT_EQ(control(u"edtSearch")->GetText(), QStringLiteral("Search"));
  startup_test::ExpectShownTextsFit(*window_->GetPaintManager().GetRoot(), "OCR settings in English");
  window_.reset();
  dui::CPaintManagerUI::SetTranslateMap(nullptr);
}

TEST_F(OcrPromptTest, ALetterScrollsTheTreeAndADigitEmptiesTheSearch) {
  open();
  click(u"LangOther");
  auto* search = dynamic_cast<dui::CEditUI*>(control(u"edtSearch"));
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->GetText(), QStringLiteral("索引搜索"));
  // Focus has to come first: it clears the prompt text, and until then a typed letter would be
  // added to it.
  search->SetFocus();
  ASSERT_TRUE(WaitUntil([&] { return search->GetText().isEmpty(); }));
  // Keys go to the native Qt edit inside the control, since that is the widget that receives
  // typing.
  QTest::keyClick(search->GetNativeEdit(), Qt::Key_K);
  EXPECT_EQ(search->GetText(), QStringLiteral("K"));
  WaitUntil([] { return false; }, 200);
  dui::CTreeNodeUI* k = node(QStringLiteral("    K"));
  ASSERT_NE(k, nullptr);
  EXPECT_GT(tree()->GetScrollPos().cy, 0);
  // The heading has to land exactly at the tree's top edge; a scroll that merely brought it into
  // view would not pass.
  EXPECT_EQ(k->GetPos().top, tree()->GetPos().top);
  search->GetNativeEdit()->clear();
  QTest::keyClick(search->GetNativeEdit(), Qt::Key_5);
  EXPECT_TRUE(search->GetText().isEmpty());
}

TEST_F(OcrPromptTest, TheChineseInterfaceDealsTheRowsOverTheLettersByCount) {
  g_strLanguageCode = u"zho";
  open();
  // Letters with a count of 0 keep their node in the tree but are hidden.
  for (const char* letter : {"I", "Q", "U", "V"})
    EXPECT_FALSE(node(QStringLiteral("    ") + letter)->IsVisible()) << letter;
  EXPECT_EQ(node(QStringLiteral("    A"))->GetCountChild(), 13);
  EXPECT_EQ(node(QStringLiteral("    Z"))->GetCountChild(), 4);
  // The programming-language rows go by their own first letter: Basic under B.
  EXPECT_EQ(node(QStringLiteral("    B"))->GetCountChild(), 12 + 1);
  // Rows are placed by their position in the Chinese order and not by their text, so this one
  // falls under Z.
  EXPECT_EQ(node(QStringLiteral("中文简体"))->GetParentNode(), node(QStringLiteral("    Z")));
}

TEST_F(OcrPromptTest, AllowedTypesAndTheKeptQualityShapeTheRows) {
  open({ocr_type_PDF});
  for (const char16_t* hidden : {u"Label_Papertype", u"Combo_Papertype", u"varExprotFileType"})
    EXPECT_FALSE(control(hidden)->IsVisible()) << QString::fromUtf16(hidden).toStdString();
  EXPECT_EQ(MainTaskTemplate.nExportType, ocr_type_PDF);
  // The first window is gone before the kept quality changes, so the second one is built from the
  // new value.
  window_.reset();

  OcrPromptPdfQuality = 0;
  open({ocr_type_TXT, ocr_type_PDF}, 1);
  // A kept quality of 0 selects entry 3 and shows the number in the edit box.
  auto* quality = dynamic_cast<dui::CComboUI*>(control(u"Combo_PDFQuality"));
  EXPECT_EQ(quality->GetCurSel(), 3);
  EXPECT_EQ(control(u"Edt_PDFQuality")->GetText(), QStringLiteral("0"));
  // These two rows are hidden because the window was opened with the quick flag at 1.
  EXPECT_FALSE(control(u"SortCheckBox")->IsVisible());
  EXPECT_FALSE(control(u"varExprotProcessModule")->IsVisible());
  auto* types = dynamic_cast<dui::CComboUI*>(control(u"Combo_OCR"));
  EXPECT_EQ(types->GetItemAt(types->GetCurSel())->GetName(), QStringLiteral("txt"));
  // Types that are not allowed stay in the list and are merely hidden, so entries are told apart
  // by name and not by position.
  for (int i = 0; i < types->GetCount(); ++i) {
    const QString name = types->GetItemAt(i)->GetName();
    EXPECT_EQ(types->GetItemAt(i)->IsVisible(), name == u"txt" || name == u"pdf") << name.toStdString();
  }
  // With txt selected the quality row is hidden, yet the kept value still reaches the task
  // template.
  EXPECT_FALSE(control(u"Combo_PDFQuality")->IsVisible());
  EXPECT_EQ(MainTaskTemplate.nPdfQuality, 0);
}

TEST_F(OcrPromptTest, LanguagesWithoutDataAreGreyedAndCannotBeTicked) {
  test_support::TemporaryFolder english_only;
  // The link is made before the variable changes, because OcrDataFolder would otherwise return the
  // new folder and the link would point at itself.
  fs::create_symlink(OcrDataFolder() / "eng.traineddata", english_only / "eng.traineddata");
  setenv("TESSDATA_PREFIX", english_only.path().c_str(), 1);
  // Row 58 in the English order is German, which has no data in this folder.
  g_conctrlIni.SetString(u"OcrLanguageSettings_eng", u"FavoriteLanguage0", u"58!");
  open();
  // A favourite without data keeps its text but cannot be recognised.
  EXPECT_EQ(control(u"Lang1_")->GetText(), QStringLiteral("German"));
  EXPECT_FALSE(control(u"OcrPromptCheckButton")->IsEnabled());
  // The window itself says which package to install: a disabled row shows no tooltip.
  EXPECT_TRUE(control(u"MissingDataHint")->IsVisible());
  EXPECT_TRUE(control(u"MissingDataHint")->GetText().endsWith(QStringLiteral("tesseract-ocr-deu")))
      << control(u"MissingDataHint")->GetText().toStdString();
  click(u"LangOther_");
  dui::CTreeNodeUI* german = node(QStringLiteral("German"));
  dui::CTreeNodeUI* english = node(QStringLiteral("English"));
  ASSERT_NE(german, nullptr);
  ASSERT_NE(english, nullptr);
  EXPECT_FALSE(german->GetCheckBox()->IsEnabled());
  EXPECT_TRUE(english->GetCheckBox()->IsEnabled());
  EXPECT_EQ(german->GetItemButton()->GetToolTip(), QStringLiteral("tesseract-ocr-deu"));
  // The hint names just the missing part of the pair: English is present, so only the Chinese
  // package is listed, with a hyphen where the data name has an underscore.
  EXPECT_EQ(node(QStringLiteral("Chinese Simplified and English"))->GetItemButton()->GetToolTip(),
            QStringLiteral("tesseract-ocr-chi-sim"));
  EXPECT_EQ(german->GetItemButton()->GetTextColor(), 0xFFA0A0A0u);
  english->GetCheckBox()->Activate();
  EXPECT_TRUE(control(u"OcrPromptCheckButton")->IsEnabled());
  EXPECT_FALSE(control(u"MissingDataHint")->IsVisible());
  // The distance from the tree's top edge to the E heading is used as the scroll position. This
  // works because the tree has not been scrolled yet.
  tree()->SetScrollPos(SIZE{0, node(QStringLiteral("    E"))->GetPos().top - tree()->GetPos().top});
  WaitUntil([] { return false; }, 200);
  SaveScreenshot(window_->GetPaintManager(), QStringLiteral("ocr_options_tree_greyed"), QStringLiteral("ocr"));
}

}  // namespace
