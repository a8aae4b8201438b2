// Buttons: the normal, hot, pushed, focused and disabled images and colours, and the click.
#include <dui/basic_controls.h>
#include <dui/paint_manager.h>
#include <dui/render.h>

#include "attributes.h"

namespace dui {

namespace {
// Mouse and keyboard events become bits in m_uButtonState, and the paint methods choose colours
// and images from those bits. A press sets the pushed and captured bits, and a release inside the
// button clears them and calls Activate, which sends the click. The focused and disabled bits are
// instead refreshed in PaintStatusImage, so it has to run before PaintText, which reads the
// focused one. In the optional colours 0 means "not set".
bool IsMouseEvent(int type) { return type > UIEVENT__MOUSEBEGIN && type < UIEVENT__MOUSEEND; }

// Draws image when set; an image that cannot be drawn is forgotten so it is not tried again.
bool DrawStateImage(CControlUI* control, QPainter& painter, QString& image) {
  if (image.isEmpty()) return false;
  if (control->DrawImage(painter, image)) return true;
  // image refers to the button's own member, so the name stays forgotten until it is set again.
  image.clear();
  return false;
}
}  // namespace

CButtonUI::CButtonUI() {
  m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
  m_cursor = UiCursor::Hand;
}

QString CButtonUI::GetClass() const { return QStringLiteral("ButtonUI"); }

void* CButtonUI::GetInterface(const QString& name) {
  if (name == u"Button") return this;
  return CLabelUI::GetInterface(name);
}

UINT CButtonUI::GetControlFlags() const {
  return (IsKeyboardEnabled() ? UIFLAG_TABSTOP : 0) | (IsEnabled() ? UIFLAG_SETCURSOR : 0);
}

// The single place that sends the click, used by both keyboard and mouse. When the base class
// refuses the activation, nothing is sent.
bool CButtonUI::Activate() {
  if (!CControlUI::Activate()) return false;
  SendNotify(QString::fromLatin1(DUI_MSGTYPE_CLICK));
  return true;
}

void CButtonUI::SetEnabled(bool enabled) {
  CControlUI::SetEnabled(enabled);
  // Drops a press in progress, so a release after disabling sends no click. The hot bit has to go
  // too, because DoEvent ignores the mouse leaving while the button is disabled.
  if (!IsEnabled()) m_uButtonState = 0;
}

UINT CButtonUI::GetButtonState() const { return m_uButtonState; }

void CButtonUI::DoEvent(TEventUI& event) {
  // With the mouse switched off, the parent gets the mouse events as if the button were not there;
  // keyboard events are still handled below.
  if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
    if (m_pParent)
      m_pParent->DoEvent(event);
    else
      CLabelUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_KEYDOWN:
      if (IsKeyboardEnabled() && (event.wParam == 0x20 || event.wParam == 0x0D)) {
        Activate();
        return;
      }
      break;
    case UIEVENT_BUTTONDOWN:
    // A double click counts as another press, so two quick clicks send two notifications.
    case UIEVENT_DBLCLICK:
      if (PtInRect(m_rcItem, event.ptMouse) && IsEnabled()) {
        m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      // While captured, the pushed look follows the pointer: dragging off releases it and dragging
      // back presses it again. The captured bit stays set throughout, so the press is not lost.
      if (m_uButtonState & UISTATE_CAPTURED) {
        if (PtInRect(m_rcItem, event.ptMouse))
          m_uButtonState |= UISTATE_PUSHED;
        else
          m_uButtonState &= ~UISTATE_PUSHED;
        Invalidate();
      }
      return;
    case UIEVENT_BUTTONUP:
      // A release without a captured press is ignored, for example when the press began on another
      // control.
      if (m_uButtonState & UISTATE_CAPTURED) {
        // The bits are cleared before Activate, so a click handler already sees the button
        // released. Releasing outside the rectangle cancels the click.
        m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        Invalidate();
        if (PtInRect(m_rcItem, event.ptMouse)) Activate();
      }
      return;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSELEAVE:
      if (IsEnabled()) {
        m_uButtonState &= ~UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_SETCURSOR:
      if (m_pManager) m_pManager->SetCursor(IsEnabled() ? m_cursor : UiCursor::Arrow);
      return;
    default: break;
  }
  CLabelUI::DoEvent(event);
}

QString CButtonUI::GetNormalImage() const { return m_sNormalImage; }
void CButtonUI::SetNormalImage(const QString& image) { m_sNormalImage = image, Invalidate(); }
void CButtonUI::SetHotImage(const QString& image) { m_sHotImage = image, Invalidate(); }
void CButtonUI::SetPushedImage(const QString& image) { m_sPushedImage = image, Invalidate(); }
void CButtonUI::SetFocusedImage(const QString& image) { m_sFocusedImage = image, Invalidate(); }
void CButtonUI::SetDisabledImage(const QString& image) { m_sDisabledImage = image, Invalidate(); }
void CButtonUI::SetHotBkColor(DWORD color) { m_dwHotBkColor = color, Invalidate(); }
void CButtonUI::SetPushedBkColor(DWORD color) { m_dwPushedBkColor = color, Invalidate(); }
void CButtonUI::SetHotTextColor(DWORD color) { m_dwHotTextColor = color, Invalidate(); }
void CButtonUI::SetPushedTextColor(DWORD color) { m_dwPushedTextColor = color, Invalidate(); }
void CButtonUI::SetFocusedTextColor(DWORD color) { m_dwFocusedTextColor = color, Invalidate(); }

// Names not handled here go on to the label. The pushed border colour is accepted under two
// spellings.
void CButtonUI::SetAttribute(const QString& name, const QString& value) {
  if (name == u"normalimage")
    SetNormalImage(value);
  else if (name == u"hotimage")
    SetHotImage(value);
  else if (name == u"hotforeimage")
    m_sHotForeImage = value;
  else if (name == u"pushedimage")
    SetPushedImage(value);
  else if (name == u"pushedforeimage")
    m_sPushedForeImage = value;
  else if (name == u"focusedimage")
    SetFocusedImage(value);
  else if (name == u"disabledimage")
    SetDisabledImage(value);
  else if (name == u"hotbkcolor")
    SetHotBkColor(attr::Color(name, value));
  else if (name == u"pushedbkcolor")
    SetPushedBkColor(attr::Color(name, value));
  else if (name == u"disabledbkcolor")
    m_dwDisabledBkColor = attr::Color(name, value);
  else if (name == u"hottextcolor")
    SetHotTextColor(attr::Color(name, value));
  else if (name == u"pushedtextcolor")
    SetPushedTextColor(attr::Color(name, value));
  else if (name == u"focusedtextcolor")
    SetFocusedTextColor(attr::Color(name, value));
  else if (name == u"hotbordercolor")
    m_dwHotBorderColor = attr::Color(name, value);
  else if (name == u"pushedbordercolor" || name == u"pushbordercolor")
    m_dwPushedBorderColor = attr::Color(name, value);
  else
    CLabelUI::SetAttribute(name, value);
}

// A state without a colour of its own falls through to the next: a button both pushed and hot,
// with only the hot colour set, is filled with the hot colour. With no state colour the ordinary
// background colour is used.
void CButtonUI::PaintBkColor(QPainter& painter) {
  DWORD color = m_dwBackColor;
  if (!IsEnabled() && m_dwDisabledBkColor)
    color = m_dwDisabledBkColor;
  else if ((m_uButtonState & UISTATE_PUSHED) && m_dwPushedBkColor)
    color = m_dwPushedBkColor;
  else if ((m_uButtonState & UISTATE_HOT) && m_dwHotBkColor)
    color = m_dwHotBkColor;
  if (color == 0) return;
  if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0)
    CRenderEngine::DrawRoundColor(painter, m_rcItem, m_cxyBorderRound, GetAdjustColor(color));
  else
    CRenderEngine::DrawColor(painter, m_rcItem, GetAdjustColor(color));
}

void CButtonUI::PaintStatusImage(QPainter& painter) {
  // Focus and enabling can change without passing through DoEvent, so both bits are brought up to
  // date at each paint.
  if (IsFocused())
    m_uButtonState |= UISTATE_FOCUSED;
  else
    m_uButtonState &= ~UISTATE_FOCUSED;
  if (!IsEnabled())
    m_uButtonState |= UISTATE_DISABLED;
  else
    m_uButtonState &= ~UISTATE_DISABLED;

  bool drawn = false;
  // Only the first matching state is tried. A pushed and hot button without a drawable pushed
  // image therefore gets the normal image, not the hot one.
  if (m_uButtonState & UISTATE_DISABLED)
    drawn = DrawStateImage(this, painter, m_sDisabledImage);
  else if (m_uButtonState & UISTATE_PUSHED)
    drawn = DrawStateImage(this, painter, m_sPushedImage);
  else if (m_uButtonState & UISTATE_HOT)
    drawn = DrawStateImage(this, painter, m_sHotImage);
  else if (m_uButtonState & UISTATE_FOCUSED)
    drawn = DrawStateImage(this, painter, m_sFocusedImage);
  if (!drawn) DrawStateImage(this, painter, m_sNormalImage);

  // Foreground images do fall through: pushed, then hot, then the ordinary one, stopping at the
  // first that can be drawn.
  if ((m_uButtonState & UISTATE_PUSHED) && DrawStateImage(this, painter, m_sPushedForeImage)) return;
  if ((m_uButtonState & UISTATE_HOT) && DrawStateImage(this, painter, m_sHotForeImage)) return;
  DrawStateImage(this, painter, m_sForeImage);
}

void CButtonUI::PaintText(QPainter& painter) {
  DWORD color = 0;
  if (!IsEnabled())
    color = m_dwDisabledTextColor;
  else if (m_uButtonState & UISTATE_PUSHED)
    color = m_dwPushedTextColor;
  else if (m_uButtonState & UISTATE_HOT)
    color = m_dwHotTextColor;
  else if (m_uButtonState & UISTATE_FOCUSED)
    color = m_dwFocusedTextColor;
  // Unlike the background, text colours do not fall through: pushed and hot with only the hot text
  // colour set ends here, and the label paints its own way.
  if (color == 0) {
    CLabelUI::PaintText(painter);
    return;
  }
  PaintTextIn(painter, color);
}

void CButtonUI::PaintBorder(QPainter& painter) {
  // Falls through like the background: pushed, then hot, then the base class's border.
  if ((m_uButtonState & UISTATE_PUSHED) && m_dwPushedBorderColor) return PaintBorderIn(painter, m_dwPushedBorderColor);
  if ((m_uButtonState & UISTATE_HOT) && m_dwHotBorderColor) return PaintBorderIn(painter, m_dwHotBorderColor);
  CControlUI::PaintBorder(painter);
}

}  // namespace dui
