// The watermark editor.
#include "batch/watermark_set_window.h"

#include <algorithm>
#include <array>

#include <QFileDialog>

#include <dui/basic_controls.h>
#include <dui/edit.h>
#include <dui/find_control.h>
#include <dui/list.h>

#include "batch/watermark_burn_in.h"
#include "foundation/fonts_enumerator.h"
#include "foundation/text_lookup.h"

namespace {

// Both are 0xAARRGGBB with full alpha. Labels take the number itself, while combos get it as text
// through SetComboTextColour.
constexpr DWORD kActiveText = 0xFF202020;
constexpr DWORD kInactiveText = 0xFFA0A0A0;
constexpr int kTextAngle = 45;
// No family of this system carries the presets' face name, so the list offers it first.
constexpr char16_t kPresetFace[] = u"黑体";

// SetWatermarkKind enables one of these two groups and disables the other. Each group has a slider
// and an edit of its own for the single transparency field of the record.
constexpr std::array kPictureGroup = {u"Watermark_SelectPic", u"Combo_Pic_AlignHor", u"sliderPicTrans",
                                      u"Edit_PicTrans"};
constexpr std::array kTextGroup = {
    u"Edit_WatermarkText", u"Combo_FontName",    u"sliderFontSize",      u"Edit_FontSize",       u"Combo_TextColor",
    u"Button_color",       u"Combo_Text_Format", u"Combo_Text_AlignHor", u"Combo_Text_AlignVer", u"sliderTrans",
    u"Edit_Trans",         u"Button_TransUP",    u"Button_TransDOWN"};
// The lists and sliders that stop taking the mouse with their group.
constexpr std::array kTextGroupMouse = {u"Combo_FontName",      u"Combo_TextColor",     u"Combo_Text_Format",
                                        u"Combo_Text_AlignHor", u"Combo_Text_AlignVer", u"sliderFontSize",
                                        u"sliderTrans"};
constexpr std::array kPictureLabels = {u"PicLabel2", u"TxtLabe28"};
constexpr std::array kTextLabels = {u"TxtLabel1", u"TxtLabel2", u"TxtLabel3", u"TxtLabel4",
                                    u"TxtLabel5", u"TxtLabel6", u"TxtLabel7", u"TxtLabel8"};

QString Name(const char16_t* name) { return QString::fromUtf16(name); }

// The list's selected row and the closed combo take their colour from different places, so both
// are set. The padding to 8 hex digits keeps the alpha in front: 0xFF202020 becomes "#ff202020".
void SetComboTextColour(dui::CComboUI* combo, DWORD colour) {
  combo->GetListInfo()->dwSelectedTextColor = colour;
  combo->SetAttribute(QStringLiteral("textcolor"), QStringLiteral("#%1").arg(colour, 8, 16, QLatin1Char('0')));
  combo->Invalidate();
}

}  // namespace

// WithOwnChoosers runs before the base class is constructed. It is static for that reason and may
// only store the pointer in its lambdas; calling a member through it at this point would be
// undefined.
CWatermarkSetWindow::CWatermarkSetWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks)
    : CBatchDialog(std::move(skinFile), owner, WithOwnChoosers(std::move(hooks), this), Completion::kWorkerMessage),
      m_navigator(m_pm, QStringLiteral("WatermarkSet_")) {}

// Only empty choosers are filled, so one given by the opener stays in place. The lambdas hold a
// raw pointer to the window, so the returned hooks must not be called after it is gone.
BatchToolHooks CWatermarkSetWindow::WithOwnChoosers(BatchToolHooks hooks, CWatermarkSetWindow* self) {
  // The colour dialog starts at black.
  if (!hooks.chooseColour)
    hooks.chooseColour = [self](DWORD& colour) { return self->ChooseColourFromDialog(0, colour); };
  if (!hooks.choosePicture) {
    hooks.choosePicture = [self](std::u16string& path) {
      // The main window's keyboard hook is off while the file dialog is up. It is turned on again
      // before the result is looked at, so cancelling restores it too. On cancel the path stays
      // untouched.
      self->SetMainKeyboardHook(false);
      const QString chosen =
          QFileDialog::getOpenFileName(self->GetWidget(), TranslateText(QStringLiteral("选择图片文件")), QString(),
                                       TranslateText(QStringLiteral("jpg文件(*.jpg)")));
      self->SetMainKeyboardHook(true);
      if (chosen.isEmpty()) return false;
      path = chosen.toStdU16String();
      return true;
    };
  }
  return hooks;
}

