// CSliderExUI: the second thumb, limits and the notifications of both thumbs.
#include "controls/slider_ex.h"

#include <QPainter>

#include <dui/paint_manager.h>
#include <dui/render.h>

namespace {

using namespace dui;

// Both markers are exclusive: they only fence the range of mouse events.
bool is_mouse_event(int type) { return type > UIEVENT__MOUSEBEGIN && type < UIEVENT__MOUSEEND; }
bool is_disabled(UINT state) { return (state & UISTATE_DISABLED) != 0; }

UINT with_bit(UINT state, UINT bit, bool set) { return set ? state | bit : state & ~bit; }

// The modifier that places a thumb image: its rectangle relative to the item's corner.
QString dest_of(const RECT& thumb, const RECT& item) {
  // For an item with its corner at 10,5, a thumb at 30,5,40,15 gives dest='20,0,30,10'.
  return QStringLiteral("dest='%1,%2,%3,%4'")
      .arg(thumb.left - item.left)
      .arg(thumb.top - item.top)
      .arg(thumb.right - item.left)
      .arg(thumb.bottom - item.top);
}

}  // namespace

// The base class is built first, so m_nMax already has its value and the second thumb starts at
// the upper end.
CSliderExUI::CSliderExUI() : m_nValue1(m_nMax) {}

QString CSliderExUI::GetClass() const { return QStringLiteral("SliderExUI"); }

void* CSliderExUI::GetInterface(const QString& name) {
  if (name == QLatin1String(kSliderExTag)) return this;
  return CProgressUI::GetInterface(name);
}

// std::clamp needs its lower bound to be no greater than the upper one; the inner max ensures
// that, and a reversed range yields m_nMin. The limits from SetValueLimits are not applied here,
// only to values taken from the mouse.
void CSliderExUI::SetValue(int value) { m_nValue = std::clamp(value, m_nMin, std::max(m_nMin, m_nMax)); }

void CSliderExUI::SetValue1(int value) {
  m_nValue1 = std::clamp(value, m_nMin, std::max(m_nMin, m_nMax));
  Invalidate();
}

// The upper limit comes first. Each one is checked alone and ignored if it lies outside the range:
// with a range of 0 to 100, the arguments 120 and 10 set only the lower limit. One accepted limit
// switches on the clamping for both.
void CSliderExUI::SetValueLimits(int upper, int lower) {
  if (upper <= m_nMax) {
    m_nUpperLimit = upper;
    m_bLimitsOn = true;
  }
  if (lower >= m_nMin) {
    m_nLowerLimit = lower;
    m_bLimitsOn = true;
  }
}

void CSliderExUI::SetNotifyWhileDragging(bool notify) { m_bNotifyWhileDragging = notify; }

void CSliderExUI::SetThumbState(UINT state) {
  m_uThumbState = state;
  Invalidate();
}

void CSliderExUI::SetThumb1State(UINT state) {
  m_uThumb1State = state;
  Invalidate();
}

void CSliderExUI::SetEnabled(bool enabled) {
  CSliderUI::SetEnabled(enabled);
  // The state is read back from the base after the change. Enabling the slider clears the disabled
  // bit of both thumbs, including one set for a single thumb through buttonEnable or
  // button1Enable.
  m_uThumbState = with_bit(m_uThumbState, UISTATE_DISABLED, !IsEnabled());
  m_uThumb1State = with_bit(m_uThumb1State, UISTATE_DISABLED, !IsEnabled());
  Invalidate();
}

// Products before quotients, as the first thumb's rectangle is worked out; an empty range
// puts the thumb at the start.
RECT CSliderExUI::GetThumb1Rect() const {
  const long long span = m_nMax - m_nMin;
  const long long done = span > 0 ? m_nValue1 - m_nMin : 0;
  const long long range = span > 0 ? span : 1;
  const RECT& item = m_rcItem;
  const SIZE size = m_szThumb1;
  if (m_bHorizontal) {
    // The thumb's corner travels over the item's width less the thumb. For an item 210 wide, a
    // thumb of 10 and value 25 of 0 to 100, that is 200 * 25 / 100 = 50; dividing 25 by 100 first
    // would give 0.
    const LONG x = item.left + static_cast<LONG>((item.right - item.left - size.cx) * done / range);
    const LONG y = (item.top + item.bottom - size.cy) / 2;
    return RECT{x, y, x + size.cx, y + size.cy};
  }
  const LONG x = (item.left + item.right - size.cx) / 2;
  // Vertical values grow upwards, so the distance is taken from the bottom: an item 210 high with
  // the same numbers puts the thumb's top at 210 - 10 - 50 = 150.
  const LONG y = item.bottom - size.cy - static_cast<LONG>((item.bottom - item.top - size.cy) * done / range);
  return RECT{x, y, x + size.cx, y + size.cy};
}

