// The options window's reactions: favourite rows, the other-languages option, the output type,
// the letter search and the typed PDF quality.
#include <dui/basic_controls.h>
#include <dui/edit.h>
#include <dui/find_control.h>
#include <dui/list.h>

#include "foundation/text_lookup.h"
#include "ocr/ocr_prompt_window.h"

namespace {

// Turns clicks, typing and focus changes into window state. The two language handlers first reset
// the tree through EnableTree, then set the favourite number and the selection, and finish with
// ShowSelection, which updates OK and the hint. The search handlers share m_bSearchPlaceholder, so
// the placeholder is not taken for typed text.
constexpr DWORD kSearchTypingColor = 0xFF808080;
constexpr DWORD kSearchPlaceholderColor = 0xFFCACACA;

void select_option(dui::CPaintManagerUI& pm, const QString& name) {
  if (auto* option = dynamic_cast<dui::COptionUI*>(pm.FindControl(name))) option->Selected(true, false);
}

}  // namespace

// Locking the tree also clears its ticks, so the selection comes from the row's label alone. If
// the label is missing the selection is empty and ShowSelection disables OK.
void COcrPromptWindowBefore::OnFavouriteClicked(int k) {
  EnableTree(false);
  select_option(m_pm, QStringLiteral("Lang%1").arg(k));
  select_option(m_pm, QStringLiteral("Lang%1_").arg(k));
  m_nSelectedFavourite = k;
  const dui::CControlUI* label = m_pm.FindControl(QStringLiteral("Lang%1_").arg(k));
  m_strSelection = label ? label->GetText().toStdU16String() : std::u16string();
  ShowSelection();
}

void COcrPromptWindowBefore::OnOtherClicked() {
  EnableTree(true);
  select_option(m_pm, QStringLiteral("LangOther"));
  select_option(m_pm, QStringLiteral("LangOther_"));
  if (dui::CControlUI* search = m_pm.FindControl(QStringLiteral("edtSearch"))) search->SetEnabled(true);
  // Favourites use 1 to 5; 6 tells OnOk and SaveFavourites to take the ticked languages.
  // EnableTree has just cleared the ticks, so OK stays disabled until a language with data is
  // ticked.
  m_nSelectedFavourite = 6;
  CollectTickedLanguages();
  ShowSelection();
}

void COcrPromptWindowBefore::OnExportTypeSelected() {
  const QString item = SelectedComboItemName(u"Combo_OCR");
  if (item == u"pdf" || item == u"pdfa") {
    SetVisible(u"Combo_Papertype", false);
    SetVisible(u"Label_Papertype", false);
    SetVisible(u"Label_PDFQuality", true);
    SetVisible(u"Combo_PDFQuality", true);
    // The typed-quality row returns only if the combo still stands on its item 3.
    SetVisible(u"horPDFQuality", ComboSelection(u"Combo_PDFQuality") == 3);
  } else if (item == u"txt") {
    for (const char16_t* name : {u"Label_Papertype", u"Combo_Papertype", u"Label_PDFQuality", u"Combo_PDFQuality"})
      SetVisible(name, false);
  } else {
    SetVisible(u"Label_PDFQuality", false);
    SetVisible(u"Combo_PDFQuality", false);
    SetVisible(u"Combo_Papertype", true);
    SetVisible(u"Label_Papertype", true);
    SetVisible(u"horPDFQuality", false);
  }
  SetVisible(u"varExprotProcessModule", item != u"txt");
}

void COcrPromptWindowBefore::OnSearchFocus(bool focused) {
  auto* search = dui::FindControlAs<dui::CEditUI>(m_pm, u"edtSearch");
  if (!search) return;
  if (focused && m_bSearchPlaceholder) {
    m_bSearchPlaceholder = false;
    search->SetTextColor(kSearchTypingColor);
    search->SetText(QString());
    // One letter is all the search takes.
    search->SetMaxChar(1);
  } else if (!focused && search->GetText().isEmpty()) {
    // The one-letter limit is lifted before the placeholder goes in, whose source text alone has
    // four characters.
    search->SetMaxChar(8);
    search->SetText(TranslateText(QStringLiteral("索引搜索")));
    search->SetTextColor(kSearchPlaceholderColor);
    m_bSearchPlaceholder = true;
  }
}

void COcrPromptWindowBefore::OnSearchTextChanged() {
  auto* search = dui::FindControlAs<dui::CEditUI>(m_pm, u"edtSearch");
  if (!search || m_bSearchPlaceholder) return;
  const QString text = search->GetText();
  if (text.isEmpty()) return;
  const QChar letter = text.front();
  // isLetter also accepts letters such as "é", so the A to Z range is tested as well. A typed "c"
  // becomes "C" and scrolls to node 2.
  if (text.size() == 1 && letter.isLetter() && letter.toUpper() >= u'A' && letter.toUpper() <= u'Z') {
    if (letter.isLower()) search->SetText(text.toUpper());
    ScrollToLetter(letter.toUpper().unicode() - u'A');
  } else {
    search->SetText(QString());
  }
}

void COcrPromptWindowBefore::OnQualityEditLeft() {
  dui::CControlUI* edit = m_pm.FindControl(QStringLiteral("Edt_PDFQuality"));
  if (!edit) return;
  bool number = false;
  const int quality = edit->GetText().toInt(&number);
  // Empty text and words fail the conversion, 0 and 101 fail the range; 1 and 100 are kept.
  if (!number || quality < 1 || quality > 100) edit->SetText(QStringLiteral("70"));
}
