// The OCR options window: skin, window init (favourites, quality, allowed types), OK and the
// recognition start while the window is destroyed.
#include "ocr/ocr_prompt_window.h"

#include <dui/basic_controls.h>
#include <dui/edit.h>
#include <dui/find_control.h>
#include <dui/list.h>

#include <QStringList>

#include <algorithm>

#include "foundation/conctrl_ini.h"
#include "foundation/program_globals.h"
#include "foundation/text_lookup.h"
#include "foundation/translate_xml.h"
#include "ocr/ocr_languages.h"

// Runs the options window from its first fill to the moment recognition starts. The window-init
// notification loads the favourites, builds the tree and sets up the quality and type controls;
// later notifications change m_strSelection, and ShowSelection then decides whether OK is enabled.
// OnOk writes the choices into the shared MainTaskTemplate and the paper members, saves the
// favourites and closes. The start itself waits for the destroy message, which calls the host only
// if OnOk has cleared m_bCancelled. OcrPromptPdfQuality outlives the window and carries the
// quality to the next opening.
int OcrPromptPdfQuality = 70;

namespace {

// An item's index in Combo_Papertype is its index in the table below, so the two orders must stay
// the same.
struct PaperSize {
  int width;
  int height;
};
// Combo_Papertype's items in twips: A2, A4, A5, B3, B4, B5.
constexpr PaperSize kPaperSizes[] = {{16838, 23811}, {11909, 16834}, {8391, 11909},
                                     {20018, 28354}, {14177, 20018}, {10009, 14177}};

// Ties an export type to the name of its item in Combo_OCR. InitExportTypes looks up names by type
// and OnOk looks up the type by name, so each name must match the skin's item exactly.
struct TypeItem {
  OCR_Export_Type type;
  const char16_t* item;
};
constexpr TypeItem kTypeItems[] = {
    {ocr_type_PDF, u"pdf"},   {ocr_type_XLS, u"xls"}, {ocr_type_XLSX, u"xlsx"}, {ocr_type_DOC, u"doc"},
    {ocr_type_DOCX, u"docx"}, {ocr_type_TXT, u"txt"}, {ocr_type_PDFA, u"pdfa"},
};

// Gives an empty string for a code that is not in g_vecLanguageCodes, and callers then neither
// read nor write the settings. A listed code "zho" gives "OcrLanguageSettings_zho".
std::u16string settings_section(const std::u16string& code) {
  const bool known = std::find(g_vecLanguageCodes.begin(), g_vecLanguageCodes.end(), code) != g_vecLanguageCodes.end();
  return known ? u"OcrLanguageSettings_" + code : std::u16string();
}

// Whether a selection holds a language whose recognition data is installed.
bool selection_has_data(const std::u16string& selection, int column) {
  for (const std::u16string& part : SplitLanguageSelection(selection)) {
    for (const OcrLanguageRow& row : OcrLanguagesCurrent) {
      // The selection is written in the names of the display column, while availability goes by
      // the engine name in column 0. One language with data is enough for the whole selection.
      if (!part.empty() && row.text[column] == part && IsOcrLanguageAvailable(row.text[0])) return true;
    }
  }
  return false;
}

// The Debian packages that add the data the selection's languages lack, each once.
QStringList selection_missing_packages(const std::u16string& selection, int column) {
  QStringList packages;
  for (const std::u16string& part : SplitLanguageSelection(selection)) {
    for (const OcrLanguageRow& row : OcrLanguagesCurrent) {
      if (part.empty() || row.text[column] != part) continue;
      for (const std::string& package : OcrMissingPackages(row.text[0])) {
        // Languages can share a package, so a name already listed is passed over; the list keeps
        // the order in which the selection first needs them.
        if (!packages.contains(QString::fromStdString(package))) packages << QString::fromStdString(package);
      }
    }
  }
  return packages;
}

}  // namespace

