// CContainerButton: a container with a button's states, looks and "click".
#include "controls/container_button.h"

#include <QPainter>

#include <dui/paint_manager.h>
#include <dui/render.h>

namespace {

// Both bounds are markers and not events themselves, hence the strict comparisons.
bool is_mouse_event(int type) { return type > dui::UIEVENT__MOUSEBEGIN && type < dui::UIEVENT__MOUSEEND; }

}  // namespace

// At most eight digits are read, which keeps the number within 32 bits. "#FF00zz" stops at the
// first z and gives 0xFF00; a character outside Latin-1 turns into 0 in toLatin1 and ends the run
// as well.
DWORD ParseSkinColor(const QString& value) {
  QStringView digits(value);
  if (digits.startsWith(u'#')) digits = digits.mid(1);
  qsizetype length = 0;
  while (length < digits.size() && length < 8 && std::isxdigit(static_cast<unsigned char>(digits[length].toLatin1()))) {
    ++length;
  }
  return static_cast<DWORD>(digits.left(length).toUInt(nullptr, 16));
}

QString CContainerButton::GetClass() const { return QStringLiteral("ContainerButtonUI"); }

void* CContainerButton::GetInterface(const QString& name) {
  if (name == QLatin1String(kContainerButtonTag)) return this;
  return dui::CContainerUI::GetInterface(name);
}

// The base class decides first whether the control can be activated; if it refuses, no "click"
// goes out and CContainerOption leaves its selection alone.
bool CContainerButton::Activate() {
  if (!dui::CContainerUI::Activate()) return false;
  if (m_pManager) SendNotify(QString::fromLatin1(dui::DUI_MSGTYPE_CLICK));
  return true;
}

void CContainerButton::SetEnabled(bool enabled) {
  dui::CContainerUI::SetEnabled(enabled);
  // Clearing the whole state also drops the capture, so releasing a mouse button pressed before
  // the disabling does not activate the control.
  if (!IsEnabled()) m_uButtonState = 0;
}

