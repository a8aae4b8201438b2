// RubberBandControl: hit testing, moving and resizing the band, and its change messages.
#include "controls/rubber_band.h"

#include <QPainter>
#include <cstdlib>

#include <dui/paint_manager.h>
#include <win/messages.h>

#include "controls/rubber_band_view.h"
#include "foundation/image_files.h"
#include "foundation/picture_files.h"

namespace {

using namespace dui;

constexpr int kGrip = 10;         // how near an edge or corner the mouse must be
constexpr int kSmallestBand = 6;  // a resize may not make the band narrower or lower

// The limit is inclusive: a distance of 10 still counts as near, 11 does not.
bool near(int a, int b) { return std::abs(a - b) <= kGrip; }

RECT normalised(RECT rect) {
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  return rect;
}

// Keeps the rectangle's size and shifts it back inside bounds less the margin.
RECT shifted_inside(RECT rect, const RECT& bounds, int margin) {
  const auto shift = [&rect](int dx, int dy) {
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
  };
  // With bounds 0 to 100 and margin 5, a span of -3 to 37 moves by 8 to 5 to 45. The right and
  // bottom checks come last and win when the rectangle is too big for the room; MoveBy then
  // rejects the result if it sticks out on the other side.
  if (rect.left < bounds.left + margin) shift(bounds.left + margin - rect.left, 0);
  if (rect.right > bounds.right - margin) shift(bounds.right - margin - rect.right, 0);
  if (rect.top < bounds.top + margin) shift(0, bounds.top + margin - rect.top);
  if (rect.bottom > bounds.bottom - margin) shift(0, bounds.bottom - margin - rect.bottom);
  return rect;
}

// Touching a bound already counts as outside.
bool strictly_inside(const RECT& rect, const RECT& bounds) {
  return rect.left > bounds.left && rect.top > bounds.top && rect.right < bounds.right && rect.bottom < bounds.bottom;
}

}  // namespace

// A null window turns the messages off, and a button release is then reported to the parent view
// instead.
void RubberBandControl::SetNotifyWindow(HWND window, UINT message) {
  m_hNotifyWnd = window;
  m_uNotifyMsg = message;
}

void RubberBandControl::PostChange(LPARAM cause) const {
  if (m_hNotifyWnd != nullptr) {
    win::post_message(m_hNotifyWnd, m_uNotifyMsg, reinterpret_cast<WPARAM>(this), cause);
  }
}

void RubberBandControl::SetPos(RECT rect, bool needInvalidate) {
  // The comparison must come before the base call, which changes m_rcItem. Setting the same
  // rectangle again posts nothing.
  if (!EqualRect(rect, m_rcItem)) PostChange(kBandRectSet);
  CControlUI::SetPos(rect, needInvalidate);
  // A floating band keeps where it was put when its parent lays its children out again.
  if (IsFloat() && m_pParent != nullptr) {
    const RECT parent = m_pParent->GetPos();
    // The offset is relative to the parent: a band at 130 in a parent starting at 100 stores 30.
    // The size is stored with it, so a new layout reproduces both.
    m_cXY = SIZE{m_rcItem.left - parent.left, m_rcItem.top - parent.top};
    m_cxyFixed = SIZE{m_rcItem.right - m_rcItem.left, m_rcItem.bottom - m_rcItem.top};
  }
}

// A changed rectangle posts two messages, kBandRectSet and then kBandReleased; an unchanged one
// posts only the second.
void RubberBandControl::SetBandRect(int left, int top, int right, int bottom) {
  SetPos(RECT{left, top, right, bottom});
  PostChange(kBandReleased);
}

// The rectangle uses the same coordinates as the band and the mouse. Once set, it replaces the
// parent's rectangle for good, as no method of the class switches it off.
void RubberBandControl::SetLimitRect(int left, int top, int right, int bottom) {
  m_rcLimit = RECT{left, top, right, bottom};
  m_bLimitOn = true;
}

// Writes the rectangle directly, since SetPos would post a change. Top and bottom keep their
// values, so an empty band is recognised by its width.
void RubberBandControl::ClearBand() {
  m_rcItem.left = 0;
  m_rcItem.right = 0;
}