COcrPromptWindowBefore::COcrPromptWindowBefore(QString skinFile, OcrPromptHost host, int bQuick)
    : CPlainDialog(QStringLiteral("skin/"), std::move(skinFile)), m_host(std::move(host)), m_bQuick(bQuick) {
  // OnOk appends to this shared list, so languages left from an earlier opening would otherwise be
  // recognised again.
  MainTaskTemplate.vecLanguage.clear();
}

void COcrPromptWindowBefore::SetExportTypes(std::vector<OCR_Export_Type> types) { m_exportTypes = std::move(types); }

QString COcrPromptWindowBefore::GetWindowClassName() const { return QStringLiteral("OcrPromptWindowBefore"); }

LRESULT COcrPromptWindowBefore::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  const LRESULT built = CPlainDialog::OnCreate(uMsg, wParam, lParam, bHandled);
  // The assertion stops debug builds only; in a release build the non-zero result simply goes back
  // to the caller.
  Q_ASSERT_X(built == 0, "OcrPromptWindowBefore", "the skin cannot be built");
  return built;
}

// Starts recognition on the destroy message and leaves bHandled false, so the message still gets
// its usual handling. m_bCancelled begins as 1, so a window destroyed without OK starts nothing.
LRESULT COcrPromptWindowBefore::HandleDialogMessage(UINT uMsg, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  if (uMsg == dui::WM_DESTROY && !m_bCancelled) {
    // OnOk has put the checked quality into the template by now. A cancelled window does not get
    // here and keeps the remembered value.
    OcrPromptPdfQuality = MainTaskTemplate.nPdfQuality;
    if (m_host.start_ocr) m_host.start_ocr(m_nPaperWidth, m_nPaperHeight, m_bQuick, m_nSort);
  }
  return 0;
}

// A control the skin lacks is passed over, so callers need no check of their own.
void COcrPromptWindowBefore::SetVisible(const char16_t* name, bool visible) {
  if (dui::CControlUI* control = m_pm.FindControl(QString::fromUtf16(name))) control->SetVisible(visible);
}

// Gives -1 both for a missing combo and for one with nothing selected; callers treat the two
// alike.
int COcrPromptWindowBefore::ComboSelection(const char16_t* name) const {
  const auto* combo = dynamic_cast<dui::CComboUI*>(m_pm.FindControl(QString::fromUtf16(name)));
  return combo ? combo->GetCurSel() : -1;
}

QString COcrPromptWindowBefore::SelectedComboItemName(const char16_t* name) const {
  const auto* combo = dynamic_cast<dui::CComboUI*>(m_pm.FindControl(QString::fromUtf16(name)));
  if (!combo || combo->GetCurSel() < 0) return {};
  return combo->GetItemAt(combo->GetCurSel())->GetName();
}

// The order matters: the display column needs the language code, and ShowSelection needs both the
// selection from LoadFavourites and the table that BuildLanguageTree fills. InitPdfQuality comes
// before InitExportTypes because the latter ends by reading the quality combo to show or hide the
// typed-quality row.
void COcrPromptWindowBefore::OnWindowInit() {
  m_strLanguageCode = g_strLanguageCode;
  m_nDisplayColumn = OcrLanguageDisplayColumn(m_strLanguageCode);
  LoadFavourites();
  BuildLanguageTree();
  ShowSelection();
  InitPdfQuality();
  m_nLetterToScroll = m_nLetterScrolled = 0;
  // The window opens on favourite 1, so the tree stays locked until the other-languages option is
  // clicked.
  EnableTree(false);
  InitExportTypes();
  if (auto* search = dui::FindControlAs<dui::CEditUI>(m_pm, u"edtSearch")) {
    search->SetText(TranslateText(QStringLiteral("索引搜索")));
    search->SetTextColor(0xFFCACACA);
    m_bSearchPlaceholder = true;
  }
  if (m_bQuick) SetVisible(u"SortCheckBox", false);
  SetVisible(u"varExprotProcessModule", m_exportTypes.empty() || m_exportTypes.front() != ocr_type_TXT);
}