void CContainerButton::DoEvent(dui::TEventUI& event) {
  using namespace dui;
  // With the mouse switched off, mouse events go to the parent as if this control were not there;
  // other events are still handled below.
  if (!IsMouseEnabled() && is_mouse_event(event.Type)) {
    if (m_pParent) m_pParent->DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
      if (PtInRect(m_rcItem, event.ptMouse) && IsEnabled()) {
        // Captured records that the press began here and lasts until the release; pushed only says
        // whether the pointer is over the button at the moment.
        m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      // While captured, leaving the rectangle lifts the button and coming back presses it again,
      // so the user can still drag off to cancel.
      if (m_uButtonState & UISTATE_CAPTURED) {
        if (PtInRect(m_rcItem, event.ptMouse))
          m_uButtonState |= UISTATE_PUSHED;
        else
          m_uButtonState &= ~UISTATE_PUSHED;
        Invalidate();
      }
      return;
    case UIEVENT_BUTTONUP:
      if (m_uButtonState & UISTATE_CAPTURED) {
        // Only a release inside the rectangle counts as a click. Activate comes before the two
        // bits are cleared, so they are still set while it runs.
        if (PtInRect(m_rcItem, event.ptMouse)) Activate();
        m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
      if (IsEnabled()) {
        if (event.Type == UIEVENT_MOUSEENTER)
          m_uButtonState |= UISTATE_HOT;
        else
          m_uButtonState &= ~UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_SETCURSOR:
      if (m_pManager) m_pManager->SetCursor(UiCursor::Hand);
      return;
    default: break;
  }
  // The cases above return by themselves, so the base class sees only the event types this button
  // does not treat.
  dui::CContainerUI::DoEvent(event);
}

void CContainerButton::SetAttribute(const QString& name, const QString& value) {
  // Each row ties an attribute name to the member it fills, so a further plain image or colour
  // needs a row and a field but no new branch.
  struct ImageAttribute {
    const char16_t* name;
    QString CContainerButton::*image;
  };
  static const ImageAttribute kImages[] = {
      {u"normalimage", &CContainerButton::m_sNormalImage},     {u"hotimage", &CContainerButton::m_sHotImage},
      {u"pushedimage", &CContainerButton::m_sPushedImage},     {u"focusedimage", &CContainerButton::m_sFocusedImage},
      {u"disabledimage", &CContainerButton::m_sDisabledImage}, {u"hotforeimage", &CContainerButton::m_sHotForeImage},
  };
  struct ColorAttribute {
    const char16_t* name;
    DWORD CContainerButton::*color;
  };
  static const ColorAttribute kColors[] = {
      {u"hotbkcolor", &CContainerButton::m_dwHotBkColor},
      {u"hottextcolor", &CContainerButton::m_dwHotTextColor},
      {u"pushedtextcolor", &CContainerButton::m_dwPushedTextColor},
      {u"focusedtextcolor", &CContainerButton::m_dwFocusedTextColor},
      {u"hotbordercolor", &CContainerButton::m_dwHotBorderColor},
      {u"pushbordercolor", &CContainerButton::m_dwPushedBorderColor},
  };
  for (const auto& attribute : kImages) {
    if (name == attribute.name) {
      this->*attribute.image = value;
      Invalidate();
      return;
    }
  }
  if (name == u"foreimage") {
    SetForeImage(value);
    Invalidate();
    return;
  }
  for (const auto& attribute : kColors) {
    if (name == attribute.name) {
      // Colours are stored without asking for a repaint, unlike the images above; they show with
      // the next paint.
      this->*attribute.color = ParseSkinColor(value);
      return;
    }
  }
  dui::CContainerUI::SetAttribute(name, value);
}

// The image is taken by reference, so a failed draw empties the caller's own member. Later paints
// then treat that state as having no image and use their fallback.
bool CContainerButton::DrawStateImage(QPainter& painter, QString& image) {
  if (image.isEmpty()) return false;
  if (DrawImage(painter, image)) return true;
  image.clear();
  return false;
}

void CContainerButton::PaintStatusImage(QPainter& painter) {
  using namespace dui;
  // Focus and enabling are read afresh at each paint, since both can change without passing
  // through DoEvent. Pushed, hot and captured are kept by the event handler instead.
  m_uButtonState = IsFocused() ? m_uButtonState | UISTATE_FOCUSED : m_uButtonState & ~UISTATE_FOCUSED;
  m_uButtonState = IsEnabled() ? m_uButtonState & ~UISTATE_DISABLED : m_uButtonState | UISTATE_DISABLED;

  bool state_drawn = false;
  // The first matching state wins: disabled, pushed, hot, then focused. A focused button under the
  // pointer thus takes the hot branch and does not look at its focused image.
  if (m_uButtonState & UISTATE_DISABLED) {
    state_drawn = DrawStateImage(painter, m_sDisabledImage);
  } else if (m_uButtonState & UISTATE_PUSHED) {
    // A pushed image that is set stands for the normal one even when it fails to draw.
    state_drawn = !m_sPushedImage.isEmpty();
    DrawStateImage(painter, m_sPushedImage);
  } else if (m_uButtonState & UISTATE_HOT) {
    if (!m_sHotImage.isEmpty()) {
      DrawStateImage(painter, m_sHotImage);
      // The hot foreground is considered only together with a hot image. It replaces the ordinary
      // foreground, which is why the method returns before the last line.
      if (!m_sHotForeImage.isEmpty()) {
        DrawStateImage(painter, m_sHotForeImage);
        return;
      }
      state_drawn = true;
    } else if (m_dwHotBkColor != 0) {
      // The hot colour is the fallback for a missing hot image and fills the paint area alone:
      // neither the normal image nor the foreground follows.
      CRenderEngine::DrawColor(painter, m_rcPaint, GetAdjustColor(m_dwHotBkColor));
      return;
    }
  } else if (m_uButtonState & UISTATE_FOCUSED) {
    state_drawn = DrawStateImage(painter, m_sFocusedImage);
  }
  // States without a picture of their own end up here with the normal image; when that is empty
  // too, the call does nothing.
  if (!state_drawn) DrawStateImage(painter, m_sNormalImage);
  if (!m_sForeImage.isEmpty() && !DrawImage(painter, m_sForeImage)) m_sForeImage.clear();
}

void CContainerButton::PaintBorder(QPainter& painter) {
  using namespace dui;
  const bool pushed_border = (m_uButtonState & UISTATE_PUSHED) && m_dwPushedBorderColor != 0;
  const bool hot_border = (m_uButtonState & UISTATE_HOT) && m_dwHotBorderColor != 0;
  if (pushed_border || hot_border) {
    PaintBorderIn(painter, (m_uButtonState & UISTATE_HOT) ? m_dwHotBorderColor : m_dwPushedBorderColor);
    return;
  }
  dui::CContainerUI::PaintBorder(painter);
}
