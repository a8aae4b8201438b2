// The TIFF export window: skin, routing, and the paired colour, compression and layout choices.
#include "export/tiff_window.h"

#include <dui/basic_controls.h>
#include <dui/find_control.h>

#include "foundation/text_lookup.h"

namespace {

// Each choice has two controls that are always selected together.
struct CompressionChoice {
  // The first control's name; the partner has the same name with "_" added.
  const char16_t* name;
  // The TIFF tag value that goes into g_tiffCompression.
  int compression;
  bool colour;  // colour stays available
  // Grey stays available; ApplyColourRule holds the opposite direction of these rules, so change
  // the two together.
  bool grey;
};

constexpr CompressionChoice kCompressions[] = {
    {u"CompressNone", 1, true, true},
    {u"CompressLZW", 5, true, true},
    {u"CompressJPEG", 7, true, false},
    {u"CompressG4", 4, false, true},
};

constexpr const char16_t* kChoiceOptions[] = {u"TiffColor",   u"TiffGray",     u"CompressNone",
                                              u"CompressLZW", u"CompressJPEG", u"CompressG4"};

QString partner_of(const char16_t* name) { return QString::fromUtf16(name) + u'_'; }

// The sender's name without the partner's trailing "_".
QString choice_of(const QString& name) { return name.endsWith(u'_') ? name.chopped(1) : name; }

}  // namespace

CTiffWindow::CTiffWindow(const QString& skinFile, IExportWindowOwner* owner, ExportWindowHooks hooks)
    : CExportWindow(skinFile, owner, std::move(hooks)) {
  // These match the LZW choice that OnWindowInit selects, so the controls and the settings start
  // out in agreement.
  g_tiffColorMode = 1;
  g_tiffCompression = 5;
}

QString CTiffWindow::GetWindowClassName() const { return QStringLiteral("UISkinPickerDialog"); }

void CTiffWindow::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) {
    OnWindowInit();
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK) && msg.pSender != nullptr) {
    OnClick(msg.pSender);
  }
}

void CTiffWindow::OnWindowInit() {
  EnableInput(1);
  OnCompressionChosen(u"CompressLZW", 5);
}

// Changes only how the two controls look; the callers set the matching global themselves. A
// control the skin lacks is skipped.
void CTiffWindow::SelectPair(const char16_t* name, bool selected) {
  for (const QString& control : {QString::fromUtf16(name), partner_of(name)}) {
    if (auto* option = dui::FindControlAs<dui::COptionUI>(m_pm, control)) option->Selected(selected, false);
  }
}

void CTiffWindow::EnablePair(const char16_t* name, bool enabled) {
  for (const QString& control : {QString::fromUtf16(name), partner_of(name)}) {
    if (dui::CControlUI* option = m_pm.FindControl(control)) option->SetEnabled(enabled);
  }
}

// Group 4 is black and white only; an 8-bit page is never JPEG-compressed.
void CTiffWindow::ApplyColourRule() {
  const bool grey = g_tiffColorMode == 2;
  EnablePair(u"CompressG4", grey);
  EnablePair(u"CompressJPEG", !grey);
}

// Group 4 and JPEG are first enabled with all the other choices, and the colour rule then takes
// back the one that does not fit the current mode.
void CTiffWindow::EnableInput(int flag) {
  for (const char16_t* name : kChoiceOptions) EnablePair(name, flag == 1);
  for (const char16_t* name : {u"ScanCheckButton", u"closebtn"}) {
    if (dui::CControlUI* control = m_pm.FindControl(QString::fromUtf16(name))) control->SetEnabled(flag == 1);
  }
  for (const char16_t* group : {u"OP_layer", u"OP_layerImage"}) {
    for (dui::COptionUI* option : OptionsOfGroup(m_pm, group)) option->SetEnabled(flag == 1);
  }
  if (flag == 1) ApplyColourRule();
  // The status line is hidden together with the progress, which is why ShowFailure calls this
  // before it puts up its red text.
  for (const char16_t* name : {u"MProgress", u"Status", u"MProgressCtrl"}) {
    if (dui::CControlUI* control = m_pm.FindControl(QString::fromUtf16(name))) control->SetVisible(flag == 0);
  }
}

