// The numbered frames: events routed to the frame under the pointer, numbering kept 1 to n.
#include "imageviews/multiple_rect_control.h"

#include <cmath>

namespace {

// A frame released at most this large was a click or a slip of the hand, not a rectangle.
constexpr int kSmallestFrame = 10;

// Both sides must be small for a frame to count as a slip: 8 x 8 goes, while a flat 200 x 8 strip
// stays. A rectangle without any area goes in either case.
bool is_too_small(const RECT& rect) {
  return dui::IsRectEmpty(rect) ||
         (rect.right - rect.left <= kSmallestFrame && rect.bottom - rect.top <= kSmallestFrame);
}

// Four zeros stand for a limit that has not been given yet.
bool is_null(const RECT& rect) { return rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0; }

}  // namespace

CMultipleRectControl::CMultipleRectControl() { SetBorderSizes(RECT{0, 0, 0, 1}); }

QString CMultipleRectControl::GetClass() const { return QStringLiteral("MultipleRectControlUI"); }

void* CMultipleRectControl::GetInterface(const QString& name) {
  if (name == u"MultipleRectControl") return this;
  return CControlUI::GetInterface(name);
}

QString CMultipleRectControl::GetLabel(int index) const {
  return index >= 0 && index < GetRectCount() ? m_frames[static_cast<std::size_t>(index)].GetText() : QString();
}

void CMultipleRectControl::ClearRects() {
  m_frames.clear();
  m_selected = -1;
  Invalidate();
}

// Clears the output first, so a scale near zero gives an empty list and not the old content. With
// the control's left at 100 and scale 0.5, a frame edge at 150 becomes (150 - 100) / 0.5 = 100;
// fractions are cut off.
void CMultipleRectControl::GetRects(std::vector<RECT>& rects, float scale) const {
  rects.clear();
  if (std::fabs(scale) < 0.000001f) return;
  for (const CFrameControl& frame : m_frames) {
    const RECT r = frame.GetRect();
    rects.push_back(
        RECT{static_cast<int>((r.left - m_rcItem.left) / scale), static_cast<int>((r.top - m_rcItem.top) / scale),
             static_cast<int>((r.right - m_rcItem.left) / scale), static_cast<int>((r.bottom - m_rcItem.top) / scale)});
  }
}

void CMultipleRectControl::SetPos(RECT rc, bool needInvalidate) {
  CControlUI::SetPos(rc, needInvalidate);
  // A position without area is not passed on, so the frames keep their last usable limits.
  if (rc.right <= rc.left || rc.bottom <= rc.top) return;
  for (CFrameControl& frame : m_frames) frame.SetLimitRect(rc.left, rc.top, rc.right, rc.bottom);
}

void CMultipleRectControl::PaintBkImage(QPainter& painter) {
  // The base paints first, which leaves the frames on top of the background.
  CControlUI::PaintBkImage(painter);
  CFrameControl::PaintAll(m_frames, painter);
}

void CMultipleRectControl::DoEvent(dui::TEventUI& event) {
  const bool mouse_event = event.Type == dui::UIEVENT_DBLCLICK || event.Type == dui::UIEVENT_BUTTONDOWN ||
                           event.Type == dui::UIEVENT_BUTTONUP || event.Type == dui::UIEVENT_MOUSEMOVE;
  // An inactive control still passes mouse events to the base; a disabled one hands over
  // everything.
  if ((mouse_event && !m_active) || !IsEnabled()) {
    CControlUI::DoEvent(event);
    return;
  }
  // The frames set the cursor themselves.
  if (event.Type == dui::UIEVENT_SETCURSOR) return;
  switch (event.Type) {
    case dui::UIEVENT_DBLCLICK: OnDoubleClick(event.ptMouse); break;
    case dui::UIEVENT_BUTTONDOWN:
      if (dui::PtInRect(m_rcItem, event.ptMouse)) OnButtonDown(event.ptMouse, event.wKeyState);
      break;
    // Unlike presses and moves, a release counts outside the control too. Otherwise a drag ended
    // beyond the edge would leave its frame selected and following the pointer.
    case dui::UIEVENT_BUTTONUP: OnButtonUp(event.ptMouse, event.wKeyState); break;
    case dui::UIEVENT_MOUSEMOVE:
      if (dui::PtInRect(m_rcItem, event.ptMouse)) OnMouseMove(event.ptMouse, event.wKeyState);
      break;
    default: break;
  }
  CControlUI::DoEvent(event);
}

// Removes the newest frame under the pointer, or all frames when none is hit. The selection is
// dropped because indices have shifted, and it makes OnButtonUp ignore the release that ends the
// double click.
void CMultipleRectControl::OnDoubleClick(POINT point) {
  bool erased = false;
  for (int i = GetRectCount() - 1; i >= 0; --i) {
    if (m_frames[static_cast<std::size_t>(i)].HitTest(point.x, point.y).kind != 0) {
      m_frames.erase(m_frames.begin() + i);
      erased = true;
      break;
    }
  }
  if (!erased) m_frames.clear();
  m_selected = -1;
  Renumber();
  Invalidate();
}

