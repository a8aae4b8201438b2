// The selection frame: painting, hit rules and the drags that draw, move and resize it.
#include "imageviews/frame_control.h"

#include <algorithm>

#include "imageviews/rect_geometry.h"

namespace {

// Paints, hit-tests and edits one rectangle through a small state machine. A press either anchors
// a new frame or picks a drag from the stored hit; moves change m_rect, and the release normalises
// it. Paint records the handle lines it draws and HitTest reads them back, so handles cannot be
// held before a first paint. The host must set the limit rectangle, since new frames start inside
// it and moves and resizes are held to it. A press trusts the hit found by the last move or
// release and does no hit test itself.
RECT inflated(RECT rect, int by) { return RECT{rect.left - by, rect.top - by, rect.right + by, rect.bottom + by}; }

bool contains(const RECT& rect, int x, int y) { return dui::PtInRect(rect, POINT{x, y}); }

// Normalises first, so a frame dragged up or left is not mistaken for an empty one.
bool is_null(const RECT& rect) { return dui::IsRectEmpty(NormalizedRect(rect)); }

// Handle rectangles are known only once the frame has been painted.
bool is_painted(const RECT& handle) { return handle.left | handle.top | handle.right | handle.bottom; }

bool is_inside_out(const RECT& rect) { return rect.right < rect.left || rect.bottom < rect.top; }

// Touching the limit still counts as within it.
bool lies_within(const RECT& rect, const RECT& limit) {
  return rect.left >= limit.left && rect.top >= limit.top && rect.right <= limit.right && rect.bottom <= limit.bottom;
}

// The frame's lines are pen strokes, which take no alpha: its colours' alpha bytes are not
// painted, so the accent shows in full.
DWORD opaque(DWORD colour) { return colour | 0xFF000000; }

// Handles are this long on frames of at least 100 x 100 pixels, a fifth of the shorter side below.
constexpr int kHandleLength = 20;
// Floor for tiny frames: a side of 10 would give 10 / 5 = 2, which is raised to 4.
constexpr int kMinCornerLength = 4;
constexpr int kHandleGrip = 2;  // a handle line can be taken this far beside it
constexpr int kEdgeGrip = 2;

}  // namespace

CFrameControl::CFrameControl() { Init(); }

CFrameControl::CFrameControl(const RECT& rect) {
  Init();
  m_rect = rect;
  m_state = is_null(rect) ? kNoFrame : kShown;
}

// Resets the look and hit settings; the rectangle, state, limit, manager and text keep their
// values. Both flag sets start at 0, so the host must switch on handles and hits itself. The
// handle lists get the four slots that painting indexes, zeroed, which marks them as not painted.
void CFrameControl::Init() {
  m_drawFlags = 0;
  m_hitFlags = 0;
  m_minCornerLength = kMinCornerLength;
  m_borderWidth = 2;
  m_borderColor = 0x2AFFA302;
  // Derived from the border width, which must be set first.
  m_cornerLineWidth = 2 * m_borderWidth;
  m_cornerColor = 0x2AFFA302;
  m_sideLineWidth = 4;
  m_sideColor = 0x2AFFA302;
  m_labelTextColor = 0xFFFFFFFF;
  m_labelBoxColor = 0xFFFFA302;
  m_labelSize = SIZE{20, 20};
  m_labelCorner = 2;
  m_cornerRects.assign(4, {RECT{}, RECT{}});
  m_sideRects.assign(4, RECT{});
}

void CFrameControl::Reset() {
  m_rect = RECT{};
  m_state = kWaitingToDraw;
}

// A 60 x 200 frame gives 60 / 5 = 12, and one of 100 x 100 gives the full 20.
int CFrameControl::CornerLength(const RECT& frame) {
  const RECT rect = NormalizedRect(frame);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const int length = (width < 100 || height < 100) ? std::min(width, height) / 5 : kHandleLength;
  return std::max(length, kMinCornerLength);
}