// Hands the favourites two lookups, the user's ini section and the skin's constant items, then
// shows one row for each item that comes back. The first row's label becomes the starting
// selection, which matches the initial m_nSelectedFavourite of 1.
void COcrPromptWindowBefore::LoadFavourites() {
  const std::u16string section = settings_section(m_strLanguageCode);
  const std::u16string const_items =
      (dui::CPaintManagerUI::GetInstancePath() + QStringLiteral("skin/Ocr_Const_Item.xml")).toStdU16String();
  m_favourites.Load(
      m_strLanguageCode,
      [&](const std::u16string& key) {
        // Without a section the ini is not read and each key counts as having no stored value.
        return section.empty() ? std::u16string() : g_conctrlIni.GetString(section, key, u"");
      },
      [&](const std::u16string& key) {
        std::u16string value;
        CTranslateXml::GetInstance()->ReadKeyValue(const_items, key, m_strLanguageCode + u"Text", value);
        return value;
      });
  const std::vector<std::u16string>& items = m_favourites.Items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Row names count from 1: item 0 fills "HorLang1" and its label "Lang1_". The single added
    // character can only count up to 9.
    const std::u16string row = u"HorLang" + std::u16string(1, static_cast<char16_t>(u'1' + i));
    SetVisible(row.c_str(), true);
    const QString label = QStringLiteral("Lang%1_").arg(i + 1);
    if (dui::CControlUI* text = m_pm.FindControl(label)) {
      text->SetText(QString::fromStdU16String(items[i]));
      text->SetToolTip(QString::fromStdU16String(items[i]));
    }
  }
  dui::CControlUI* first = m_pm.FindControl(QStringLiteral("Lang1_"));
  m_strSelection = first && !items.empty() ? first->GetText().toStdU16String() : std::u16string();
}

void COcrPromptWindowBefore::ShowSelection() {
  if (dui::CControlUI* shown = m_pm.FindControl(QStringLiteral("LanguageShow"))) {
    shown->SetText(QString::fromStdU16String(m_strSelection));
    shown->SetToolTip(QString::fromStdU16String(m_strSelection));
  }
  // Without recognition data for any of its languages a selection cannot be recognised.
  const bool recognisable = !m_strSelection.empty() && selection_has_data(m_strSelection, m_nDisplayColumn);
  if (dui::CControlUI* ok = m_pm.FindControl(QStringLiteral("OcrPromptCheckButton"))) ok->SetEnabled(recognisable);
  // What to install is said in the window: a disabled row shows no tooltip.
  if (dui::CControlUI* hint = m_pm.FindControl(QStringLiteral("MissingDataHint"))) {
    const QStringList packages = selection_missing_packages(m_strSelection, m_nDisplayColumn);
    hint->SetText(packages.isEmpty() ? QString()
                                     : TranslateText(QStringLiteral("没有所选语言的识别数据。请安装 Debian 软件包：")) +
                                           packages.join(QStringLiteral(", ")));
    hint->SetToolTip(hint->GetText());
    hint->SetVisible(!packages.isEmpty());
  }
}

// Maps the remembered number to a combo item: 50, 70 and 100 have items of their own, and another
// value within 0 to 100 goes to item 3 with the number in the edit field. So 85 selects item 3 and
// shows "85", while 120 falls back to item 1 and 70.
void COcrPromptWindowBefore::InitPdfQuality() {
  MainTaskTemplate.nPdfQuality = OcrPromptPdfQuality;
  auto* combo = dui::FindControlAs<dui::CComboUI>(m_pm, u"Combo_PDFQuality");
  if (!combo) return;
  int quality = OcrPromptPdfQuality;
  int item = 3;
  if (quality == 50) {
    item = 0;
  } else if (quality == 70) {
    item = 1;
  } else if (quality == 100) {
    item = 2;
  } else if (quality > 100 || quality < 0) {
    item = 1;
    quality = 70;
    // The template received the out-of-range number at the top, so it has to be corrected along
    // with the local value.
    MainTaskTemplate.nPdfQuality = quality;
  }
  combo->SelectItem(item, false, false);
  if (item == 3) {
    if (dui::CControlUI* edit = m_pm.FindControl(QStringLiteral("Edt_PDFQuality")))
      edit->SetText(QString::number(quality));
  }
}

