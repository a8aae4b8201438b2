// The progress bar and the slider with its thumb, dragging and step.
#include <dui/basic_controls.h>
#include <dui/paint_manager.h>
#include <dui/render.h>

#include "attributes.h"

namespace dui {

namespace {
// A positive radius on either axis selects the rounded fill; a zero size gives square corners.
void FillRect(QPainter& painter, const RECT& rc, SIZE round, DWORD color) {
  if (round.cx > 0 || round.cy > 0)
    CRenderEngine::DrawRoundColor(painter, rc, round, color);
  else
    CRenderEngine::DrawColor(painter, rc, color);
}

// Image destinations are offsets from the control's own corner, so the item origin is subtracted.
// With the item's left at 100, a fill from 100 to 175 gives 0 and 75.
QString DestOf(const RECT& rc, const RECT& item) {
  return QStringLiteral("dest='%1,%2,%3,%4'")
      .arg(rc.left - item.left)
      .arg(rc.top - item.top)
      .arg(rc.right - item.left)
      .arg(rc.bottom - item.top);
}
}  // namespace

CProgressUI::CProgressUI() {
  m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
  m_dwBackColor = 0xFFE0E0E0;
  m_dwForeColor = 0xFFFFA302;
}

QString CProgressUI::GetClass() const { return QStringLiteral("ProgressUI"); }

// Cast the returned pointer to the type that belongs to the name asked for. Names not matched here
// are passed to the label.
void* CProgressUI::GetInterface(const QString& name) {
  if (name == u"Progress") return this;
  return CLabelUI::GetInterface(name);
}

bool CProgressUI::IsHorizontal() const { return m_bHorizontal; }
void CProgressUI::SetHorizontal(bool horizontal) { m_bHorizontal = horizontal, Invalidate(); }
int CProgressUI::GetMinValue() const { return m_nMin; }
void CProgressUI::SetMinValue(int value) { m_nMin = value, Invalidate(); }
int CProgressUI::GetMaxValue() const { return m_nMax; }
void CProgressUI::SetMaxValue(int value) { m_nMax = value, Invalidate(); }
int CProgressUI::GetValue() const { return m_nValue; }
// The value is stored unclamped and the drawing code limits it instead, so min, max and value can
// be set in whatever order the attributes arrive. No notification is sent from here.
void CProgressUI::SetValue(int value) {
  m_nValue = value;
  Invalidate();
}
DWORD CProgressUI::GetForeColor() const { return m_dwForeColor; }
void CProgressUI::SetForeColor(DWORD color) { m_dwForeColor = color, Invalidate(); }

void CProgressUI::SetAttribute(const QString& name, const QString& value) {
  if (name == u"hor")
    SetHorizontal(attr::Bool(name, value));
  else if (name == u"min")
    SetMinValue(attr::Int(name, value));
  else if (name == u"max")
    SetMaxValue(attr::Int(name, value));
  else if (name == u"value")
    SetValue(attr::Int(name, value));
  else if (name == u"forecolor")
    SetForeColor(attr::Color(name, value));
  else
    CLabelUI::SetAttribute(name, value);
}

// Horizontal bars fill from the left, vertical ones from the bottom up. With a range of 0 to 200,
// a value of 50 and a width of 300, the fill is 300 * 50 / 200 = 75 wide.
RECT CProgressUI::FilledRect() const {
  RECT rc = m_rcItem;
  // An empty or inverted range gives a zero-width rectangle. Returning here also keeps the
  // division below away from zero and gives std::clamp ordered bounds.
  if (m_nMax <= m_nMin) return RECT{rc.left, rc.top, rc.left, rc.bottom};
  const long long span = m_nMax - m_nMin;
  const long long done = std::clamp(m_nValue, m_nMin, m_nMax) - m_nMin;
  if (m_bHorizontal)
    rc.right = rc.left + static_cast<LONG>((rc.right - rc.left) * done / span);
  else
    rc.top = rc.bottom - static_cast<LONG>((rc.bottom - rc.top) * done / span);
  return rc;
}

void CProgressUI::PaintStatusImage(QPainter& painter) {
  const RECT filled = FilledRect();
  if (!m_sForeImage.isEmpty()) {
    // When drawing returns false the image name is dropped, so later paints use the plain colour
    // instead of trying the image again.
    if (!DrawImage(painter, m_sForeImage, DestOf(filled, m_rcItem))) m_sForeImage.clear();
  } else if (m_dwForeColor != 0 && !IsRectEmpty(filled)) {
    FillRect(painter, filled, m_cxyBorderRound, GetAdjustColor(m_dwForeColor));
  }
}

// This runs after the progress constructor and replaces its text style, leaving out vertical
// centring; the colours set there stay.
CSliderUI::CSliderUI() { m_uTextStyle = DT_SINGLELINE | DT_CENTER; }

QString CSliderUI::GetClass() const { return QStringLiteral("SliderUI"); }

void* CSliderUI::GetInterface(const QString& name) {
  if (name == u"Slider") return this;
  return CProgressUI::GetInterface(name);
}

UINT CSliderUI::GetControlFlags() const { return IsEnabled() ? UIFLAG_SETCURSOR : 0; }

void CSliderUI::SetEnabled(bool enabled) {
  CProgressUI::SetEnabled(enabled);
  // Dropping the captured flag ends a drag in progress. After re-enabling, moves and releases do
  // nothing until a new press.
  if (!IsEnabled()) m_uThumbState = 0;
}

int CSliderUI::GetChangeStep() const { return m_nStep; }
// GetRealValue divides by the step, so it must stay at 1 or more.
void CSliderUI::SetChangeStep(int step) { m_nStep = std::max(1, step); }
SIZE CSliderUI::GetThumbSize() const { return m_szThumb; }
void CSliderUI::SetThumbSize(SIZE size) { m_szThumb = size, Invalidate(); }
UINT CSliderUI::GetThumbState() const { return m_uThumbState; }
bool CSliderUI::IsSendMove() const { return m_bSendMove; }
void CSliderUI::SetCanSendMove(bool send) { m_bSendMove = send; }
QString CSliderUI::GetThumbImage() const { return m_sThumbImage; }
void CSliderUI::SetThumbImage(const QString& image) { m_sThumbImage = image, Invalidate(); }
void CSliderUI::SetThumbHotImage(const QString& image) { m_sThumbHotImage = image, Invalidate(); }
void CSliderUI::SetThumbPushedImage(const QString& image) { m_sThumbPushedImage = image, Invalidate(); }

// The thumb travels the item length minus its own size, so it stays inside the item at both ends.
// With a width of 200, a thumb of 20 and a value of 50 in 0 to 100, its left offset is 180 * 50 /
// 100 = 90, which puts its centre at 100.
RECT CSliderUI::GetThumbRect() const {
  // With equal limits the span becomes 1 and the thumb rests at the minimum end.
  const long long span = std::max(1, m_nMax - m_nMin);
  const long long done = std::clamp(m_nValue, m_nMin, m_nMax) - m_nMin;
  if (m_bHorizontal) {
    const LONG left = m_rcItem.left + static_cast<LONG>((m_rcItem.right - m_rcItem.left - m_szThumb.cx) * done / span);
    const LONG top = (m_rcItem.top + m_rcItem.bottom - m_szThumb.cy) / 2;
    return RECT{left, top, left + m_szThumb.cx, top + m_szThumb.cy};
  }
  const LONG left = (m_rcItem.left + m_rcItem.right - m_szThumb.cx) / 2;
  const LONG top =
      m_rcItem.bottom - m_szThumb.cy - static_cast<LONG>((m_rcItem.bottom - m_rcItem.top - m_szThumb.cy) * done / span);
  return RECT{left, top, left + m_szThumb.cx, top + m_szThumb.cy};
}

// Snaps to the nearest step counted from the minimum, not from zero, and keeps the result within
// the limits. With 0 to 95 and step 10, 47 becomes (47 + 5) / 10 = 5 steps, or 50, while 95 rounds
// to 100 and is cut back to 95, so the maximum stays reachable off the step grid.
int CSliderUI::GetRealValue(int value) const {
  const int clamped = std::clamp(value, m_nMin, std::max(m_nMin, m_nMax));
  const int steps = (clamped - m_nMin + m_nStep / 2) / m_nStep;
  return std::min(m_nMin + steps * m_nStep, std::max(m_nMin, m_nMax));
}

// Inverse of GetThumbRect, treating the point as the thumb's centre, hence the half thumb
// subtracted. With a width of 200, a thumb of 20 and a range of 0 to 100, offset 100 gives 100 *
// 90 / 180 = 50. Offset 0 gives -5, so callers pass the result through GetRealValue to limit it.
int CSliderUI::ValueFromPoint(POINT pt) const {
  const long long span = m_nMax - m_nMin;
  if (m_bHorizontal) {
    const int travel = m_rcItem.right - m_rcItem.left - m_szThumb.cx;
    // A thumb as long as the item has no room to move, and dividing by the travel would fail.
    if (travel <= 0) return m_nMin;
    return m_nMin + static_cast<int>(span * (pt.x - m_rcItem.left - m_szThumb.cx / 2) / travel);
  }
  const int travel = m_rcItem.bottom - m_rcItem.top - m_szThumb.cy;
  if (travel <= 0) return m_nMin;
  return m_nMin + static_cast<int>(span * (m_rcItem.bottom - pt.y - m_szThumb.cy / 2) / travel);
}

// A press sets the captured flag, moves follow the pointer while it is set, and the release clears
// it and reports the value. While disabled, mouse events bypass this handling and go straight to
// the base class.
void CSliderUI::DoEvent(TEventUI& event) {
  if (!IsEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND)
    return CProgressUI::DoEvent(event);
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      m_uThumbState |= UISTATE_CAPTURED | UISTATE_PUSHED;
      // Pressing the thumb itself leaves the value alone; pressing elsewhere jumps there. Neither
      // notifies yet, as the release does that.
      if (!PtInRect(GetThumbRect(), event.ptMouse)) m_nValue = GetRealValue(ValueFromPoint(event.ptMouse));
      Invalidate();
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_uThumbState & UISTATE_CAPTURED) {
        m_nValue = GetRealValue(ValueFromPoint(event.ptMouse));
        // Listeners hear of intermediate values only if they opted in, and under a different name
        // from the final change.
        if (m_bSendMove) SendNotify(QStringLiteral("movevaluechanged"), UIEVENT_MOUSEMOVE);
        Invalidate();
      }
      return;
    case UIEVENT_BUTTONUP:
      if (m_uThumbState & UISTATE_CAPTURED) {
        m_uThumbState &= ~(UISTATE_CAPTURED | UISTATE_PUSHED);
        m_nValue = GetRealValue(ValueFromPoint(event.ptMouse));
        // Sent after the flags and the value are updated, so a handler reads the final state.
        SendNotify(QString::fromLatin1(DUI_MSGTYPE_VALUECHANGED), UIEVENT_BUTTONUP);
        Invalidate();
      }
      return;
    case UIEVENT_SCROLLWHEEL:
      // A zero wParam steps up, anything else down. Snapping also returns to the grid from an
      // uneven maximum: with 0 to 95 and step 10, one step down from 95 gives 85, which rounds to
      // 90.
      m_nValue = GetRealValue(m_nValue + (event.wParam == 0 ? m_nStep : -m_nStep));
      SendNotify(QString::fromLatin1(DUI_MSGTYPE_VALUECHANGED), UIEVENT_SCROLLWHEEL);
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
    case UIEVENT_SETCURSOR:
      if (m_pManager) m_pManager->SetCursor(UiCursor::Hand);
      return;
    default: CProgressUI::DoEvent(event);
  }
}