QString CWatermarkSetWindow::GetWindowClassName() const { return QStringLiteral("UIWatermarkSetDialog"); }

// Must run before the window is created, because OnWindowInit fills the controls from this global
// record. The editor keeps no copy of its own: edits change the global at once, and the opener
// reads it after closing.
void CWatermarkSetWindow::SetSettings(const WatermarkSettings& settings) { g_editWatermark = settings; }

// The order matters. The record's transparency goes into both sliders first, since
// SetWatermarkKind reads it back from the slider of the chosen kind: with 90 in the record, both
// sliders get 90 and the record keeps 90. Run the other way round, the record would take whatever
// value the skin gave the slider. The editor opens in text kind whatever kind the record had.
void CWatermarkSetWindow::OnWindowInit() {
  std::vector<std::u16string> files;
  if (!m_sImagePath.empty()) files.push_back(m_sImagePath);
  // The navigator gets one page, or none when no path was set; the callback shows that same path.
  m_navigator.Init(
      std::move(files), PreviewOwner{PreviewOwnerKind::kWatermarkSet, this},
      [this] { m_navigator.ShowFile(m_sImagePath, ImageControlEx2::kModeEditorWatermark); }, false);
  const int transparency = g_editWatermark.transparency;
  for (const char16_t* edit : {u"Edit_Trans", u"Edit_PicTrans"}) {
    if (dui::CControlUI* control = m_pm.FindControl(Name(edit))) control->SetText(QString::number(transparency));
  }
  for (const char16_t* slider : {u"sliderTrans", u"sliderPicTrans"}) {
    if (auto* control = dui::FindControlAs<dui::CSliderUI>(m_pm, slider)) control->SetValue(transparency);
  }
  SetWatermarkKind(kWatermarkText);
  FillFontList();
  // Two choices stand for the angle: zero selects item 0, any other angle item 1. OnItemSelect
  // maps them back to 0 and kTextAngle.
  if (auto* format = dui::FindControlAs<dui::CComboUI>(m_pm, u"Combo_Text_Format")) {
    format->SelectItem(g_editWatermark.textAngle != 0 ? 1 : 0, false, false);
  }
  auto* size_slider = dui::FindControlAs<dui::CSliderUI>(m_pm, u"sliderFontSize");
  if (size_slider != nullptr) size_slider->SetMinValue(1);
  if (dui::CControlUI* text = m_pm.FindControl(QStringLiteral("Edit_WatermarkText"))) {
    text->SetText(QString::fromStdU16String(g_editWatermark.text));
  }
  // The fitting size depends on the page and on the text's length in UTF-16 units. A result of 0
  // leaves slider and edit as they are. The record's fontSize is not assigned in this block, only
  // the two controls are.
  if (const ImageControlEx2* preview = Preview(); preview != nullptr && !m_sImagePath.empty()) {
    const int fit = preview->GetFitFontSize(static_cast<unsigned>(g_editWatermark.text.size()));
    if (fit != 0) {
      if (size_slider != nullptr) size_slider->SetValue(fit);
      if (dui::CControlUI* edit = m_pm.FindControl(QStringLiteral("Edit_FontSize"))) {
        edit->SetText(QString::number(fit));
      }
    }
  }
  UpdatePreview();
}

// Builds the names first and the items afterwards, so that duplicates can be dropped by a plain
// search. The preset face is already in the vector, so an enumerated face of the same name is
// skipped as well. Names with '@' are left out: Windows uses that prefix for the vertical-writing
// variants of a font.
void CWatermarkSetWindow::FillFontList() {
  auto* list = dui::FindControlAs<dui::CComboUI>(m_pm, u"Combo_FontName");
  if (list == nullptr) return;
  std::vector<QString> names{QString::fromUtf16(kPresetFace)};
  for (int index = 0; index < g_fontsEnumerator.GetFontCount(); ++index) {
    const QString name = QString::fromStdU16String(g_fontsEnumerator.GetFont(index).faceName);
    if (name.contains(u'@') || std::find(names.begin(), names.end(), name) != names.end()) continue;
    names.push_back(name);
  }
  for (const QString& name : names) {
    auto* item = new dui::CListLabelElementUI();
    item->SetText(name);
    list->Add(item);
  }
  // The preset face is looked up by its text and not assumed at index 0, so entries already in the
  // combo ahead of the added ones do not shift the selection.
  for (int index = 0; index < list->GetCount(); ++index) {
    if (list->GetItemAt(index)->GetText() != QString::fromUtf16(kPresetFace)) continue;
    list->SelectItem(index, false);
    break;
  }
}