void RubberBandControl::SetBkImageFile(const QString& fileName) {
  m_sImageFile = fileName;
  if (fileName.isEmpty()) {
    m_image = QImage();
    m_rcImage = RECT{};
    return;
  }
  m_image = IplImageToBitmap(ReadPicture(fileName.toStdString()).decoded.pixels);
  // The last two fields hold width and height: a band from 10,20 to 110,70 stores 100 and 50.
  // PaintBkImage draws nothing while either is 0, so the band needs its size before the image is
  // set.
  m_rcImage = RECT{m_rcItem.left, m_rcItem.top, m_rcItem.right - m_rcItem.left, m_rcItem.bottom - m_rcItem.top};
  Invalidate();
}

void RubberBandControl::PaintBkImage(QPainter& painter) {
  CControlUI::PaintBkImage(painter);
  if (m_sImageFile.isEmpty() || m_rcImage.right == 0 || m_rcImage.bottom == 0 || m_image.isNull()) return;
  // The image is drawn over the band's present rectangle and so stretches with later resizes;
  // m_rcImage only decides whether to draw.
  const QRect band(m_rcItem.left, m_rcItem.top, m_rcItem.right - m_rcItem.left, m_rcItem.bottom - m_rcItem.top);
  painter.drawImage(band, m_image);
}

// The order of the tests matters because the grip zones overlap. For a band with its corner at
// 100,100, the point 104,97 is near both sides and must be found as a corner before the left edge
// claims it. The inside comes last for the same reason.
int RubberBandControl::HitTest(POINT point) {
  const RECT& band = m_rcItem;
  const auto hit = [this](int code, UiCursor cursor) {
    if (m_pManager) m_pManager->SetCursor(cursor);
    return code;
  };
  if (!m_bEdgeOnly) {
    if (near(point.x, band.left) && near(point.y, band.top)) return hit(kBandHitTopLeft, UiCursor::SizeNWSE);
    if (near(point.x, band.right) && near(point.y, band.top)) return hit(kBandHitTopRight, UiCursor::SizeNESW);
    if (near(point.x, band.right) && near(point.y, band.bottom)) return hit(kBandHitBottomRight, UiCursor::SizeNWSE);
    if (near(point.x, band.left) && near(point.y, band.bottom)) return hit(kBandHitBottomLeft, UiCursor::SizeNESW);
  }
  // The mask counts only in edge-only mode. A mask of 5 is top and left (1 + 4), so the right and
  // bottom edges are then not hit.
  const auto edge = [this](WORD bit) { return !m_bEdgeOnly || (m_wEdgeMask & bit) != 0; };
  if (near(point.x, band.left) && edge(kBandEdgeLeft)) return hit(kBandHitLeft, UiCursor::SizeWE);
  if (near(point.x, band.right) && edge(kBandEdgeRight)) return hit(kBandHitRight, UiCursor::SizeWE);
  if (near(point.y, band.top) && edge(kBandEdgeTop)) return hit(kBandHitTop, UiCursor::SizeNS);
  if (near(point.y, band.bottom) && edge(kBandEdgeBottom)) return hit(kBandHitBottom, UiCursor::SizeNS);
  if (!m_bEdgeOnly && PtInRect(band, point)) return hit(kBandHitInside, UiCursor::SizeAll);
  if (!m_bEdgeOnly && m_pManager) m_pManager->SetCursor(UiCursor::Cross);
  return kBandHitNone;
}

RECT RubberBandControl::Bounds() const {
  if (m_bLimitOn) return m_rcLimit;
  // With neither limit nor parent the bounds are empty, and both MoveBy and ResizeTo then refuse
  // every step.
  return m_pParent != nullptr ? m_pParent->GetPos() : RECT{};
}

// Each step adds the movement since the last event to the last accepted rectangle. From 50,50 to
// 53,48 the step is 3,-2, so a band 10,10,40,40 becomes 13,8,43,38.
void RubberBandControl::MoveBy(POINT point) {
  const int dx = point.x - m_ptLast.x;
  const int dy = point.y - m_ptLast.y;
  m_ptLast = point;
  RECT candidate{m_rcDragStart.left + dx, m_rcDragStart.top + dy, m_rcDragStart.right + dx, m_rcDragStart.bottom + dy};
  const RECT bounds = Bounds();
  if (m_nMargin > 0) candidate = shifted_inside(candidate, bounds, m_nMargin);
  if (!strictly_inside(candidate, bounds)) return;
  SetPos(candidate);
  // Needed because m_ptLast has advanced as well; without it the next step would start from the
  // old rectangle and lose this one.
  m_rcDragStart = candidate;
  PostChange(kBandDragStep);
  NeedParentUpdate();
}

