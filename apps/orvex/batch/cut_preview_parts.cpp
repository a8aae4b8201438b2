// The shared parts of the cut windows.
#include "batch/cut_preview_parts.h"

#include "controls/rubber_band.h"
#include "foundation/program_messages.h"

namespace {

// Builds the band and preview controls for a cut window and turns arrow keys into clicks on its
// paging buttons. Both controls are created with new and no pointer is kept here, so the caller
// must place or release them.
constexpr DWORD kBandBorder = 0xFF808080;

}  // namespace

RubberBandControl* CreateCutBand(HWND window) {
  auto* band = new RubberBandControl;
  band->SetNotifyWindow(window, kMsgClipPreviewUpdate);
  band->SetFloat(true);
  band->SetBorderSize(1);
  band->SetBorderColor(kBandBorder);
  band->SetMargin(0);
  band->SetEdgeOnlyMode(true);
  return band;
}

ImageControlEx2* CreateCutPreview(PreviewOwnerKind kind) {
  auto* preview = new ImageControlEx2(PreviewOwner{kind, nullptr});
  preview->SetAttribute(QStringLiteral("float"), QStringLiteral("true"));
  preview->SetAttribute(QStringLiteral("pos"), QStringLiteral("20,0,0,0"));
  preview->SetAttribute(QStringLiteral("bordersize"), QStringLiteral("1"));
  preview->SetAttribute(QStringLiteral("bordercolor"), QStringLiteral("#00000000"));
  return preview;
}

// Sending a click notification takes the key through the same handler as the mouse.
bool ClickPagingButtonForKey(dui::CPaintManagerUI& pm, WPARAM key) {
  const char16_t* button = key == dui::VK_LEFT    ? u"ProCut_Preview"
                           : key == dui::VK_RIGHT ? u"ProCut_Nextview"
                                                  : nullptr;
  dui::CControlUI* control = button != nullptr ? pm.FindControl(QString::fromUtf16(button)) : nullptr;
  // A window without the named button leaves the key unhandled, just like a key other than the two
  // arrows.
  if (control == nullptr) return false;
  // A disabled button gets no click, yet the key still counts as handled.
  if (control->IsEnabled()) pm.SendNotify(control, QLatin1String(dui::DUI_MSGTYPE_CLICK));
  return true;
}
