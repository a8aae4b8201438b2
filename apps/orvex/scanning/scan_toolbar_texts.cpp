// Sizing the scan window's labels to their texts.
#include "scanning/scan_toolbar_texts.h"

#include <dui/basic_controls.h>
#include <dui/find_control.h>
#include <dui/paint_manager.h>

#include <QFontMetrics>

namespace {

// The text's width in the control's own font: a wider face or size than the one drawn would make a
// long translation push the tool bar's right end out of the window.
int TextWidth(const dui::CPaintManagerUI& manager, const char16_t* name) {
  const auto* label = dui::FindControlAs<dui::CLabelUI>(manager, name);
  return label ? QFontMetrics(manager.GetFont(label->GetFont())).horizontalAdvance(label->GetText()) : 0;
}

void SetWidth(const dui::CPaintManagerUI& manager, const char16_t* name, int width) {
  if (dui::CControlUI* control = manager.FindControl(QString::fromUtf16(name))) control->SetFixedWidth(width);
}

}  // namespace

void FitScanToolbarTexts(dui::CPaintManagerUI& manager) {
  SetWidth(manager, u"ColorModel", TextWidth(manager, u"ColorModel") + 2);
  SetWidth(manager, u"PageModel", TextWidth(manager, u"PageModel") + 2);
  SetWidth(manager, u"GetPhotoOption", TextWidth(manager, u"GetPhotoOption") + 26);
  const int buzzer = TextWidth(manager, u"BuzzerSwitch") + 45;
  SetWidth(manager, u"SetBuzzer", buzzer);
  SetWidth(manager, u"BuzzerSwitch", buzzer);
}
