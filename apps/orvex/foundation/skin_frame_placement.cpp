// The popup option panel's placement beside its owner control, its closing timer, and its focus
// loss on a desktop where a non-activating window never has focus to lose.
#include "skin_frame.h"

#include <dui/find_control.h>
#include <dui/paint_manager.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>

#include "program_globals.h"
#include "text_lookup.h"

namespace {

// The panel loses its focus when a mouse button goes down in another window of the program, or
// when the window that opened it is deactivated.
class FocusLossWatcher : public QObject {
 public:
  // Installed on the application, the filter sees the events of all its widgets on the GUI thread.
  // Qt removes it when the watcher is destroyed.
  FocusLossWatcher(HWND panel, QWidget* panelWidget, QWidget* parentWidget)
      : m_panel(panel), m_panelWidget(panelWidget), m_parentWidget(parentWidget) {
    QApplication::instance()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (m_reported) return false;
    // window() gives the top-level widget, so a press on a control inside the panel is not an
    // outside click. The type test must come before the cast, because objects that are not widgets
    // pass through here too.
    const bool outsideClick = event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
                              static_cast<QWidget*>(watched)->window() != m_panelWidget;
    // Showing the panel may itself activate it where the desktop ignores its no-activation wish.
    const bool parentLeft = event->type() == QEvent::WindowDeactivate && m_parentWidget && watched == m_parentWidget &&
                            QApplication::activeWindow() != m_panelWidget;
    if (outsideClick || parentLeft) {
      // Set before the message is sent, because closing the panel can raise further events that
      // come back into this filter.
      m_reported = true;
      dui::SendMessage(m_panel, dui::WM_KILLFOCUS, 0, 0);
    }
    // The event is let through, so the click that closes the panel still reaches the control under
    // it.
    return false;
  }

 private:
  HWND m_panel;
  QWidget* m_panelWidget;
  QWidget* m_parentWidget;
  bool m_reported = false;
};

const char* const kColourModeTexts[] = {"pic_color", "pic_gray", "pic_auto", "pic_Seal", "pic_throld"};
const char* const kDisplayOptionTexts[] = {"Display_121", "Display_ud", "Display_lr"};

QString measuring_face() {
  return g_strLanguageCode == u"jpn" ? QStringLiteral("MS Gothic") : QStringLiteral("微软雅黑");
}

}  // namespace

// Example: owner left 100, right 140, top 200, bottom 230, a panel of 100 by 60 and an offset of
// 7. x is 100 - (100 - 40) / 2 = 70. Placement 1 gives y = 230 - 7 = 223; any other gives 200 - 60
// - 7 = 133, so the panel's bottom is at 193, 7 above the owner.
RECT SkinFramePlacement(RECT owner, int cx, int cy, int placement, int verticalOffset) {
  const int x = owner.left - (cx - (owner.right - owner.left)) / 2;
  const int y = (placement == 1 ? owner.bottom : owner.top - cy) - verticalOffset;
  return RECT{x, y, x + cx, y + cy};
}

int SkinFrameWidth(int widestText) { return widestText + 39; }

// Owner positions are relative to the widget its paint manager draws on. Without an owner, manager
// or widget the point comes back unconverted.
POINT CSkinFrame::ParentToScreen(POINT point) const {
  QWidget* parent = m_pOwner && m_pOwner->GetManager() ? m_pOwner->GetManager()->GetPaintWidget() : nullptr;
  if (!parent) return point;
  const QPoint screen = parent->mapToGlobal(QPoint(point.x, point.y));
  return POINT{screen.x(), screen.y()};
}

// A null parent widget is allowed: the watcher then reacts to outside clicks only.
void CSkinFrame::WatchFocusLoss() {
  if (!GetWidget()) return;
  QWidget* parent = m_pOwner && m_pOwner->GetManager() ? m_pOwner->GetManager()->GetPaintWidget() : nullptr;
  m_focusWatcher = std::make_unique<FocusLossWatcher>(GetHWND(), GetWidget(), parent);
}

// First placement, made while the window is created: the panel's right edge meets the owner's
// right edge and the window keeps its size. The colour, display and aspect kinds are placed again
// at window-init; kExposure stays here.
void CSkinFrame::PlaceAtOwner() {
  if (!m_pOwner) return;
  const RECT owner = m_pOwner->GetPos();
  const SIZE size = m_pm.GetInitSize();
  const POINT at = ParentToScreen(POINT{owner.right - size.cx, m_nPlacement == 1 ? owner.bottom : owner.top - size.cy});
  const RECT now = GetWindowRect();
  SetWindowPos(at.x, at.y, now.right - now.left, now.bottom - now.top);
}

void CSkinFrame::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) {
    PlaceAtWindowInit();
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK)) {
    OnOptionClick(msg.pSender);
  }
}

void CSkinFrame::PlaceAtWindowInit() {
  switch (m_nKind) {
    case kColourModes: PlaceOptionPanel("Toolbar_ColorMode_VerLay", m_pColorModeLayout, 7); break;
    case kDisplayOptions: PlaceOptionPanel("Toolbar_DisplayOptions_VerLay", m_pDisplayOptionsLayout, 5); break;
    // The panel's own timer matters for kAspect, since OnKillFocus does not close that kind.
    // kAspectWithResolution closes on focus loss or after 3000 ms, whichever comes first.
    case kAspect: PlaceAspectPanel(2000); break;
    case kAspectWithResolution: PlaceAspectPanel(3000); break;
    default: break;
  }
}

void CSkinFrame::PlaceOptionPanel(const char* layoutName, dui::CControlUI*& layout, int verticalOffset) {
  // Stored through the reference before the owner test, so OnOptionClick can hide the layout even
  // when there is no owner. It may be null, which OnOptionClick checks.
  layout = m_pm.FindControl(QString::fromLatin1(layoutName));
  int widest = 0;
  const bool colourModes = m_nKind == kColourModes;
  const auto measure = [&](const char* name) {
    // An option the skin does not have is skipped; if none is found, widest stays 0 and the panel
    // is 39 wide.
    if (dui::CControlUI* option = m_pm.FindControl(QString::fromLatin1(name))) {
      widest = std::max(widest, GetTextWidth(nullptr, option->GetText(), measuring_face(), 12, false, false, false));
    }
  };
  if (colourModes) {
    for (const char* name : kColourModeTexts) measure(name);
  } else {
    for (const char* name : kDisplayOptionTexts) measure(name);
  }
  if (!m_pOwner) return;
  const SIZE size = m_pm.GetInitSize();
  const RECT place =
      SkinFramePlacement(m_pOwner->GetPos(), SkinFrameWidth(widest), size.cy, m_nPlacement, verticalOffset);
  // Only the corner is converted to screen coordinates; width and height carry over unchanged.
  const POINT at = ParentToScreen(POINT{place.left, place.top});
  SetWindowPos(at.x, at.y, place.right - place.left, size.cy);
}

void CSkinFrame::PlaceAspectPanel(UINT closeAfterMs) {
  if (!m_pOwner) return;
  const SIZE size = m_pm.GetInitSize();
  const RECT place = SkinFramePlacement(m_pOwner->GetPos(), size.cx, size.cy, m_nPlacement, 5);
  const POINT at = ParentToScreen(POINT{place.left, place.top});
  SetWindowPos(at.x, at.y, size.cx, size.cy);
  // When the timer fires, HandleMessage closes the panel; with no option chosen by then,
  // ReportResult posts 0 to the parent.
  dui::SetTimer(GetHWND(), kCloseTimer, closeAfterMs);
}