void CMultipleRectControl::GiveLimitWhenUnset(CFrameControl& frame) {
  if (is_null(frame.GetLimitRect())) frame.SetLimitRect(m_rcItem.left, m_rcItem.top, m_rcItem.right, m_rcItem.bottom);
}

// The label is the count before adding plus one, so it continues the numbering. The returned
// reference points into the vector and holds until frames are next added or erased.
CFrameControl& CMultipleRectControl::AddFrame(int drawFlags, int hitFlags, int labelCorner) {
  CFrameControl frame;
  frame.SetLimitRect(m_rcItem.left, m_rcItem.top, m_rcItem.right, m_rcItem.bottom);
  frame.SetDrawFlags(drawFlags);
  frame.SetHitFlags(hitFlags);
  frame.SetLabelCorner(labelCorner);
  frame.SetManager(m_pManager);
  frame.SetText(QString::number(GetRectCount() + 1));
  m_frames.push_back(frame);
  return m_frames.back();
}

void CMultipleRectControl::OnButtonDown(POINT point, UINT keyState) {
  // With a maximum below two a single frame is reused: a press that hits it goes on with it, a
  // press elsewhere resets it first and so begins a new rectangle.
  if (m_maxCount < 2) {
    if (GetRectCount() == 1) {
      CFrameControl& only = m_frames.front();
      GiveLimitWhenUnset(only);
      if (only.HitTest(point.x, point.y).kind == 0) only.Reset();
    } else {
      // Reached with no frame, or with several left from a higher maximum.
      m_frames.clear();
      AddFrame(CFrameControl::kDrawCorners | CFrameControl::kDrawSides, 7, 2).Reset();
    }
    m_frames.front().OnLButtonDown(point.x, point.y, static_cast<int>(keyState));
    m_selected = 0;
    Invalidate();
    return;
  }
  for (int i = 0; i < GetRectCount(); ++i) {
    CFrameControl& frame = m_frames[static_cast<std::size_t>(i)];
    // Stricter than the double click's test: a hit of kind 1 does not take hold of the frame, so a
    // new one can be started there. Where frames overlap, the oldest match wins.
    if (frame.HitTest(point.x, point.y).kind >= 2) {
      GiveLimitWhenUnset(frame);
      frame.OnLButtonDown(point.x, point.y, static_cast<int>(keyState));
      m_selected = i;
      Invalidate();
      return;
    }
  }
  // The oldest frame makes room. With a maximum of 3, frame 1 goes, 2 and 3 become 1 and 2, and
  // the new one is labelled 3.
  if (GetRectCount() >= m_maxCount) {
    m_frames.erase(m_frames.begin());
    Renumber();
  }
  CFrameControl& frame = AddFrame(m_drawFlags, m_hitFlags, m_labelCorner);
  frame.Reset();
  frame.OnLButtonDown(point.x, point.y, static_cast<int>(keyState));
  // Selecting the new frame sends the following moves and the release to it.
  m_selected = GetRectCount() - 1;
  Invalidate();
}

void CMultipleRectControl::OnButtonUp(POINT point, UINT keyState) {
  if (m_selected < 0 || m_selected >= GetRectCount()) return;
  CFrameControl& frame = m_frames[static_cast<std::size_t>(m_selected)];
  // The frame takes the release before it is measured, so the size test sees its final rectangle.
  frame.OnLButtonUp(point.x, point.y, static_cast<int>(keyState));
  // The frame just released is the one that goes when it is too small, whichever it was.
  if (is_too_small(frame.GetRect())) {
    m_frames.erase(m_frames.begin() + m_selected);
    Renumber();
  }
  m_selected = -1;
  Invalidate();
}

void CMultipleRectControl::OnMouseMove(POINT point, UINT keyState) {
  // A selected frame gets every move passed in here, whether or not the pointer is still over it.
  if (m_selected >= 0 && m_selected < GetRectCount()) {
    m_frames[static_cast<std::size_t>(m_selected)].OnMouseMove(point.x, point.y, static_cast<int>(keyState));
  } else {
    bool over_frame = false;
    for (CFrameControl& frame : m_frames) {
      if (frame.HitTest(point.x, point.y).kind > 1) {
        frame.OnMouseMove(point.x, point.y, static_cast<int>(keyState));
        over_frame = true;
        break;
      }
    }
    // With no frame to set the cursor, a resize cursor from an earlier move would otherwise stay.
    if (!over_frame && m_pManager) m_pManager->SetCursor(dui::UiCursor::Arrow);
  }
  Invalidate();
}

void CMultipleRectControl::Renumber() {
  for (std::size_t i = 0; i < m_frames.size(); ++i) m_frames[i].SetText(QString::number(i + 1));
}