// The stored value is also the running count of the per-image export, where OnItemDone adds one to
// it for each item. After 3 of 12 files the label reads "3 / 12".
void CTiffWindow::SetProgress(int value) {
  m_nProgress = value;
  if (auto* bar = dui::FindControlAs<dui::CProgressUI>(m_pm, u"MProgressCtrl")) bar->SetValue(value);
  if (dui::CControlUI* label = m_pm.FindControl(QStringLiteral("MProgress"))) {
    label->SetText(QStringLiteral("%1 / %2").arg(value).arg(m_nFileCount));
  }
}

// Start and close are matched by their full names, the paired choices by the name without "_", so
// "TiffGray_" acts like "TiffGray". Layout options are recognised by their group, and a sender
// that matches nothing is ignored.
void CTiffWindow::OnClick(dui::CControlUI* sender) {
  const QString name = sender->GetName();
  const QString choice = choice_of(name);
  if (name == u"ScanCheckButton") {
    OnStart();
  } else if (name == u"closebtn") {
    Close(2);
  } else if (choice == u"TiffColor") {
    OnColourChosen(1);
  } else if (choice == u"TiffGray") {
    OnColourChosen(2);
  } else if (auto* option = static_cast<dui::COptionUI*>(sender->GetInterface(QStringLiteral("Option")));
             option != nullptr && (option->GetGroup() == u"OP_layer" || option->GetGroup() == u"OP_layerImage")) {
    OnLayoutChosen(sender);
  } else {
    for (const CompressionChoice& row : kCompressions) {
      if (choice == QStringView(row.name)) OnCompressionChosen(row.name, row.compression);
    }
  }
}

void CTiffWindow::OnColourChosen(int colourMode) {
  SelectPair(u"TiffColor", colourMode == 1);
  SelectPair(u"TiffGray", colourMode == 2);
  // The mode has to be stored before ApplyColourRule, which reads it to decide between Group 4 and
  // JPEG.
  g_tiffColorMode = colourMode;
  ApplyColourRule();
}

void CTiffWindow::OnCompressionChosen(const char16_t* name, int compression) {
  for (const CompressionChoice& row : kCompressions) {
    // Compares the text, not the pointers, so a caller may pass its own literal.
    const bool chosen = QStringView(row.name) == QStringView(name);
    SelectPair(row.name, chosen);
    // Every row's pair is selected or cleared, but only the chosen row decides the colour
    // controls. Group 4, for example, disables TiffColor and leaves TiffGray enabled.
    if (!chosen) continue;
    EnablePair(u"TiffColor", row.colour);
    EnablePair(u"TiffGray", row.grey);
  }
  g_tiffCompression = compression;
}

// The layout's two option groups mirror each other: an image option's name contains the name
// of its layout option.
void CTiffWindow::OnLayoutChosen(dui::CControlUI* sender) {
  const QString name = sender->GetName();
  const bool from_image =
      static_cast<dui::COptionUI*>(sender->GetInterface(QStringLiteral("Option")))->GetGroup() == u"OP_layerImage";
  // For a click in the layout group this is already the layout's name. For an image option, the
  // loop below replaces it with the name of the layout option contained in the sender's name, and
  // selects that option too.
  QString layout = name;
  for (dui::COptionUI* option : OptionsOfGroup(m_pm, u"OP_layer")) {
    if (from_image && name.contains(option->GetName())) {
      option->Selected(true, false);
      layout = option->GetName();
    }
  }
  // By now the layout name is settled whichever group was clicked, so this finds the matching
  // image option in both cases.
  for (dui::COptionUI* option : OptionsOfGroup(m_pm, u"OP_layerImage")) {
    if (option->GetName().contains(layout)) option->Selected(true, false);
  }
  if (auto* own = dui::FindControlAs<dui::COptionUI>(m_pm, name)) own->Selected(true, false);
  // OnStart reads this to pick the export: "multilayer" gives one multi-page file, any other
  // layout one file per image.
  m_nLayoutMode = layout == u"multilayer" ? 1 : 0;
}