// Hands the whole record to the preview each time, so a handler only has to change g_editWatermark
// and then call this. Without a preview it does nothing.
void CWatermarkSetWindow::UpdatePreview() {
  ImageControlEx2* preview = Preview();
  if (preview == nullptr) return;
  preview->SetWatermarkSettings(g_editWatermark);
  preview->SetMode(ImageControlEx2::kModeEditorWatermark);
  m_navigator.UpdateLayout();
}

// Changes the record and the controls but does not redraw the page; callers follow it with
// UpdatePreview. Any kind other than kWatermarkPicture is shown as text, though it is stored as
// given.
void CWatermarkSetWindow::SetWatermarkKind(BYTE kind) {
  const bool picture = kind == kWatermarkPicture;
  g_editWatermark.kind = kind;
  if (auto* option = dui::FindControlAs<dui::COptionUI>(m_pm, u"Watermark_txt1")) option->Selected(!picture, false);
  if (auto* option = dui::FindControlAs<dui::COptionUI>(m_pm, u"Watermark_Pic1")) option->Selected(picture, false);
  for (const char16_t* name : kPictureGroup) SetControlEnabled(name, picture);
  for (const char16_t* name : kTextGroup) SetControlEnabled(name, !picture);
  if (auto* placement = dui::FindControlAs<dui::CComboUI>(m_pm, u"Combo_Pic_AlignHor")) {
    placement->SetMouseEnabled(picture);
    SetComboTextColour(placement, picture ? kActiveText : kInactiveText);
  }
  if (dui::CControlUI* slider = m_pm.FindControl(QStringLiteral("sliderPicTrans"))) slider->SetMouseEnabled(picture);
  for (const char16_t* name : kTextGroupMouse) {
    dui::CControlUI* control = m_pm.FindControl(Name(name));
    if (control == nullptr) continue;
    control->SetMouseEnabled(!picture);
    // The group also holds sliders, which have no list text to colour; the cast lets only the
    // combos through.
    if (auto* combo = dynamic_cast<dui::CComboUI*>(control)) {
      SetComboTextColour(combo, picture ? kInactiveText : kActiveText);
    }
  }
  for (const char16_t* name : kPictureLabels) {
    if (auto* label = dui::FindControlAs<dui::CLabelUI>(m_pm, name)) {
      label->SetTextColor(picture ? kActiveText : kInactiveText);
    }
  }
  for (const char16_t* name : kTextLabels) {
    if (auto* label = dui::FindControlAs<dui::CLabelUI>(m_pm, name)) {
      label->SetTextColor(picture ? kInactiveText : kActiveText);
    }
  }
  // The record has one transparency but each kind has its own slider, so the slider of the new
  // kind supplies the value. With the text slider at 90 and the picture slider at 40, switching to
  // picture sets 40; the text slider still stands at 90, and switching back brings that value into
  // the record again.
  const QString slider = picture ? QStringLiteral("sliderPicTrans") : QStringLiteral("sliderTrans");
  if (const auto* control = dui::FindControlAs<dui::CSliderUI>(m_pm, slider)) {
    g_editWatermark.transparency = control->GetValue();
  }
  // The slider name is empty because the value has just come from the slider; only the edit has to
  // follow.
  ShowTransparency(QString(), picture ? QStringLiteral("Edit_PicTrans") : QStringLiteral("Edit_Trans"));
}

