// The scroll bar of a container: range, position, thumb, dragging and line steps.
#include <dui/containers.h>
#include <dui/paint_manager.h>
#include <dui/render.h>

#include "attributes.h"

namespace dui {

// Keeps a vertical scroll position between 0 and a range, and shows it as a thumb on a rail.
// Painting, hit testing and dragging take the thumb from one calculation, so they agree on where
// it is. Mouse input does not write the position: drags, page clicks and the wheel go to the
// owning container, and the bar moves when SetScrollPos or SetScrollRange is called on it.
CScrollBarUI::CScrollBarUI() { m_cxyFixed.cx = 6; }

QString CScrollBarUI::GetClass() const { return QStringLiteral("ScrollBarUI"); }

void* CScrollBarUI::GetInterface(const QString& name) {
  if (name == u"ScrollBar") return this;
  return CControlUI::GetInterface(name);
}

CContainerUI* CScrollBarUI::GetOwner() const { return m_pOwner; }
void CScrollBarUI::SetOwner(CContainerUI* owner) { m_pOwner = owner; }
int CScrollBarUI::GetScrollRange() const { return m_nRange; }

// The range is the length that does not fit in the bar's height, so 0 means nothing to scroll. A
// shrinking range pulls the position back with it.
void CScrollBarUI::SetScrollRange(int range) {
  m_nRange = std::max(0, range);
  m_nScrollPos = std::clamp(m_nScrollPos, 0, m_nRange);
  Invalidate();
}

int CScrollBarUI::GetScrollPos() const { return m_nScrollPos; }

// Clamps and repaints without calling the owner, so the owner can set it without a call coming
// back.
void CScrollBarUI::SetScrollPos(int pos) {
  m_nScrollPos = std::clamp(pos, 0, m_nRange);
  Invalidate();
}

int CScrollBarUI::GetLineSize() const { return m_nLineSize; }
void CScrollBarUI::SetLineSize(int size) { m_nLineSize = std::max(1, size); }

RECT CScrollBarUI::GetThumbRect() const {
  const int height = m_rcItem.bottom - m_rcItem.top;
  if (height <= 0) return RECT{};
  // The thumb is to the bar as the visible part is to the whole: height 100 and range 300 give 100
  // * 100 / 400 = 25. It stays at least 20 high so it can be grabbed; long long keeps the product
  // from overflowing.
  const int thumb = std::max(20, static_cast<int>(static_cast<long long>(height) * height / (height + m_nRange)));
  const int travel = std::max(0, height - thumb);
  // The position is spread over the space the thumb leaves free: with travel 75, position 150 of
  // 300 puts it 37 below the top.
  const int top =
      m_rcItem.top + (m_nRange > 0 ? static_cast<int>(static_cast<long long>(travel) * m_nScrollPos / m_nRange) : 0);
  // A bar lower than 20 is filled by its thumb, not overrun.
  return RECT{m_rcItem.left, top, m_rcItem.right, top + std::min(thumb, height)};
}

void CScrollBarUI::DoEvent(TEventUI& event) {
  const RECT thumb = GetThumbRect();
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    // The second press of a quick pair arrives as a double click and must page or grab like the
    // first.
    case UIEVENT_DBLCLICK:
      if (PtInRect(thumb, event.ptMouse)) {
        m_uThumbState |= UISTATE_CAPTURED | UISTATE_PUSHED;
        // Remembers where the thumb was gripped, so it does not jump under the pointer when the
        // drag starts.
        m_nDragOffset = event.ptMouse.y - thumb.top;
      } else if (m_pOwner) {
        if (event.ptMouse.y < thumb.top)
          m_pOwner->PageUp();
        else
          m_pOwner->PageDown();
      }
      Invalidate();
      return;
    case UIEVENT_MOUSEMOVE:
      if ((m_uThumbState & UISTATE_CAPTURED) && m_pOwner) {
        const int travel = (m_rcItem.bottom - m_rcItem.top) - (thumb.bottom - thumb.top);
        // A thumb that fills the bar has nowhere to go, and the division below would be by zero.
        if (travel > 0) {
          // Reverses the sum in GetThumbRect: a top of 25 with travel 75 and range 300 asks for
          // position 100. A pointer beyond the bar gives a value outside the range.
          const int top = event.ptMouse.y - m_nDragOffset - m_rcItem.top;
          m_pOwner->SetScrollPos(SIZE{0, static_cast<int>(static_cast<long long>(top) * m_nRange / travel)});
        }
      }
      return;
    case UIEVENT_BUTTONUP:
      m_uThumbState &= ~(UISTATE_CAPTURED | UISTATE_PUSHED);
      Invalidate();
      return;
    case UIEVENT_MOUSEENTER:
      m_uThumbState |= UISTATE_HOT;
      Invalidate();
      return;
    case UIEVENT_MOUSELEAVE:
      m_uThumbState &= ~UISTATE_HOT;
      Invalidate();
      return;
    case UIEVENT_SCROLLWHEEL:
      if (m_pOwner) m_pOwner->DoEvent(event);
      return;
    default: CControlUI::DoEvent(event);
  }
}