void COcrPromptWindowBefore::InitExportTypes() {
  // A lone PDF or TXT leaves no type to choose, so the type and paper rows go and the type is
  // stored at once. OnOk reads the type from Combo_OCR only while that combo is visible.
  if (m_exportTypes.size() == 1 && (m_exportTypes[0] == ocr_type_PDF || m_exportTypes[0] == ocr_type_TXT)) {
    for (const char16_t* name : {u"Label_Papertype", u"Combo_Papertype", u"varExprotFileType"}) SetVisible(name, false);
    if (m_exportTypes[0] == ocr_type_TXT) {
      for (const char16_t* name : {u"varExprotProcessModule", u"Label_PDFQuality", u"Combo_PDFQuality"})
        SetVisible(name, false);
    }
    MainTaskTemplate.nExportType = m_exportTypes[0];
  }
  auto* combo = dui::FindControlAs<dui::CComboUI>(m_pm, u"Combo_OCR");
  if (!combo) return;
  int first = -1;
  for (OCR_Export_Type type : m_exportTypes) {
    for (const TypeItem& entry : kTypeItems) {
      if (entry.type != type) continue;
      for (int i = 0; i < combo->GetCount(); ++i) {
        dui::CControlUI* item = combo->GetItemAt(i);
        if (item->GetName() != QString::fromUtf16(entry.item)) continue;
        item->SetVisible(true);
        // The outer loop follows the caller's list, so the caller's first type with a matching
        // item is preselected, wherever it stands in the combo. For DOCX then PDF that is "docx",
        // even if "pdf" comes earlier in the combo.
        if (first < 0) first = i;
      }
    }
  }
  if (first >= 0) combo->SelectItem(first, false, false);
  // The rows follow the first type as a selection by the user would.
  OnExportTypeSelected();
}

// Routes notifications by type and then by the sender's name. Window init is handled before the
// sender check because it does not need a sender.
void COcrPromptWindowBefore::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) {
    OnWindowInit();
    return;
  }
  if (!msg.pSender) return;
  const QString name = msg.pSender->GetName();
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK)) {
    for (int k = 1; k <= 5; ++k) {
      if (name == QStringLiteral("Lang%1").arg(k) || name == QStringLiteral("Lang%1_").arg(k))
        return OnFavouriteClicked(k);
    }
    if (name == u"LangOther" || name == u"LangOther_") return OnOtherClicked();
    if (name == u"OcrPromptCheckButton") return OnOk();
    if (name == u"closebtn") {
      // Set again here so that the destroy message following Close does not start recognition.
      m_bCancelled = 1;
      if (m_host.clear_panel_origin) m_host.clear_panel_origin();
      Close(2);
      return;
    }
    if (name == u"SortCheckBox") {
      // The click arrives before the box changes its state.
      const auto* box = dynamic_cast<dui::CCheckBoxUI*>(msg.pSender);
      // A box that is checked now is about to be cleared, which gives 0; an unchecked one gives 1.
      m_nSort = box && box->GetCheck() ? 0 : 1;
    }
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_SELECTCHANGED) && name.isEmpty()) {
    // This branch takes only senders without a name, so the named options of the favourite rows do
    // not replace the selection with the ticked languages.
    CollectTickedLanguages();
    ShowSelection();
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_ITEMSELECT)) {
    if (name == u"Combo_OCR") {
      OnExportTypeSelected();
    } else if (name == u"Combo_ProcessType") {
      MainTaskTemplate.bAutoResolution = ComboSelection(u"Combo_ProcessType") != 0 ? 1 : 0;
    } else if (name == u"Combo_PDFQuality") {
      // Item 3 is the typed quality, the only choice that needs the edit row.
      SetVisible(u"horPDFQuality", ComboSelection(u"Combo_PDFQuality") == 3);
    }
  } else if (name == u"edtSearch" && msg.sType == QLatin1String(dui::DUI_MSGTYPE_SETFOCUS)) {
    OnSearchFocus(true);
  } else if (name == u"edtSearch" && msg.sType == QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS)) {
    OnSearchFocus(false);
  } else if (name == u"edtSearch" && msg.sType == QLatin1String(dui::DUI_MSGTYPE_TEXTCHANGED)) {
    OnSearchTextChanged();
  } else if (name == u"Edt_PDFQuality" && msg.sType == QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS)) {
    OnQualityEditLeft();
  }
}