// The record keeps red in the lowest byte, while the attribute wants it first after the alpha, so
// the bytes are turned round: a textColor of 0x0000FF, pure red, gives "0xFFff0000".
void CWatermarkSetWindow::UpdateColorButton() {
  const int colour = g_editWatermark.textColor;
  if (dui::CControlUI* button = m_pm.FindControl(QStringLiteral("Button_color"))) {
    button->SetAttribute(QStringLiteral("bkcolor"), QString::asprintf("0xFF%02x%02x%02x", colour & 0xFF,
                                                                      (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
  }
}

// The record's transparency into the slider and the edit given (either may be empty).
void CWatermarkSetWindow::ShowTransparency(const QString& slider, const QString& edit) {
  if (auto* control = slider.isEmpty() ? nullptr : dui::FindControlAs<dui::CSliderUI>(m_pm, slider)) {
    control->SetValue(g_editWatermark.transparency);
  }
  if (dui::CControlUI* control = edit.isEmpty() ? nullptr : m_pm.FindControl(edit)) {
    control->SetText(QString::number(g_editWatermark.transparency));
  }
}

void CWatermarkSetWindow::OnClick(const QString& name) {
  // Cancelling does not undo the edits in g_editWatermark. The opener tells the cases apart by the
  // result and takes the record over only for 1.
  if (name == u"closebtn" || name == u"WatermarkCancelButton") {
    Close(2);
  } else if (name == u"WatermarkOKButton") {
    Close(1);
  } else if (name == u"Watermark_SelectPic") {
    ChoosePicture();
  } else if (name == u"Button_color") {
    ChooseColour();
  } else if (name == u"Watermark_Pic1" || name == u"Watermark_Pic2") {
    SetWatermarkKind(kWatermarkPicture);
    UpdatePreview();
  } else if (name == u"Watermark_txt1" || name == u"Watermark_txt2") {
    SetWatermarkKind(kWatermarkText);
    UpdatePreview();
  } else if (name == u"Button_TransUP") {
    StepTransparency(1);
  } else if (name == u"Button_TransDOWN") {
    StepTransparency(-1);
  }
}

// A step past either end is refused, so at 100 the up button changes nothing. The buttons belong
// to the text group, hence the check of the kind before the shared field is touched.
void CWatermarkSetWindow::StepTransparency(int step) {
  if (g_editWatermark.kind != kWatermarkText) return;
  const int next = g_editWatermark.transparency + step;
  if (next < 0 || next > 100) return;
  g_editWatermark.transparency = next;
  ShowTransparency(QStringLiteral("sliderTrans"), QStringLiteral("Edit_Trans"));
  UpdatePreview();
}

// Cancelling keeps the earlier picture. The preview is given the picture through a call of its
// own, ahead of the settings that UpdatePreview passes on.
void CWatermarkSetWindow::ChoosePicture() {
  std::u16string path;
  if (!Hooks().choosePicture(path)) return;
  g_editWatermark.picturePath = path;
  if (ImageControlEx2* preview = Preview()) preview->SetWatermarkPicture(path);
  UpdatePreview();
}

// The record and the button change only when the chooser returns true, so the starting 0 never
// replaces an existing colour on cancel.
void CWatermarkSetWindow::ChooseColour() {
  DWORD colour = 0;
  if (!Hooks().chooseColour(colour)) return;
  g_editWatermark.textColor = static_cast<int>(colour);
  UpdateColorButton();
  UpdatePreview();
}

void CWatermarkSetWindow::OnOtherNotify(dui::TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const QString name = msg.pSender->GetName();
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_DROPDOWN) && name == u"Combo_TextColor") {
    // The list only opens the colour dialog.
    if (auto* combo = dynamic_cast<dui::CComboUI*>(msg.pSender)) combo->CloseDropDown();
    ChooseColour();
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_SELECTCHANGED)) {
    // A click on these options is also handled in OnClick. Running both gives the same result,
    // because a second SetWatermarkKind with the same kind reads the same slider again.
    if (name == u"Watermark_Pic1" || name == u"Watermark_txt1") {
      SetWatermarkKind(name == u"Watermark_Pic1" ? kWatermarkPicture : kWatermarkText);
      UpdatePreview();
    }
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_ITEMSELECT)) {
    OnItemSelect(name, static_cast<int>(msg.wParam));
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_TEXTCHANGED) && name == u"Edit_WatermarkText") {
    // Typing updates the page letter by letter; OnKillFocus stores the same text once more when
    // the edit is left.
    g_editWatermark.text = msg.pSender->GetText().toStdU16String();
    UpdatePreview();
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_VALUECHANGED)) {
    OnValueChanged(name);
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS)) {
    OnKillFocus(name);
  }
}