void RubberBandControl::ResizeTo(POINT point) {
  const RECT bounds = Bounds();
  if (!PtInRect(bounds, point)) return;
  RECT band = m_rcItem;
  // A corner code appears in one horizontal and one vertical flag, so dragging a corner moves two
  // sides at once.
  const bool moves_left = m_nHit == kBandHitLeft || m_nHit == kBandHitTopLeft || m_nHit == kBandHitBottomLeft;
  const bool moves_right = m_nHit == kBandHitRight || m_nHit == kBandHitTopRight || m_nHit == kBandHitBottomRight;
  const bool moves_top = m_nHit == kBandHitTop || m_nHit == kBandHitTopLeft || m_nHit == kBandHitTopRight;
  const bool moves_bottom = m_nHit == kBandHitBottom || m_nHit == kBandHitBottomLeft || m_nHit == kBandHitBottomRight;
  if (moves_left) band.left = point.x;
  if (moves_right) band.right = point.x;
  if (moves_top) band.top = point.y;
  if (moves_bottom) band.bottom = point.y;
  // Must be worked out before normalised() swaps the sides, which would hide the crossing.
  // Dragging the left side of a band 100 to 200 to 210 gives left 210, right 200: the hit code
  // becomes the right side and the band becomes 200 to 210.
  const bool crossed_x = band.left > band.right;
  const bool crossed_y = band.top > band.bottom;
  // The dragged side that passes the opposite one takes over that side's role.
  switch (m_nHit) {
    case kBandHitLeft:
      if (crossed_x) m_nHit = kBandHitRight;
      break;
    case kBandHitRight:
      if (crossed_x) m_nHit = kBandHitLeft;
      break;
    case kBandHitTop:
      if (crossed_y) m_nHit = kBandHitBottom;
      break;
    case kBandHitBottom:
      if (crossed_y) m_nHit = kBandHitTop;
      break;
    case kBandHitTopLeft:
      if (crossed_x || crossed_y) m_nHit = kBandHitBottomRight;
      break;
    case kBandHitBottomRight:
      if (crossed_x || crossed_y) m_nHit = kBandHitTopLeft;
      break;
    case kBandHitBottomLeft:
      if (crossed_x || crossed_y) m_nHit = kBandHitTopRight;
      break;
    case kBandHitTopRight:
      if (crossed_x || crossed_y) m_nHit = kBandHitBottomLeft;
      break;
    // Reached with kBandHitNone, where there is no side to drag.
    default: return;
  }
  band = normalised(band);
  if (band.right - band.left < kSmallestBand || band.bottom - band.top < kSmallestBand) return;
  SetPos(band);
  PostChange(kBandDragStep);
  NeedParentUpdate();
}

void RubberBandControl::DoEvent(TEventUI& event) {
  CControlUI::DoEvent(event);
  if (!m_bBandEnabled) return;
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN: {
      // Widened by the grip so that a press just outside an edge still starts a drag. The press
      // does no hit test of its own: m_nHit comes from the last mouse move before it and says what
      // the drag will do.
      const RECT grip{m_rcItem.left - kGrip, m_rcItem.top - kGrip, m_rcItem.right + kGrip, m_rcItem.bottom + kGrip};
      if (PtInRect(grip, event.ptMouse) && !m_bTracking) {
        m_bTracking = true;
        m_ptLast = event.ptMouse;
        m_rcDragStart = m_rcItem;
      }
      break;
    }
    case UIEVENT_BUTTONUP:
      m_bTracking = false;
      m_ptLast = event.ptMouse;
      m_rcDragStart = m_rcItem;
      // The release goes either to the notify window or to the parent view, not to both, and also
      // when the band did not move.
      if (m_hNotifyWnd != nullptr) {
        PostChange(kBandReleased);
      } else if (m_pParent != nullptr) {
        // GetInterface hands the view over as void*, so it must return a pointer that was already
        // converted to IRubberBandView; the cast here cannot adjust it.
        if (auto* view = static_cast<IRubberBandView*>(m_pParent->GetInterface(kRubberBandViewInterface))) {
          view->MarkSelectionChanged();
        }
      }
      break;
    case UIEVENT_MOUSEMOVE:
      if (!m_bTracking) {
        m_nHit = HitTest(event.ptMouse);
      } else if (m_nHit == kBandHitInside) {
        MoveBy(event.ptMouse);
      } else {
        ResizeTo(event.ptMouse);
      }
      break;
    default: break;
  }
}