// Has no floor, unlike CornerLength: a frame with a side under 5 pixels gives 0.
int CFrameControl::SideLength(const RECT& frame) {
  const RECT rect = NormalizedRect(frame);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  return (width < 100 || height < 100) ? std::min(width, height) / 5 : kHandleLength;
}

void CFrameControl::Paint() {
  if (m_painter == nullptr) return;
  dui::CRenderEngine::DrawRect(*m_painter, m_rect, m_borderWidth, opaque(m_borderColor), dui::PS_DOT);
  // The border alone is shown while a new frame is being drawn. The moving and resizing states are
  // numbered above kShown, so the handles stay visible during those drags.
  if (m_state < kShown) return;
  const RECT rect = NormalizedRect(m_rect);
  if (m_drawFlags & kDrawCorners) PaintCorners(rect);
  if (m_drawFlags & kDrawSides) PaintSides(rect);
  if (m_drawFlags & kDrawLabel) PaintLabel();
}

void CFrameControl::PaintCorners(const RECT& rect) {
  const int length = std::max(CornerLength(rect), m_minCornerLength);
  // This order sets the corner numbers: slot i is hit index i + 1, which DragCorner relies on.
  const POINT corners[4] = {
      {rect.left, rect.top}, {rect.right, rect.top}, {rect.left, rect.bottom}, {rect.right, rect.bottom}};
  // Each line runs from its corner into the frame: right or left, then down or up.
  const int along_x[4] = {length, -length, length, -length};
  const int along_y[4] = {length, length, -length, -length};
  for (int i = 0; i < 4; ++i) {
    const POINT c = corners[i];
    const RECT horizontal{c.x, c.y, c.x + along_x[i], c.y};
    const RECT vertical{c.x, c.y, c.x, c.y + along_y[i]};
    dui::CRenderEngine::DrawLine(*m_painter, horizontal, m_cornerLineWidth, opaque(m_cornerColor));
    dui::CRenderEngine::DrawLine(*m_painter, vertical, m_cornerLineWidth, opaque(m_cornerColor));
    // Lines of the right and bottom corners can run backwards, so HitTest normalises them before
    // comparing.
    m_cornerRects[static_cast<std::size_t>(i)] = {horizontal, vertical};
  }
}

// For {0,0,200,100} the half length is 10: the top handle runs from x 90 to 110 and the right one
// from y 40 to 60.
void CFrameControl::PaintSides(const RECT& rect) {
  const int half = SideLength(rect) / 2;
  const int cx = (rect.left + rect.right) / 2;
  const int cy = (rect.top + rect.bottom) / 2;
  m_sideRects[0] = RECT{cx - half, rect.top, cx + half, rect.top};
  m_sideRects[1] = RECT{rect.right, cy - half, rect.right, cy + half};
  m_sideRects[2] = RECT{cx - half, rect.bottom, cx + half, rect.bottom};
  m_sideRects[3] = RECT{rect.left, cy - half, rect.left, cy + half};
  for (const RECT& line : m_sideRects)
    dui::CRenderEngine::DrawLine(*m_painter, line, m_sideLineWidth, opaque(m_sideColor));
}

void CFrameControl::PaintLabel() {
  const RECT rect = m_rect;
  const int w = m_labelSize.cx;
  const int h = m_labelSize.cy;
  RECT box;
  switch (m_labelCorner) {
    case 1: box = RECT{rect.left, rect.top, rect.left + w, rect.top + h}; break;
    case 2: box = RECT{rect.right - w, rect.top, rect.right, rect.top + h}; break;
    case 4: box = RECT{rect.right - w, rect.bottom - h, rect.right, rect.bottom}; break;
    // Any other value, not just 3, puts the label at the bottom left.
    default: box = RECT{rect.left, rect.bottom - h, rect.left + w, rect.bottom}; break;
  }
  dui::CRenderEngine::DrawColor(*m_painter, box, m_labelBoxColor);
  if (!m_text.isEmpty())
    dui::CRenderEngine::DrawText(*m_painter, m_manager, box, m_text, m_labelTextColor, 15,
                                 dui::DT_SINGLELINE | dui::DT_CENTER | dui::DT_VCENTER);
}

