// The selection frame control: the mouse routed to the program's one frame, owner-relative
// rectangles recorded at each release.
#include "imageviews/frame_selection_control.h"

// Feeds mouse events to the frame in a global list and paints that list over the control's
// background. A press creates, restarts or takes hold of the first frame, moves drag it, and the
// release stores its rectangle relative to the owner. m_ownerRects runs parallel to the list, so
// whatever is erased from one must go from the other at the same index. m_nSelected holds the
// dragged frame's index from press to release and is -1 afterwards.
std::vector<CFrameControl> g_vecSelectFrames;

namespace {

constexpr int kSmallestSide = 2;

// Null means all four edges are zero; a frame with no width but a real position does not count.
bool is_null(const RECT& rect) { return rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0; }

// Keeps labels consecutive after a removal: without the second of three, the rest read 1 and 2.
void renumber() {
  for (std::size_t i = 0; i < g_vecSelectFrames.size(); ++i) g_vecSelectFrames[i].SetText(QString::number(i + 1));
}

}  // namespace

// The list is shared by the whole program, so constructing a control drops the frames an earlier
// one left there.
FrameSelectionControl::FrameSelectionControl(dui::CControlUI* owner) : m_pOwner(owner) { g_vecSelectFrames.clear(); }

FrameSelectionControl::~FrameSelectionControl() = default;

UINT FrameSelectionControl::GetControlFlags() const {
  return IsEnabled() ? dui::UIFLAG_SETCURSOR : CControlUI::GetControlFlags();
}

// Serves frames already in the list; those made later get their manager and limit in OnButtonDown.
void FrameSelectionControl::DoInit() {
  if (m_pManager != nullptr) {
    for (CFrameControl& frame : g_vecSelectFrames) {
      frame.SetManager(m_pManager);
      frame.SetLimitRect(m_rcItem.left, m_rcItem.top, m_rcItem.right, m_rcItem.bottom);
    }
  }
  CControlUI::DoInit();
}

void FrameSelectionControl::PaintBkImage(QPainter& painter) {
  CControlUI::PaintBkImage(painter);
  CFrameControl::PaintAll(g_vecSelectFrames, painter);
}

void FrameSelectionControl::GetOwnerRelativeRect(const CFrameControl& frame, RECT& rect) const {
  const RECT r = frame.GetRect();
  const RECT owner = m_pOwner != nullptr ? m_pOwner->GetPos() : RECT{};
  rect = RECT{r.left - owner.left, r.top - owner.top, r.right - owner.left, r.bottom - owner.top};
  // Widens very thin frames to 2 pixels. With the owner at (100,50), a frame {150,80,150,120}
  // becomes {50,30,50,70} and then {50,30,52,70}.
  if (rect.right - rect.left < kSmallestSide) rect.right = rect.left + kSmallestSide;
  if (rect.bottom - rect.top < kSmallestSide) rect.bottom = rect.top + kSmallestSide;
}

void FrameSelectionControl::DoEvent(dui::TEventUI& event) {
  switch (event.Type) {
    case dui::UIEVENT_DBLCLICK: OnDoubleClick(event.ptMouse); break;
    case dui::UIEVENT_BUTTONDOWN:
      if (dui::PtInRect(m_rcItem, event.ptMouse)) OnButtonDown(event.ptMouse, event.wKeyState);
      break;
    // Not tested against the control's area: a release outside it must still end the drag.
    case dui::UIEVENT_BUTTONUP: OnButtonUp(event.ptMouse, event.wKeyState); break;
    case dui::UIEVENT_SETCURSOR: return;  // the frames set the cursor themselves
    case dui::UIEVENT_MOUSEMOVE:
      if (dui::PtInRect(m_rcItem, event.ptMouse)) OnMouseMove(event.ptMouse, event.wKeyState);
      break;
    default: break;
  }
  CControlUI::DoEvent(event);
}