void CScrollBarUI::SetAttribute(const QString& name, const QString& value) {
  if (name == u"thumbcolor")
    m_dwThumbColor = attr::Color(name, value);
  else if (name == u"thumbhotcolor")
    m_dwThumbHotColor = attr::Color(name, value);
  else if (name == u"railcolor")
    m_dwRailColor = attr::Color(name, value);
  else if (name == u"thumbnormalimage")
    m_sThumbNormalImage = value;
  else if (name == u"thumbhotimage")
    m_sThumbHotImage = value;
  else if (name == u"thumbpushedimage")
    m_sThumbPushedImage = value;
  else if (name == u"railimage")
    m_sRailImage = value;
  else if (name == u"linesize")
    SetLineSize(attr::Int(name, value));
  else
    CControlUI::SetAttribute(name, value);
}

void CScrollBarUI::PaintStatusImage(QPainter& painter) {
  if (m_dwRailColor) CRenderEngine::DrawColor(painter, m_rcItem, m_dwRailColor);
  // An image that fails to draw is forgotten, so later paints do not try it again.
  if (!m_sRailImage.isEmpty() && !DrawImage(painter, m_sRailImage)) m_sRailImage.clear();
  const RECT thumb = GetThumbRect();
  // DrawImage reads dest relative to the item, so the bar's own origin is taken off.
  const RECT relative{thumb.left - m_rcItem.left, thumb.top - m_rcItem.top, thumb.right - m_rcItem.left,
                      thumb.bottom - m_rcItem.top};
  const QString dest = QStringLiteral("dest='%1,%2,%3,%4'")
                           .arg(relative.left)
                           .arg(relative.top)
                           .arg(relative.right)
                           .arg(relative.bottom);
  // Pushed goes before hot, and a state without its own image falls to the next, ending at the
  // normal one.
  const QString& image = (m_uThumbState & UISTATE_PUSHED) && !m_sThumbPushedImage.isEmpty() ? m_sThumbPushedImage
                         : (m_uThumbState & UISTATE_HOT) && !m_sThumbHotImage.isEmpty()     ? m_sThumbHotImage
                                                                                            : m_sThumbNormalImage;
  if (!image.isEmpty() && DrawImage(painter, image, dest)) return;
  const DWORD color = (m_uThumbState & (UISTATE_HOT | UISTATE_PUSHED)) ? m_dwThumbHotColor : m_dwThumbColor;
  const LONG width = thumb.right - thumb.left;
  // Rounding by the full width turns the thumb's ends into half circles.
  CRenderEngine::DrawRoundColor(painter, thumb, SIZE{width, width}, color);
}

}  // namespace dui