// Later checks override earlier ones: a side handle beats a corner, and both beat the plain
// inside. The edge strips come last and apply just where no handle was hit.
CFrameControl::Hit CFrameControl::HitTest(int x, int y) const {
  Hit hit;
  if (m_hitFlags & kHitInside) {
    int grip = 0;
    // Handles stick out past the border, so the inside area grows by their thickness: 5 pixels
    // with the default corner width of 4.
    if (m_drawFlags & kDrawCorners) grip = std::max(m_cornerLineWidth, 5);
    if ((m_drawFlags & kDrawSides) && m_sideLineWidth > grip) grip = m_sideLineWidth;
    if (contains(inflated(m_rect, grip), x, y)) hit = {1, 0};
  }
  if (m_hitFlags & kHitCorners) {
    for (std::size_t i = 0; i < m_cornerRects.size(); ++i) {
      const auto& [horizontal, vertical] = m_cornerRects[i];
      if (!is_painted(horizontal)) continue;
      if (contains(inflated(NormalizedRect(horizontal), kHandleGrip), x, y) ||
          contains(inflated(NormalizedRect(vertical), kHandleGrip), x, y)) {
        hit = {2, static_cast<std::uint8_t>(i + 1)};
        break;
      }
    }
  }
  if (m_hitFlags & kHitSides) {
    for (std::size_t i = 0; i < m_sideRects.size(); ++i) {
      if (is_painted(m_sideRects[i]) && contains(inflated(m_sideRects[i], kHandleGrip), x, y)) {
        hit = {3, static_cast<std::uint8_t>(i + 1)};
        break;
      }
    }
  }
  // Leaves handle hits alone, so resizing wins over moving where they overlap. On
  // {100,100,300,200} the point (150,101) lies in the top strip, y 98 to 102, and gives kind 4.
  if ((m_hitFlags & kHitInside) && hit.kind <= 1) {
    const RECT& r = m_rect;
    const RECT strips[4] = {{r.left, r.top - kEdgeGrip, r.right, r.top + kEdgeGrip},
                            {r.left - kEdgeGrip, r.top, r.left + kEdgeGrip, r.bottom},
                            {r.right - kEdgeGrip, r.top, r.right + kEdgeGrip, r.bottom},
                            {r.left, r.bottom - kEdgeGrip, r.right, r.bottom + kEdgeGrip}};
    for (const RECT& strip : strips) {
      if (contains(strip, x, y)) hit = {4, 0};
    }
  }
  return hit;
}

void CFrameControl::UpdateHitCursor(int x, int y) {
  // During a drag the state is not kShown, so m_hit keeps naming the held handle even when the
  // pointer runs off it.
  if (m_state != kShown) return;
  m_hit = HitTest(x, y);
  // The hit is stored before this check, so presses work without a manager too.
  if (m_manager == nullptr) return;
  dui::UiCursor cursor = dui::UiCursor::Arrow;
  if (m_hit.kind == 4) {
    cursor = dui::UiCursor::SizeAll;
  } else if (m_hit.kind == 2) {
    // Opposite corners share a diagonal: 1 and 4 one way, 2 and 3 the other.
    cursor = (m_hit.index == 1 || m_hit.index == 4) ? dui::UiCursor::SizeNWSE : dui::UiCursor::SizeNESW;
  } else if (m_hit.kind == 3) {
    cursor = (m_hit.index == 1 || m_hit.index == 3) ? dui::UiCursor::SizeNS : dui::UiCursor::SizeWE;
  }
  m_manager->SetCursor(cursor);
}

void CFrameControl::PaintAll(std::vector<CFrameControl>& frames, QPainter& painter) {
  for (CFrameControl& frame : frames) {
    frame.SetDC(&painter);
    frame.Paint();
    // The painter belongs to the caller, so the frame must not keep the pointer past this call.
    frame.SetDC(nullptr);
  }
}

