// Labels and wrapped text: the text style, colours, font, padding, automatic width and the tooltip.
#include <dui/basic_controls.h>
#include <dui/paint_manager.h>
#include <dui/render.h>

#include "attributes.h"

namespace dui {

CLabelUI::CLabelUI() = default;

QString CLabelUI::GetClass() const { return QStringLiteral("LabelUI"); }

// The result is an untyped pointer to this class, so the caller has to cast it to the class that
// belongs to the name it asked for.
void* CLabelUI::GetInterface(const QString& name) {
  if (name == u"Label") return this;
  return CControlUI::GetInterface(name);
}

void CLabelUI::SetText(const QString& text) {
  CControlUI::SetText(text);
  // With automatic width the text decides how much room the label needs, so the parent has to lay
  // out again, not just repaint.
  if (m_bAutoCalcWidth) NeedParentUpdate();
}

UINT CLabelUI::GetTextStyle() const { return m_uTextStyle; }
void CLabelUI::SetTextStyle(UINT style) {
  m_uTextStyle = style;
  Invalidate();
}
DWORD CLabelUI::GetTextColor() const { return m_dwTextColor; }
void CLabelUI::SetTextColor(DWORD color) {
  m_dwTextColor = color;
  Invalidate();
}
DWORD CLabelUI::GetDisabledTextColor() const { return m_dwDisabledTextColor; }
void CLabelUI::SetDisabledTextColor(DWORD color) {
  m_dwDisabledTextColor = color;
  Invalidate();
}
int CLabelUI::GetFont() const { return m_iFont; }
void CLabelUI::SetFont(int index) {
  m_iFont = index;
  Invalidate();
}
RECT CLabelUI::GetTextPadding() const { return m_rcTextPadding; }
void CLabelUI::SetTextPadding(RECT padding) {
  m_rcTextPadding = padding;
  Invalidate();
}
bool CLabelUI::IsAutoCalcWidth() const { return m_bAutoCalcWidth; }
void CLabelUI::SetAutoCalcWidth(bool autoWidth) {
  m_bAutoCalcWidth = autoWidth;
  NeedParentUpdate();
}

// Text 40 wide with 5 of padding on each side gives a width of 50. The height stays the fixed one,
// and the available size is ignored in this mode.
SIZE CLabelUI::EstimateSize(SIZE available) {
  if (!m_bAutoCalcWidth) return CControlUI::EstimateSize(available);
  const SIZE text = CRenderEngine::GetTextSize(m_pManager, m_sText, m_iFont);
  return SIZE{text.cx + m_rcTextPadding.left + m_rcTextPadding.right, m_cxyFixed.cy};
}

void CLabelUI::SetAttribute(const QString& name, const QString& value) {
  if (name == u"align" || name == u"valign") {
    m_uTextStyle = attr::Align(name, value, m_uTextStyle);
  } else if (name == u"endellipsis") {
    m_uTextStyle = attr::Bool(name, value) ? (m_uTextStyle | DT_END_ELLIPSIS) : (m_uTextStyle & ~DT_END_ELLIPSIS);
  } else if (name == u"multiline" || name == u"wordbreak") {
    // Word break and single line exclude each other, so both bits change together. The two
    // attribute names are synonyms, and the later one wins.
    m_uTextStyle = attr::Bool(name, value) ? ((m_uTextStyle | DT_WORDBREAK) & ~DT_SINGLELINE)
                                           : ((m_uTextStyle | DT_SINGLELINE) & ~DT_WORDBREAK);
  } else if (name == u"textcolor") {
    SetTextColor(attr::Color(name, value));
  } else if (name == u"disabledtextcolor") {
    SetDisabledTextColor(attr::Color(name, value));
  } else if (name == u"font") {
    SetFont(attr::Int(name, value));
  } else if (name == u"textpadding") {
    SetTextPadding(attr::Rect(name, value));
  } else if (name == u"autocalcwidth") {
    SetAutoCalcWidth(attr::Bool(name, value));
  } else if (name == u"showhtml") {
    // Texts are plain; the flag is accepted so that skins written with it still load.
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

void CLabelUI::PaintText(QPainter& painter) {
  DWORD color = m_dwTextColor;
  if (!IsEnabled()) color = m_dwDisabledTextColor;
  // Zero stands for "not set" and selects the manager's default for the enabled or disabled state,
  // or a built-in grey without a manager. A disabled label does not fall back to its own text
  // colour.
  if (color == 0)
    color = IsEnabled() ? (m_pManager ? m_pManager->GetDefaultFontColor() : 0xFF202020)
                        : (m_pManager ? m_pManager->GetDefaultDisabledColor() : 0xFFA0A0A0);
  PaintTextIn(painter, color);
}

// Takes a colour that is already decided and does no fallback of its own. Padding is cut from
// every side, so an item from 0 to 100 with 4 left and right draws between 4 and 96. DrawText
// receives the address of m_bTextElided, which GetToolTip reads later.
void CLabelUI::PaintTextIn(QPainter& painter, DWORD color) {
  const RECT rc{m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
                m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
  CRenderEngine::DrawText(painter, m_pManager, rc, m_sText, color, m_iFont, m_uTextStyle, &m_bTextElided);
}

QString CLabelUI::GetToolTip() const {
  // An explicit tooltip wins. Otherwise the full text is offered when the last painting had to
  // shorten it, so the answer depends on the label having been painted.
  if (m_sToolTip.isEmpty() && m_bTextElided) return m_sText;
  return m_sToolTip;
}

// Replaces the whole inherited style instead of adding a bit, which leaves the text wrapped and at
// the top left until attributes change it.
CTextUI::CTextUI() { m_uTextStyle = DT_WORDBREAK; }

QString CTextUI::GetClass() const { return QStringLiteral("TextUI"); }

void* CTextUI::GetInterface(const QString& name) {
  if (name == u"Text") return this;
  return CLabelUI::GetInterface(name);
}

}  // namespace dui
