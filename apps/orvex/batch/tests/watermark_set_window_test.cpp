// The watermark editor: its skin, opening in text mode on any record, the ranges of its edits
// and sliders in both modes, the colour and picture choosers.
#include "batch/watermark_set_window.h"

#include <functional>

#include <dui/edit.h>
#include <dui/list.h>
#include <opencv2/imgcodecs.hpp>

#include "batch/watermark_burn_in.h"
#include "batch_window_test_base.h"
#include "foundation/fonts_enumerator.h"
#include "foundation/translate_xml.h"

namespace batch_test {
namespace {

// Opens the editor on a real page with the choosers replaced by hooks. The editor works on the
// global record g_editWatermark, so the tests compare three places: that record, the controls and
// the settings held by the preview.
class WatermarkEditor : public BatchWindowTest {
 protected:
  dui::CPaintManagerUI& Pm() { return editor.GetPaintManager(); }
  void OpenOn(const WatermarkSettings& settings) {
    page = MakePages({{"page.jpg", PageKind::kColour}}, 0, 800, 600)[0];
    // The record and the page path have to be in place before the window opens, because opening
    // fills the controls and the preview from them.
    editor.SetSettings(settings);
    editor.SetImagePath(page.u16string());
    Open(editor, QStringLiteral("水印"));
  }
  BatchToolHooks EditorHooks() {
    BatchToolHooks made = MakeHooks();
    // Counts the calls so that a test can tell how many controls lead to the chooser. The colour
    // has different values in its three bytes, which exposes a swapped order.
    made.chooseColour = [this](DWORD& colour) {
      ++coloursAsked;
      colour = 0x00FF8000;
      return true;
    };
    made.choosePicture = [this](std::u16string& path) {
      path = picture;
      // An empty path plays the part of a user who cancels the chooser.
      return !picture.empty();
    };
    return made;
  }