void CSliderUI::SetAttribute(const QString& name, const QString& value) {
  if (name == u"thumbimage")
    SetThumbImage(value);
  else if (name == u"thumbhotimage")
    SetThumbHotImage(value);
  else if (name == u"thumbpushedimage")
    SetThumbPushedImage(value);
  else if (name == u"thumbsize")
    SetThumbSize(attr::Size(name, value));
  else if (name == u"step")
    SetChangeStep(attr::Int(name, value));
  else if (name == u"sendmove")
    SetCanSendMove(attr::Bool(name, value));
  else
    CProgressUI::SetAttribute(name, value);
}

// The rail is inset by half a thumb at each end, so its ends match the thumb's centre at the
// limits: a width of 200 and a thumb of 20 give 10 to 190.
RECT CSliderUI::RailRect() const {
  const int thickness = 4;
  if (m_bHorizontal) {
    const LONG top = (m_rcItem.top + m_rcItem.bottom - thickness) / 2;
    return RECT{m_rcItem.left + m_szThumb.cx / 2, top, m_rcItem.right - m_szThumb.cx / 2, top + thickness};
  }
  const LONG left = (m_rcItem.left + m_rcItem.right - thickness) / 2;
  return RECT{left, m_rcItem.top + m_szThumb.cy / 2, left + thickness, m_rcItem.bottom - m_szThumb.cy / 2};
}