// The font is taken by its text, since its index depends on the fonts installed. The other lists
// store the index itself, apart from the format list, which turns it into an angle. A name not
// handled here returns before the preview is redrawn.
void CWatermarkSetWindow::OnItemSelect(const QString& name, int index) {
  if (name == u"Combo_FontName") {
    if (const dui::CControlUI* list = m_pm.FindControl(name))
      g_editWatermark.fontName = list->GetText().toStdU16String();
  } else if (name == u"Combo_Text_Format") {
    g_editWatermark.textAngle = index != 0 ? kTextAngle : 0;
  } else if (name == u"Combo_Text_AlignHor") {
    g_editWatermark.alignHor = index;
  } else if (name == u"Combo_Text_AlignVer") {
    g_editWatermark.alignVer = index;
  } else if (name == u"Combo_Pic_AlignHor") {
    g_editWatermark.picturePosition = index;
  } else {
    return;
  }
  UpdatePreview();
}

void CWatermarkSetWindow::OnValueChanged(const QString& name) {
  auto* slider = dui::FindControlAs<dui::CSliderUI>(m_pm, name);
  if (slider == nullptr) return;
  const int value = slider->GetValue();
  if (name == u"sliderTrans") {
    // In picture kind the shared transparency belongs to the picture, so a change of the text
    // slider must not write it; the slider is set to the record's value instead.
    if (g_editWatermark.kind != kWatermarkText) {
      slider->SetValue(g_editWatermark.transparency);
      return;
    }
    g_editWatermark.transparency = std::clamp(value, 0, 100);
    // The slider is written back only if clamping changed its value: 104 is stored as 100 and the
    // slider is corrected, while 60 leaves it alone and updates just the edit.
    ShowTransparency(value != g_editWatermark.transparency ? name : QString(), QStringLiteral("Edit_Trans"));
  } else if (name == u"sliderPicTrans") {
    g_editWatermark.transparency = std::clamp(value, 0, 100);
    ShowTransparency(value != g_editWatermark.transparency ? name : QString(), QStringLiteral("Edit_PicTrans"));
  } else if (name == u"sliderFontSize") {
    SetShownFontSize(value);
  } else {
    return;
  }
  UpdatePreview();
}

// Typed values take effect when the edit loses the focus, not at each key, so half-typed numbers
// never reach the record.
void CWatermarkSetWindow::OnKillFocus(const QString& name) {
  dui::CControlUI* edit = m_pm.FindControl(name);
  if (edit == nullptr) return;
  if (name == u"Edit_WatermarkText") {
    g_editWatermark.text = edit->GetText().toStdU16String();
  } else if (name == u"Edit_Trans" || name == u"Edit_PicTrans") {
    bool number = false;
    const int value = edit->GetText().toInt(&number);
    // Text that is no number, or one such as 101, is replaced in the edit by the record's value,
    // and the preview is not redrawn.
    if (!number || value < 0 || value > 100) {
      ShowTransparency(QString(), name);
      return;
    }
    g_editWatermark.transparency = value;
    ShowTransparency(name == u"Edit_Trans" ? QStringLiteral("sliderTrans") : QStringLiteral("sliderPicTrans"),
                     QString());
  } else if (name == u"Edit_FontSize") {
    // toInt gives 0 for text that is no number, which SetShownFontSize raises to 1.
    SetShownFontSize(edit->GetText().toInt());
  } else {
    return;
  }
  UpdatePreview();
}

// Writes the clamped size back to both controls, then divides by the preview's scale to get page
// pixels: 60 shown at scale 0.5 is stored as 120. The fraction is cut off, so 100 at 0.3 gives
// 333. With no preview or a scale of 0 the shown size is stored unchanged, which also avoids a
// division by zero.
void CWatermarkSetWindow::SetShownFontSize(int shown) {
  const int size = std::clamp(shown, 1, kLargestShownFontSize);
  if (auto* slider = dui::FindControlAs<dui::CSliderUI>(m_pm, u"sliderFontSize")) slider->SetValue(size);
  if (dui::CControlUI* edit = m_pm.FindControl(QStringLiteral("Edit_FontSize"))) {
    edit->SetText(QString::number(size));
  }
  const ImageControlEx2* preview = Preview();
  const float scale = preview != nullptr ? preview->GetScale() : 0.0f;
  g_editWatermark.fontSize = scale > 0 ? static_cast<int>(size / scale) : size;
}