  int coloursAsked = 0;
  std::u16string picture;
  std::filesystem::path page;
  // Comes last among the members: it is destroyed first, and its hooks never outlive the counter
  // and the path they refer to.
  ObservedWindow<CWatermarkSetWindow> editor{QStringLiteral("WatermarkSetDialog.xml"), &list, EditorHooks()};
};


// A value set by code is not reported to the window, so the notification that a user's drag would
// cause is sent by hand.
void Slide(dui::CPaintManagerUI& pm, const QString& name, int value) {
  auto* slider = dui::FindControlAs<dui::CSliderUI>(pm, name);
  slider->SetValue(value);
  pm.SendNotify(slider, QLatin1String(dui::DUI_MSGTYPE_VALUECHANGED));
}

int SliderValue(dui::CPaintManagerUI& pm, const QString& name) {
  return dui::FindControlAs<dui::CSliderUI>(pm, name)->GetValue();
}

bool Selected(dui::CPaintManagerUI& pm, const char16_t* name) {
  return dui::FindControlAs<dui::COptionUI>(pm, name)->IsSelected();
}

// A control found under its name but of another class gives null here. The other tests use these
// casts without checking, so a skin change that breaks a kind is easiest to recognise from this
// test.
TEST_F(WatermarkEditor, SkinHoldsEveryControlAsItsKind) {
  OpenOn(g_batchWatermark);
  for (const char16_t* name : {u"Watermark_txt1", u"Watermark_Pic1"}) {
    EXPECT_NE(dui::FindControlAs<dui::COptionUI>(Pm(), name), nullptr) << QString::fromUtf16(name).toStdString();
  }
  for (const char16_t* name : {u"Combo_Pic_AlignHor", u"Combo_FontName", u"Combo_TextColor", u"Combo_Text_Format",
                               u"Combo_Text_AlignHor", u"Combo_Text_AlignVer"}) {
    EXPECT_NE(dui::FindControlAs<dui::CComboUI>(Pm(), name), nullptr) << QString::fromUtf16(name).toStdString();
  }
  for (const char16_t* name : {u"sliderPicTrans", u"sliderFontSize", u"sliderTrans"}) {
    EXPECT_NE(dui::FindControlAs<dui::CSliderUI>(Pm(), name), nullptr) << QString::fromUtf16(name).toStdString();
  }
  for (const char16_t* name : {u"Edit_PicTrans", u"Edit_WatermarkText", u"Edit_FontSize", u"Edit_Trans"}) {
    EXPECT_NE(dui::FindControlAs<dui::CEditUI>(Pm(), name), nullptr) << QString::fromUtf16(name).toStdString();
  }
  for (const char16_t* name : {u"PicLabel2", u"TxtLabe28", u"TxtLabel1", u"TxtLabel2", u"TxtLabel3", u"TxtLabel4",
                               u"TxtLabel5", u"TxtLabel6", u"TxtLabel7", u"TxtLabel8"}) {
    EXPECT_NE(dui::FindControlAs<dui::CLabelUI>(Pm(), name), nullptr) << QString::fromUtf16(name).toStdString();
  }
  // These are needed by name only, whatever their class.
  for (const char16_t* name :
       {u"imgpanel", u"Watermark_txt2", u"Watermark_Pic2", u"Watermark_SelectPic", u"Button_color", u"Button_TransUP",
        u"Button_TransDOWN", u"WatermarkOKButton", u"WatermarkCancelButton", u"closebtn"}) {
    EXPECT_NE(Pm().FindControl(QString::fromUtf16(name)), nullptr) << QString::fromUtf16(name).toStdString();
  }
  // One entry for each cell of the 3 x 3 grid, so the selected index can serve directly as the
  // picture position 0 to 8.
  EXPECT_EQ(dui::FindControlAs<dui::CComboUI>(Pm(), u"Combo_Pic_AlignHor")->GetCount(), 9);
}

TEST_F(WatermarkEditor, OpensAPictureRecordInTextModeWithThePresetFace) {
  // The font list is global and may already have been filled by an earlier test.
  if (g_fontsEnumerator.GetFontCount() == 0) g_fontsEnumerator.Enumerate();
  // Adds a face whose name starts with @, so the check that such names are left out of the combo
  // has something to find even on a machine without one.
  g_fontsEnumerator.AddFace(u"@Noto Sans CJK SC", u"", CWizFontsEnumerator::TRUETYPE_FONTTYPE);
  g_fontsEnumerator.SortFonts();
  // Each field is set away from what the editor should show on opening or to a value that is easy
  // to recognise, so a reset field and a kept one can be told apart. The picture path leads
  // nowhere, which must not prevent the window from opening.
  WatermarkSettings record;
  record.kind = kWatermarkPicture;
  record.picturePath = u"/nowhere/mark.jpg";
  record.text = u"机密";
  record.fontName = u"DejaVu Serif";
  record.fontSize = 77;
  record.textAngle = 45;
  record.transparency = 30;
  OpenOn(record);

  // Opening turns the kind in the edited record to text at once, not just the selected option.
  EXPECT_EQ(g_editWatermark.kind, kWatermarkText);
  EXPECT_TRUE(Selected(Pm(), u"Watermark_txt1"));
  EXPECT_FALSE(Selected(Pm(), u"Watermark_Pic1"));
  EXPECT_TRUE(Enabled(Pm(), QStringLiteral("Edit_WatermarkText")));
  EXPECT_FALSE(Enabled(Pm(), QStringLiteral("Watermark_SelectPic")));
  EXPECT_FALSE(Pm().FindControl(QStringLiteral("sliderPicTrans"))->IsMouseEnabled());
  EXPECT_EQ(dui::FindControlAs<dui::CLabelUI>(Pm(), u"TxtLabel1")->GetTextColor(), 0xFF202020u);
  EXPECT_EQ(dui::FindControlAs<dui::CLabelUI>(Pm(), u"PicLabel2")->GetTextColor(), 0xFFA0A0A0u);
  // Both modes share one transparency in the record, so both fields show it although only one of
  // them can be edited.
  EXPECT_EQ(Text(Pm(), QStringLiteral("Edit_Trans")), QStringLiteral("30"));
  EXPECT_EQ(Text(Pm(), QStringLiteral("Edit_PicTrans")), QStringLiteral("30"));
  EXPECT_EQ(g_editWatermark.transparency, 30);
  // An angle of 45 is the second entry of the format combo; the first is straight text.
  EXPECT_EQ(dui::FindControlAs<dui::CComboUI>(Pm(), u"Combo_Text_Format")->GetCurSel(), 1);
  EXPECT_EQ(Text(Pm(), QStringLiteral("Edit_WatermarkText")), QStringLiteral("机密"));

  auto* faces = dui::FindControlAs<dui::CComboUI>(Pm(), u"Combo_FontName");
  // The record's own face is replaced by the preset one, in the record as well as in the combo.
  EXPECT_EQ(faces->GetText(), QStringLiteral("黑体"));
  EXPECT_EQ(g_editWatermark.fontName, u"黑体");
  EXPECT_GT(faces->GetCount(), 1);
  for (int i = 0; i < faces->GetCount(); ++i) EXPECT_FALSE(faces->GetItemAt(i)->GetText().contains(u'@')) << i;

  // The argument is the number of characters, two for this text. The fitted size belongs to the
  // preview and is only displayed.
  const int fit = editor.Preview()->GetFitFontSize(2);
  EXPECT_GT(fit, 0);
  EXPECT_EQ(Text(Pm(), QStringLiteral("Edit_FontSize")), QString::number(fit));
  EXPECT_EQ(SliderValue(Pm(), QStringLiteral("sliderFontSize")), fit);
  EXPECT_EQ(g_editWatermark.fontSize, 77) << "opening shows the fitting size without storing it";
  EXPECT_EQ(editor.Preview()->GetWatermarkSettings().text, u"机密");
  startup_test::SaveScreenshot(Pm(), QStringLiteral("watermark_editor_text"), QStringLiteral("batch"));
}

TEST_F(WatermarkEditor, EnglishInterfaceTranslatesTheEditor) {
  const auto map = CTranslateXml::GetInstance()->ReadTranslateMap(
      (startup_test::ProgramFolder() + QStringLiteral("skin/Language/translate_eng.xml")).toStdU16String());
  // The translation map is shared by all windows and held as a bare pointer, so it is set before
  // the window is built from its skin and map has to stay alive while it is in use.
  dui::CPaintManagerUI::SetTranslateMap(map.get());
  OpenOn(g_batchWatermark);
  EXPECT_EQ(Text(Pm(), QStringLiteral("TxtLabel7")), QStringLiteral("Transparency"));
  EXPECT_EQ(Text(Pm(), QStringLiteral("Watermark_Pic2")), QStringLiteral("Picture watermark"));
  startup_test::SaveScreenshot(Pm(), QStringLiteral("watermark_editor_eng"), QStringLiteral("batch"));
  // Must be reached before map goes out of scope. Otherwise the next window would read a freed
  // map. The checks above do not abort the test, so they cannot skip this line.
  dui::CPaintManagerUI::SetTranslateMap(nullptr);
}

// One input into the editor in text or picture mode, from transparency 50 and font size 77 at
// preview scale 0.25.
struct EditCase {
  const char* what;
  BYTE mode;
  std::function<void(dui::CPaintManagerUI&)> input;
  int fontSize;
  int transparency;
  QString shownIn;
  QString shown;
};

TEST_F(WatermarkEditor, EditsAndSlidersKeepTheirRangesInEachMode) {
  OpenOn(g_batchWatermark);
  // These three build the input now and run it later, once the loop has reset the editor. They
  // copy their arguments, as the enclosing call is over by then.
  const auto type = [](const char* name, const char* text) {
    return [=](dui::CPaintManagerUI& pm) {
      BatchWindowTest::Type(pm, QString::fromLatin1(name), QString::fromLatin1(text));
    };
  };
  const auto slide = [](const char* name, int value) {
    return [=](dui::CPaintManagerUI& pm) { Slide(pm, QString::fromLatin1(name), value); };
  };
  const auto click = [](const char* name) {
    return [=](dui::CPaintManagerUI& pm) { Click(pm, QString::fromLatin1(name)); };
  };
  // Sizes are limited in preview pixels to 1 to 300 and then divided by the scale: 40 / 0.25 is
  // 160, 500 becomes 300 and gives 1200, 0 becomes 1 and gives 4. A typed transparency outside 0
  // to 100 is refused and the old 50 returns, while the slider stops at 100. In picture mode the
  // text controls must leave the record at 50.
  const EditCase cases[] = {
      {"size slider 40 at scale 0.25", kWatermarkText, slide("sliderFontSize", 40), 160, 50, "Edit_FontSize", "40"},
      {"size 500 typed", kWatermarkText, type("Edit_FontSize", "500"), 1200, 50, "Edit_FontSize", "300"},
      {"size 0 typed", kWatermarkText, type("Edit_FontSize", "0"), 4, 50, "Edit_FontSize", "1"},
      {"transparency 101 typed", kWatermarkText, type("Edit_Trans", "101"), 77, 50, "Edit_Trans", "50"},
      {"transparency -1 typed", kWatermarkText, type("Edit_Trans", "-1"), 77, 50, "Edit_Trans", "50"},
      {"transparency 35 typed", kWatermarkText, type("Edit_Trans", "35"), 77, 35, "Edit_Trans", "35"},
      {"transparency slider past 100", kWatermarkText, slide("sliderTrans", 120), 77, 100, "Edit_Trans", "100"},
      {"transparency up", kWatermarkText, click("Button_TransUP"), 77, 51, "Edit_Trans", "51"},
      {"transparency down", kWatermarkText, click("Button_TransDOWN"), 77, 49, "Edit_Trans", "49"},
      {"up in picture mode", kWatermarkPicture, click("Button_TransUP"), 77, 50, "Edit_Trans", "50"},
      {"down in picture mode", kWatermarkPicture, click("Button_TransDOWN"), 77, 50, "Edit_Trans", "50"},
      {"text slider in picture mode", kWatermarkPicture, slide("sliderTrans", 20), 77, 50, "Edit_Trans", "50"},
      {"picture slider", kWatermarkPicture, slide("sliderPicTrans", 20), 77, 20, "Edit_PicTrans", "20"},
      {"picture transparency -3 typed", kWatermarkPicture, type("Edit_PicTrans", "-3"), 77, 50, "Edit_PicTrans", "50"},
  };
  for (const EditCase& c : cases) {
    // All cases share one window, so each starts by undoing the one before. Setting the sliders
    // and fields sends no notification; the record gets its 50 from them when the mode and the
    // preview are updated below.
    for (const char16_t* slider : {u"sliderTrans", u"sliderPicTrans"}) {
      dui::FindControlAs<dui::CSliderUI>(Pm(), slider)->SetValue(50);
    }
    Pm().FindControl(QStringLiteral("Edit_Trans"))->SetText(QStringLiteral("50"));
    Pm().FindControl(QStringLiteral("Edit_PicTrans"))->SetText(QStringLiteral("50"));
    editor.SetWatermarkKind(c.mode);
    editor.Preview()->SetScale(0.25f);
    // Written straight into the record, since 77 is meant as a page size and must not pass through
    // the scale. A case that leaves the size alone has to find it unchanged.
    g_editWatermark.fontSize = 77;
    editor.UpdatePreview();

    c.input(Pm());
    EXPECT_EQ(g_editWatermark.fontSize, c.fontSize) << c.what;
    EXPECT_EQ(g_editWatermark.transparency, c.transparency) << c.what;
    EXPECT_EQ(g_editWatermark.kind, c.mode) << c.what;
    EXPECT_EQ(Text(Pm(), c.shownIn), c.shown) << c.what;
    EXPECT_EQ(SliderValue(Pm(), QStringLiteral("sliderTrans")), c.mode == kWatermarkText ? c.transparency : 50)
        << c.what << ": the text slider follows the record in text mode and springs back in picture mode";
    // The preview holds its own settings, so a handler that changes the record without passing it
    // on is caught here.
    EXPECT_EQ(editor.Preview()->GetWatermarkSettings().transparency, g_editWatermark.transparency) << c.what;
  }
}

TEST_F(WatermarkEditor, ColourAndPictureChoosersFillTheRecord) {
  picture = MakeFramedPicture(pages.path() / "mark.jpg").u16string();
  OpenOn(g_batchWatermark);

  Click(Pm(), QStringLiteral("Button_color"));
  EXPECT_EQ(g_editWatermark.textColor, 0x00FF8000);
  // The record keeps red in the low byte, the control wants alpha, red, green, blue. 0x00FF8000 is
  // therefore red 0, green 0x80, blue 0xFF and shows as 0xFF0080FF.
  EXPECT_EQ(Pm().FindControl(QStringLiteral("Button_color"))->GetBkColor(), 0xFF0080FFu);
  // Dropping the colour combo down is the second way to the same chooser, which brings the count
  // to two.
  Pm().SendNotify(Pm().FindControl(QStringLiteral("Combo_TextColor")), QLatin1String(dui::DUI_MSGTYPE_DROPDOWN));
  EXPECT_EQ(coloursAsked, 2);

  Click(Pm(), QStringLiteral("Watermark_SelectPic"));
  EXPECT_EQ(g_editWatermark.picturePath, picture);
  EXPECT_EQ(g_editWatermark.kind, kWatermarkText) << "choosing a picture does not switch the mode";
  const ImageControlEx2* preview = editor.Preview();
  // The first placement follows from the scaled page in the preview, not from the picture's own
  // size in pixels.
  EXPECT_EQ(preview->m_placement.width, preview->GetScaledImage().cols / 2) << "a wide picture takes half the width";
  // The click goes to the caption beside the option, which has to select the option as well as
  // switch the record and the enabled controls.
  Click(Pm(), QStringLiteral("Watermark_Pic2"));
  EXPECT_EQ(g_editWatermark.kind, kWatermarkPicture);
  EXPECT_TRUE(Selected(Pm(), u"Watermark_Pic1"));
  EXPECT_FALSE(Enabled(Pm(), QStringLiteral("Edit_WatermarkText")));
  EXPECT_TRUE(Pm().FindControl(QStringLiteral("sliderPicTrans"))->IsMouseEnabled());
  // The last of the nine entries, the bottom right cell. It has to reach both the record and the
  // preview.
  dui::FindControlAs<dui::CComboUI>(Pm(), u"Combo_Pic_AlignHor")->SelectItem(8);
  EXPECT_EQ(g_editWatermark.picturePosition, 8);
  EXPECT_EQ(preview->GetWatermarkSettings().picturePosition, 8);
  startup_test::SaveScreenshot(Pm(), QStringLiteral("watermark_editor_picture"), QStringLiteral("batch"));

  Click(Pm(), QStringLiteral("Watermark_txt2"));
  EXPECT_EQ(g_editWatermark.kind, kWatermarkText);
  EXPECT_EQ(g_editWatermark.picturePath, picture) << "the record keeps its picture in text mode";
  Click(Pm(), QStringLiteral("WatermarkOKButton"));
  // The window closes through its message loop, so the test waits for the close code instead of
  // reading it straight after the click.
  ASSERT_TRUE(startup_test::WaitUntil([&] { return editor.closed != -1; }, 5000));
  EXPECT_EQ(editor.closed, 1);
}

}  // namespace
}  // namespace batch_test