// Fills everything the start reads before closing, since the start runs while the window is being
// destroyed.
void COcrPromptWindowBefore::OnOk() {
  if (m_nSelectedFavourite == 6) {
    const std::vector<std::u16string> ticked = TickedLanguages();
    // With nothing ticked the window stays open and nothing has been written yet.
    if (ticked.empty()) return;
    MainTaskTemplate.vecLanguage.insert(MainTaskTemplate.vecLanguage.end(), ticked.begin(), ticked.end());
    // Brings m_strSelection in line with the ticks, because SaveFavourites stores that string as
    // the new first favourite.
    CollectTickedLanguages();
  } else {
    for (const std::u16string& part : SplitLanguageSelection(m_strSelection))
      MainTaskTemplate.vecLanguage.push_back(part);
  }
  SaveFavourites();
  MainTaskTemplate.bAutoResolution = ComboSelection(u"Combo_ProcessType") > 0 ? 1 : 0;
  int quality = 70;
  switch (ComboSelection(u"Combo_PDFQuality")) {
    case 0: quality = 50; break;
    case 1: quality = 70; break;
    case 2: quality = 100; break;
    case 3: {
      const dui::CControlUI* edit = m_pm.FindControl(QStringLiteral("Edt_PDFQuality"));
      // toInt gives 0 for text that is not a number, so "abc" fails the range test below and
      // becomes 70, as do 0 and 101.
      quality = edit ? edit->GetText().toInt() : 70;
      if (quality > 100 || quality < 1) quality = 70;
      break;
    }
    default: break;
  }
  MainTaskTemplate.nPdfQuality = quality;
  const int paper = ComboSelection(u"Combo_Papertype");
  // A missing combo or no selection gives -1, which must not index the table; the paper size is
  // then passed on as 0 by 0.
  const bool known_paper = paper >= 0 && paper < static_cast<int>(std::size(kPaperSizes));
  m_nPaperWidth = known_paper ? kPaperSizes[paper].width : 0;
  m_nPaperHeight = known_paper ? kPaperSizes[paper].height : 0;
  const dui::CControlUI* types = m_pm.FindControl(QStringLiteral("Combo_OCR"));
  if (types && types->IsVisible()) {
    const QString item = SelectedComboItemName(u"Combo_OCR");
    for (const TypeItem& entry : kTypeItems) {
      if (item == QString::fromUtf16(entry.item)) MainTaskTemplate.nExportType = entry.type;
    }
  }
  // Must come before Close, as the destroy message reads it to tell OK from cancel.
  m_bCancelled = 0;
  if (m_host.clear_panel_origin) m_host.clear_panel_origin();
  Close(1);
}

void COcrPromptWindowBefore::SaveFavourites() {
  if (m_nSelectedFavourite == 6) {
    m_favourites.PutFirst(m_strSelection);
  } else {
    // Favourite rows count from 1 and the stored list from 0, so row 3 moves item 2 to the front.
    // Value 6, the ticked languages, has no place in the list and is handled above.
    m_favourites.MoveToFront(static_cast<std::size_t>(m_nSelectedFavourite - 1));
  }
  const std::u16string section = settings_section(m_strLanguageCode);
  if (section.empty()) return;
  for (const auto& [key, value] : m_favourites.StoredLines(m_strLanguageCode))
    g_conctrlIni.SetString(section, key, value);
}