// The reverse of the thumb rectangles, taking the point as the thumb's centre. For an item from 0
// to 210, a thumb of 10 and a range of 0 to 100, x = 55 gives 100 * (55 - 5) / 200 = 25. Points
// within half a thumb of an end, or beyond it, give that end's value exactly.
int CSliderExUI::ValueFromPointFor(POINT point, SIZE thumb) const {
  const RECT& item = m_rcItem;
  const long long span = m_nMax - m_nMin;
  int value = m_nMin;
  if (m_bHorizontal) {
    const long long track = item.right - item.left - thumb.cx;
    if (point.x >= item.right - thumb.cx / 2)
      value = m_nMax;
    else if (point.x <= item.left + thumb.cx / 2 || track <= 0)
      value = m_nMin;
    else
      value = m_nMin + static_cast<int>(span * (point.x - item.left - thumb.cx / 2) / track);
  } else {
    // As in the drawing, the bottom is the minimum. An item no higher than its thumb leaves no
    // track to divide by, and the value then stays at m_nMin unless an end test decided it.
    const long long track = item.bottom - item.top - thumb.cy;
    if (point.y >= item.bottom - thumb.cy / 2)
      value = m_nMin;
    else if (point.y <= item.top + thumb.cy / 2)
      value = m_nMax;
    else if (track > 0)
      value = m_nMin + static_cast<int>(span * (item.bottom - point.y - thumb.cy / 2) / track);
  }
  if (span <= 0) return m_nMin;
  value = GetRealValue(value);
  // Applied after GetRealValue so that its result cannot leave the limits. If the lower limit is
  // above the upper one, the upper one wins.
  if (m_bLimitsOn) value = std::min(std::max(value, m_nLowerLimit), m_nUpperLimit);
  return value;
}

void CSliderExUI::DoEvent(TEventUI& event) {
  // With the mouse switched off the slider lets its parent handle mouse events, before any thumb
  // state is touched.
  if (!IsMouseEnabled() && is_mouse_event(event.Type)) {
    if (m_pParent)
      m_pParent->DoEvent(event);
    else
      CSliderUI::DoEvent(event);
    return;
  }
  const bool enabled = IsEnabled();
  const RECT first = GetThumbRect();
  const RECT second = GetThumb1Rect();
  const QString changed = QString::fromLatin1(DUI_MSGTYPE_VALUECHANGED);
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (!enabled) return;
      // At most one thumb is captured by a press, and the first has priority where they overlap,
      // unless it is disabled. A press on the track beside the thumbs captures nothing and leaves
      // both values alone.
      if (PtInRect(first, event.ptMouse) && !is_disabled(m_uThumbState))
        m_uThumbState |= UISTATE_CAPTURED;
      else if (PtInRect(second, event.ptMouse) && !is_disabled(m_uThumb1State))
        m_uThumb1State |= UISTATE_CAPTURED;
      return;
    case UIEVENT_MOUSEMOVE:
    case UIEVENT_BUTTONUP: {
      if (!enabled) return;
      const bool released = event.Type == UIEVENT_BUTTONUP;
      // The references let one loop body write to the members of either thumb. Each thumb is
      // handled on its own, and nothing here stops one value from passing the other.
      struct Thumb {
        UINT& state;
        int& value;
        SIZE size;
      };
      for (Thumb thumb : {Thumb{m_uThumbState, m_nValue, m_szThumb}, Thumb{m_uThumb1State, m_nValue1, m_szThumb1}}) {
        if (!(thumb.state & UISTATE_CAPTURED) || is_disabled(thumb.state)) continue;
        // Stored before the notification, so a handler that reads the slider sees the new value. A
        // release works the value out once more from its own point.
        thumb.value = ValueFromPointFor(event.ptMouse, thumb.size);
        if (released) {
          // The capture ends before the notification goes out, so the handler finds the drag
          // already finished.
          thumb.state &= ~UISTATE_CAPTURED;
          SendNotify(changed, kSliderReleased);
        } else {
          if (m_bNotifyWhileDragging) SendNotify(changed, kSliderDragging);
          Invalidate();
        }
      }
      if (released) Invalidate();
      return;
    }
    case UIEVENT_CONTEXTMENU:
    // The wheel and the context menu are swallowed here and do not reach the base slider.
    case UIEVENT_SCROLLWHEEL: return;
    case UIEVENT_SETCURSOR:
      if (!enabled) return;
      if ((PtInRect(first, event.ptMouse) && !is_disabled(m_uThumbState)) ||
          (PtInRect(second, event.ptMouse) && !is_disabled(m_uThumb1State))) {
        if (m_pManager) m_pManager->SetCursor(UiCursor::Hand);
        return;
      }
      // Goes straight to CControlUI, as the default case does, so the slider base's own event
      // handling does not run beside the handling of the two thumbs.
      CControlUI::DoEvent(event);
      return;
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
      if (!enabled) return;
      if (PtInRect(first, event.ptMouse))
        m_uThumbState = with_bit(m_uThumbState, UISTATE_HOT, event.Type == UIEVENT_MOUSEENTER);
      else if (PtInRect(second, event.ptMouse))
        m_uThumb1State = with_bit(m_uThumb1State, UISTATE_HOT, event.Type == UIEVENT_MOUSEENTER);
      Invalidate();
      return;
    default: CControlUI::DoEvent(event);
  }
}