// Only the thin rail takes the background colour, not the whole item.
void CSliderUI::PaintBkColor(QPainter& painter) {
  if (m_dwBackColor != 0) FillRect(painter, RailRect(), SIZE{4, 4}, GetAdjustColor(m_dwBackColor));
}

// The coloured part of the rail ends at the thumb's centre, and the thumb is drawn last to cover
// that join.
void CSliderUI::PaintStatusImage(QPainter& painter) {
  const RECT thumb = GetThumbRect();
  if (!m_sForeImage.isEmpty()) {
    CProgressUI::PaintStatusImage(painter);
  } else if (m_dwForeColor != 0) {
    RECT filled = RailRect();
    if (m_bHorizontal)
      filled.right = (thumb.left + thumb.right) / 2;
    else
      filled.top = (thumb.top + thumb.bottom) / 2;
    if (!IsRectEmpty(filled))
      FillRect(painter, filled, SIZE{4, 4}, GetAdjustColor(IsEnabled() ? m_dwForeColor : 0xFFA0A0A0));
  }
  const QString dest = DestOf(thumb, m_rcItem);
  // Captured wins over hot, and a missing state image falls back to the next choice. This must
  // stay a reference, so that clearing it after a failed draw empties the member itself and not a
  // copy.
  QString& image = (m_uThumbState & UISTATE_CAPTURED) && !m_sThumbPushedImage.isEmpty() ? m_sThumbPushedImage
                   : (m_uThumbState & UISTATE_HOT) && !m_sThumbHotImage.isEmpty()       ? m_sThumbHotImage
                                                                                        : m_sThumbImage;
  if (!image.isEmpty()) {
    if (DrawImage(painter, image, dest)) return;
    image.clear();
  }
  const DWORD ring = !IsEnabled()                                         ? 0xFFA0A0A0
                     : (m_uThumbState & (UISTATE_HOT | UISTATE_CAPTURED)) ? 0xFFFF973A
                                                                          : 0xFFFFA302;
  // Corner sizes equal to the thumb size make it round. The white body goes first so the ring
  // stays visible on top.
  CRenderEngine::DrawRoundColor(painter, thumb, SIZE{m_szThumb.cx, m_szThumb.cy}, 0xFFFFFFFF);
  CRenderEngine::DrawRoundRect(painter, thumb, 2, SIZE{m_szThumb.cx, m_szThumb.cy}, ring);
}

}  // namespace dui