void FrameSelectionControl::OnDoubleClick(POINT point) {
  // Runs from the last frame to the first, since the last is painted on top; the first hit is
  // removed alone. A double click that hits no frame clears them all.
  for (int i = static_cast<int>(g_vecSelectFrames.size()) - 1; i >= 0; --i) {
    if (g_vecSelectFrames[static_cast<std::size_t>(i)].HitTest(point.x, point.y).kind == 0) continue;
    g_vecSelectFrames.erase(g_vecSelectFrames.begin() + i);
    // The recorded rectangles can be fewer than the frames, hence the check.
    if (i < static_cast<int>(m_ownerRects.size())) m_ownerRects.erase(m_ownerRects.begin() + i);
    renumber();
    Invalidate();
    return;
  }
  g_vecSelectFrames.clear();
  m_ownerRects.clear();
  Invalidate();
}

void FrameSelectionControl::OnButtonDown(POINT point, UINT keyState) {
  if (g_vecSelectFrames.empty()) {
    CFrameControl frame;
    frame.SetLimitRect(m_rcItem.left, m_rcItem.top, m_rcItem.right, m_rcItem.bottom);
    frame.SetDrawFlags(CFrameControl::kDrawCorners | CFrameControl::kDrawSides);
    frame.SetHitFlags(CFrameControl::kHitInside | CFrameControl::kHitCorners | CFrameControl::kHitSides);
    frame.SetText(QString::number(g_vecSelectFrames.size() + 1));
    frame.SetManager(m_pManager);
    g_vecSelectFrames.push_back(frame);
    m_ownerRects.push_back(RECT{});
    // Puts the new frame into the waiting state, so the press passed on below becomes its anchor.
    g_vecSelectFrames.front().Reset();
  } else {
    CFrameControl& frame = g_vecSelectFrames.front();
    // An all-zero limit would refuse every press that starts a frame, so it is filled in from the
    // control's current area.
    if (is_null(frame.GetLimitRect())) frame.SetLimitRect(m_rcItem.left, m_rcItem.top, m_rcItem.right, m_rcItem.bottom);
    // A press clear of the frame discards its rectangle and starts a new one in the same slot.
    if (frame.HitTest(point.x, point.y).kind == 0) frame.Reset();
  }
  g_vecSelectFrames.front().OnLButtonDown(point.x, point.y, static_cast<int>(keyState));
  m_nSelected = 0;
  Invalidate();
}

void FrameSelectionControl::OnButtonUp(POINT point, UINT keyState) {
  // Ignores a release that no press here began.
  if (m_nSelected < 0 || m_nSelected >= static_cast<int>(g_vecSelectFrames.size())) return;
  const auto index = static_cast<std::size_t>(m_nSelected);
  CFrameControl& frame = g_vecSelectFrames[index];
  frame.OnLButtonUp(point.x, point.y, static_cast<int>(keyState));
  // A click without a drag leaves the new frame all zero, so it is removed with its recorded
  // rectangle.
  if (is_null(frame.GetRect())) {
    g_vecSelectFrames.erase(g_vecSelectFrames.begin() + m_nSelected);
    if (index < m_ownerRects.size()) m_ownerRects.erase(m_ownerRects.begin() + m_nSelected);
  } else {
    // Makes sure the slot exists before the rectangle is written through a reference to it.
    if (index >= m_ownerRects.size()) m_ownerRects.resize(index + 1);
    GetOwnerRelativeRect(frame, m_ownerRects[index]);
  }
  m_nSelected = -1;
  Invalidate();
}

void FrameSelectionControl::OnMouseMove(POINT point, UINT keyState) {
  if (m_nSelected >= 0 && m_nSelected < static_cast<int>(g_vecSelectFrames.size())) {
    g_vecSelectFrames[static_cast<std::size_t>(m_nSelected)].OnMouseMove(point.x, point.y, static_cast<int>(keyState));
    Invalidate();
    return;
  }
  for (CFrameControl& frame : g_vecSelectFrames) {
    // While hovering, just handles and edge strips reach the frame, which then sets its own cursor
    // and stores the hit for a press. The plain inside falls through to the arrow.
    if (frame.HitTest(point.x, point.y).kind > 1) {
      frame.OnMouseMove(point.x, point.y, static_cast<int>(keyState));
      return;
    }
  }
  if (m_pManager != nullptr) m_pManager->SetCursor(dui::UiCursor::Arrow);
}