void CSliderExUI::SetAttribute(const QString& name, const QString& value) {
  if (name == u"thumbimage1") {
    m_sThumb1Image = value;
  } else if (name == u"thumbhotimage1") {
    m_sThumb1HotImage = value;
  } else if (name == u"thumbpushedimage1") {
    m_sThumb1PushedImage = value;
  } else if (name == u"thumbdisableimage") {
    m_sThumbDisabledImage = value;
  } else if (name == u"thumbdisableimage1") {
    m_sThumb1DisabledImage = value;
  } else if (name == u"value1") {
    m_nValue1 = value.toInt();
  } else if (name == u"buttonEnable") {
    // Only the exact text "true" enables the thumb; any other value, "True" included, disables it.
    m_uThumbState = with_bit(m_uThumbState, UISTATE_DISABLED, value != u"true");
  } else if (name == u"button1Enable") {
    m_uThumb1State = with_bit(m_uThumb1State, UISTATE_DISABLED, value != u"true");
  } else if (name == u"thumbsize1") {
    // Width, one separator, height; a value without the second number is ignored.
    bool width_ok = false;
    bool height_ok = false;
    // For "16,18" the digits end at index 2, so the width is 16 and the height is read from index
    // 3. For "16" alone nothing follows, the height fails to parse and the old size stays.
    qsizetype separator = 0;
    while (separator < value.size() && value[separator].isDigit()) ++separator;
    const int width = value.left(separator).toInt(&width_ok);
    const int height = value.mid(separator + 1).toInt(&height_ok);
    if (width_ok && height_ok) m_szThumb1 = SIZE{width, height};
  } else {
    // Names not handled above belong to the base, and the repaint below is skipped for them.
    CSliderUI::SetAttribute(name, value);
    return;
  }
  Invalidate();
}

// The image names are taken by reference because one that cannot be drawn is cleared, so later
// paints do not try it again.
void CSliderExUI::PaintThumb(QPainter& painter, const RECT& thumb, UINT state, QString& normal, QString& hot,
                             QString& pushed, QString& disabled) {
  const QString dest = dest_of(thumb, m_rcItem);
  // Disabled outranks captured, and captured outranks hot: a thumb dragged under the mouse has
  // both bits and shows its pushed image. A state without a usable image falls through to the
  // normal one.
  QString* image = (state & UISTATE_DISABLED)   ? &disabled
                   : (state & UISTATE_CAPTURED) ? &pushed
                   : (state & UISTATE_HOT)      ? &hot
                                                : nullptr;
  if (image != nullptr && !image->isEmpty()) {
    if (DrawImage(painter, *image, dest)) return;
    image->clear();
  }
  if (!normal.isEmpty()) {
    if (DrawImage(painter, normal, dest)) return;
    normal.clear();
  }
  // A thumb that still has an image for some other state does not get the drawn one.
  if (!normal.isEmpty() || !hot.isEmpty() || !pushed.isEmpty() || !disabled.isEmpty()) return;
  // A skin that gives a thumb no images at all gets the suite's round thumb.
  const DWORD ring = (state & UISTATE_DISABLED)                   ? 0xFFA0A0A0
                     : (state & (UISTATE_HOT | UISTATE_CAPTURED)) ? 0xFFFF973A
                                                                  : 0xFFFFA302;
  // Corners as large as the thumb itself turn the rectangle into an ellipse, or a circle when the
  // thumb is square.
  const SIZE round{thumb.right - thumb.left, thumb.bottom - thumb.top};
  CRenderEngine::DrawRoundColor(painter, thumb, round, 0xFFFFFFFF);
  CRenderEngine::DrawRoundRect(painter, thumb, 2, round, ring);
}

void CSliderExUI::PaintStatusImage(QPainter& painter) {
  // Only the progress part is left to a base class; both thumbs are painted here through the same
  // routine. The second is painted last and so lies on top where they overlap.
  CProgressUI::PaintStatusImage(painter);
  PaintThumb(painter, GetThumbRect(), m_uThumbState, m_sThumbImage, m_sThumbHotImage, m_sThumbPushedImage,
             m_sThumbDisabledImage);
  PaintThumb(painter, GetThumb1Rect(), m_uThumb1State, m_sThumb1Image, m_sThumb1HotImage, m_sThumb1PushedImage,
             m_sThumb1DisabledImage);
}