int CFrameControl::OnLButtonDown(int x, int y, int) {
  if (m_state == kWaitingToDraw) {
    if (!contains(m_limit, x, y)) return 0;
    // Just the anchor is set; the rectangle stays empty until the first move.
    m_anchor = POINT{x, y};
    m_pressed = 1;
    return 1;
  }
  if (m_hit.kind == 0) {
    m_pressed = 0;
    return 0;
  }
  m_pressed = 1;
  // A hit of kind 1 takes the press but leaves the state at kShown, where Drag does nothing.
  if (m_hit.kind == 4) {
    m_state = kMoving;
    m_anchor = POINT{x, y};
  } else if (m_hit.kind == 2) {
    m_state = kCornerResizing;
  } else if (m_hit.kind == 3) {
    m_state = kSideResizing;
  }
  return 1;
}

void CFrameControl::OnMouseMove(int x, int y, int) {
  if (m_state == kNoFrame) return;
  UpdateHitCursor(x, y);
  if (m_pressed) Drag(x, y);
}

void CFrameControl::OnLButtonUp(int x, int y, int) {
  m_pressed = 0;
  // A click without a drag leaves the rectangle empty, and the frame goes on waiting to be drawn.
  if ((m_state == kWaitingToDraw && !is_null(m_rect)) || m_state > kShown) m_state = kShown;
  // A frame drawn up or left has its edges swapped until this point.
  m_rect = NormalizedRect(m_rect);
  // Must follow the return to kShown, or the hit for the next press would not be refreshed.
  UpdateHitCursor(x, y);
}

void CFrameControl::Drag(int x, int y) {
  switch (m_state) {
    case kWaitingToDraw: m_rect = RECT{m_anchor.x, m_anchor.y, x, y}; break;
    case kMoving: {
      const int dx = x - m_anchor.x;
      const int dy = y - m_anchor.y;
      m_anchor = POINT{x, y};
      const RECT moved{m_rect.left + dx, m_rect.top + dy, m_rect.right + dx, m_rect.bottom + dy};
      // A step that would leave the limit is dropped whole, not shortened: with the limit's right
      // at 500, a right edge at 495 moved by 10 stays at 495.
      if (lies_within(moved, m_limit)) m_rect = moved;
      break;
    }
    case kCornerResizing: DragCorner(x, y); break;
    case kSideResizing: DragSide(x, y); break;
    default: break;
  }
}

void CFrameControl::DragCorner(int x, int y) {
  RECT candidate = m_rect;
  switch (m_hit.index) {
    case 1: candidate.left = x, candidate.top = y; break;
    case 2: candidate.top = y, candidate.right = x; break;
    case 3: candidate.bottom = y, candidate.left = x; break;
    case 4: candidate.bottom = y, candidate.right = x; break;
    default: return;
  }
  RECT clipped;
  // With nothing left inside the limit, the frame keeps its last rectangle.
  if (!dui::IntersectRect(&clipped, NormalizedRect(candidate), m_limit)) return;
  const bool crossed_x = candidate.right < candidate.left;
  const bool crossed_y = candidate.bottom < candidate.top;
  m_rect = clipped;
  // The held corner passed the opposite side: hold the corner now under the pointer.
  if (crossed_x || crossed_y) m_hit.index = static_cast<std::uint8_t>(5 - m_hit.index);
}

void CFrameControl::DragSide(int x, int y) {
  RECT candidate = m_rect;
  switch (m_hit.index) {
    case 1: candidate.top = y; break;
    case 2: candidate.right = x; break;
    case 3: candidate.bottom = y; break;
    case 4: candidate.left = x; break;
    default: return;
  }
  RECT clipped;
  if (!dui::IntersectRect(&clipped, NormalizedRect(candidate), m_limit)) return;
  // Read from the candidate, because the clipped rectangle is already normalised. Pulling the
  // right side of {100,100,300,200} to x 60 gives {60,100,100,200}, and index 2 becomes 4: the
  // left side is now under the pointer.
  const bool crossed = is_inside_out(candidate);
  m_rect = clipped;
  if (crossed) m_hit.index = static_cast<std::uint8_t>(m_hit.index <= 2 ? m_hit.index + 2 : m_hit.index - 2);
}
