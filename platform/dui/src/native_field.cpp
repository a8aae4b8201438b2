// The edits' shared frame: placing, showing, enabling and focusing the native field.
#include <dui/native_field.h>
#include <dui/paint_manager.h>
#include <dui/render.h>

#include "attributes.h"

#include <QPalette>
#include <algorithm>

namespace dui {

namespace detail {

void FieldFocusLink::MoveTabFocus(bool next) {
  if (m_owner && m_owner->GetManager()) m_owner->GetManager()->SetNextTabControl(next);
}

void FieldFocusLink::TookFocus() {
  if (m_owner && m_owner->GetManager() && m_owner->GetManager()->GetFocus() != m_owner)
    m_owner->GetManager()->SetFocus(m_owner);
}

}  // namespace detail

CNativeFieldUI::CNativeFieldUI() {
  m_dwBackColor = 0xFFFFFFFF;
  m_dwBorderColor = 0xFFE0E0E0;
  m_dwFocusBorderColor = 0xFFFFA302;
  m_nBorderSize = 1;
  m_cxyBorderRound = SIZE{8, 8};
  m_rcTextPadding = RECT{8, 0, 8, 0};
  m_cursor = UiCursor::IBeam;
}

CNativeFieldUI::~CNativeFieldUI() {
  if (!m_pField) return;
  // The field may be emitting the signal whose handler destroys this control: it goes later,
  // hidden and deaf from now on.
  if (auto* link = dynamic_cast<detail::FieldFocusLink*>(m_pField.data())) link->Forget();
  m_pField->disconnect();
  m_pField->hide();
  m_pField->deleteLater();
}

UINT CNativeFieldUI::GetControlFlags() const { return IsEnabled() ? UIFLAG_TABSTOP | UIFLAG_SETCURSOR : 0; }

void CNativeFieldUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  CLabelUI::SetManager(manager, parent, init);
  if (!init || m_pField || !m_pManager || !m_pManager->GetPaintWidget()) return;
  m_pField = CreateNativeField(m_pManager->GetPaintWidget());
  // Focus comes from clicks and from the window's own Tab order, never from the window being activated.
  m_pField->setFocusPolicy(Qt::ClickFocus);
  ApplyNativeLook();
  PlaceNativeField();
}

void CNativeFieldUI::ApplyNativeLook() {
  if (!m_pField) return;
  m_pField->setFont(m_pManager->GetFont(m_iFont));
  // A palette rather than a style sheet: style sheets cost a parse and a style per field.
  const DWORD text = m_dwTextColor ? m_dwTextColor : m_pManager->GetDefaultFontColor();
  QPalette palette = m_pField->palette();
  palette.setColor(QPalette::Base, ToQColor(m_dwNativeBkColor));
  palette.setColor(QPalette::Text, ToQColor(text));
  palette.setColor(QPalette::Disabled, QPalette::Text, ToQColor(0xFFA0A0A0));
  palette.setColor(QPalette::PlaceholderText, ToQColor(m_dwPromptTextColor));
  palette.setColor(QPalette::Highlight, ToQColor(0x5AFFA302));
  palette.setColor(QPalette::HighlightedText, ToQColor(text));
  m_pField->setPalette(palette);
  m_pField->setEnabled(IsEnabled());
  ApplyFieldSettings();
}

void CNativeFieldUI::PlaceNativeField() {
  if (!m_pField) return;
  // Inside the border, so that the painted frame and focus ring stay visible.
  const int inset = std::max(1, m_nBorderSize);
  const QRect area(m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + inset,
                   (m_rcItem.right - m_rcTextPadding.right) - (m_rcItem.left + m_rcTextPadding.left),
                   (m_rcItem.bottom - inset) - (m_rcItem.top + inset));
  m_pField->setGeometry(area);
  m_pField->setVisible(IsVisible() && area.width() > 0 && area.height() > 0);
}

void CNativeFieldUI::SetEnabled(bool enabled) {
  CLabelUI::SetEnabled(enabled);
  if (m_pField) m_pField->setEnabled(IsEnabled());
}

void CNativeFieldUI::SetVisible(bool visible) {
  CLabelUI::SetVisible(visible);
  PlaceNativeField();
}

void CNativeFieldUI::SetInternVisible(bool visible) {
  CLabelUI::SetInternVisible(visible);
  PlaceNativeField();
}

void CNativeFieldUI::SetPos(RECT rc, bool needInvalidate) {
  CLabelUI::SetPos(rc, needInvalidate);
  PlaceNativeField();
}

void CNativeFieldUI::SetFocus() {
  CLabelUI::SetFocus();
  if (m_pField && IsVisible() && IsEnabled()) m_pField->setFocus(Qt::OtherFocusReason);
}

bool CNativeFieldUI::IsReadOnly() const { return m_bReadOnly; }
void CNativeFieldUI::SetReadOnly(bool readOnly) { m_bReadOnly = readOnly, ApplyNativeLook(); }
QString CNativeFieldUI::GetPromptText() const { return m_sPromptText; }
void CNativeFieldUI::SetPromptText(const QString& text) { m_sPromptText = text, ApplyNativeLook(); }

void CNativeFieldUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_SETFOCUS && m_pField) m_pField->setFocus(Qt::OtherFocusReason);
  // Keys follow the window's focus: typing must not keep going into a field left behind.
  if (event.Type == UIEVENT_KILLFOCUS && m_pField && m_pField->hasFocus() && m_pManager && m_pManager->GetPaintWidget())
    m_pManager->GetPaintWidget()->setFocus(Qt::OtherFocusReason);
  if (event.Type == UIEVENT_SETCURSOR) {
    if (m_pManager) m_pManager->SetCursor(IsEnabled() ? UiCursor::IBeam : UiCursor::Arrow);
    return;
  }
  CLabelUI::DoEvent(event);
}

void CNativeFieldUI::SetAttribute(const QString& name, const QString& value) {
  if (name == u"readonly")
    SetReadOnly(attr::Bool(name, value));
  else if (name == u"prompttext")
    SetPromptText(value);
  else if (name == u"prompttextcolor")
    m_dwPromptTextColor = attr::Color(name, value), ApplyNativeLook();
  else if (name == u"nativebkcolor")
    m_dwNativeBkColor = attr::Color(name, value), ApplyNativeLook();
  else {
    CLabelUI::SetAttribute(name, value);
    if (name == u"textcolor" || name == u"font") ApplyNativeLook();
  }
}

void CNativeFieldUI::PaintBorder(QPainter& painter) {
  const bool focused = IsFocused() || (m_pField && m_pField->hasFocus());
  PaintBorderIn(painter, focused && m_dwFocusBorderColor ? m_dwFocusBorderColor : m_dwBorderColor);
}

// The native field draws the text; without it (no window yet) the text is painted.
void CNativeFieldUI::PaintText(QPainter& painter) {
  if (!m_pField) CLabelUI::PaintText(painter);
}

}  // namespace dui
