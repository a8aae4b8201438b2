// The preview's cut band: placement from margins, hit tests and drags, the darkened outside,
// handles and the cut lines of the surrounding cut-line container.
#include <QBrush>
#include <algorithm>
#include <cstdlib>

#include <dui/render.h>
#include <dui/runtime.h>

#include "controls/rubber_band.h"
#include "controls/ver_layout_pro_cut.h"
#include "imageviews/image_control_ex2.h"

namespace {

using dui::UiCursor;

constexpr int kGrab = 10;        // an edge or corner is taken this far from its line
constexpr int kNear = 3;         // edges are taken only this far outside the band
constexpr int kParentEdge = 25;  // moves this close to the parent's edge still reach the base
// The smallest width and height DragOutsideBand gives a newly drawn band, in control pixels; a
// shorter drag is widened to this.
constexpr int kSmallestDrag = 100;
constexpr DWORD kOutsideShade = 0xAF000000;
constexpr DWORD kHandleColor = 0xFFFFA302;
constexpr int kHandlePen = 10;

// The limit itself counts: with a distance of 10 and a line at 100, 90 and 110 are hits and 111 is
// not.
bool within(int a, int b, int distance) { return std::abs(a - b) <= distance; }

// Moves opposite edges by the same amount, so the size is kept; DragBandPart relies on this when
// it pushes a band back inside its limits.
void shift(RECT& rect, int dx, int dy) {
  rect.left += dx;
  rect.right += dx;
  rect.top += dy;
  rect.bottom += dy;
}

// Either sign of the button is enough, the key state or the event's own flags, so a drag ends only
// when both say it is up.
bool left_button_held(const dui::TEventUI& event) {
  return dui::IsKeyDown(dui::VK_LBUTTON) || (event.wKeyState & dui::MK_LBUTTON) != 0;
}

}  // namespace

// Null is ignored, so a band once set cannot be detached through this call.
void ImageControlEx2::SetRubberBand(RubberBandControl* band) {
  if (band != nullptr) m_pBand = band;
}

// The mask is kept here as well as in the band, because HitTestBand and HandCutLines read this
// copy. It is stored even while there is no band.
void ImageControlEx2::SetEdgeMask(WORD mask) {
  m_wEdgeMask = mask;
  if (m_pBand != nullptr) m_pBand->SetEdgeMask(mask);
  NeedUpdate();
}

void ImageControlEx2::SetBandPos(RECT rect) {
  if (m_pBand != nullptr) m_pBand->SetPos(rect);
}

// Turns the margins, indexed left, right, top, bottom, into a rectangle measured inwards from the
// item's inset edges. DragOutsideBand stores them negative, hence the absolute values. With an
// item from 0 to 800, an inset of 10 and horizontal margins of -50 and -30, the band runs from 60
// to 760. Without a scaled image nothing is placed.
void ImageControlEx2::PlaceBand() {
  if (m_scaled.empty()) return;
  const RECT& P = m_rcItem;
  const int W = P.right - P.left;
  const int H = P.bottom - P.top;
  const int d = m_nImageInset;
  RECT b{P.left + d + std::abs(m_nControlMargins[0]), P.top + d + std::abs(m_nControlMargins[2]),
         P.left + W - d - std::abs(m_nControlMargins[1]), P.top + H - d - std::abs(m_nControlMargins[3])};
  // Margins that meet or cross would give an empty or inverted band, so the whole item less its
  // inset is used instead.
  if (b.left >= b.right || b.top >= b.bottom) b = RECT{P.left + d, P.top + d, P.left + W - d, P.top + H - d};
  SetBandPos(b);
  // Only the first placement is remembered. DragOutsideBand measures its margins from this
  // rectangle, so saving it again on a later placement would move that reference.
  if (m_nBandSaved == 0 && m_pBand != nullptr) {
    m_rcFirstBand = m_pBand->GetPos();
    m_nBandSaved = 1;
  }
}

// Returns the part under the point, or 0, and sets the cursor on the way. OnButtonDown keeps the
// result as the part to drag, while HandleMouseMove calls this for the cursor alone.
int ImageControlEx2::HitTestBand(int x, int y) {
  if (!IsInteractive() || m_pBand == nullptr) return 0;
  const RECT b = m_pBand->GetPos();
  if (!m_pBand->GetEdgeOnlyMode()) {
    const struct {
      int cx, cy, part;
      UiCursor cursor;
    } corners[] = {{b.left, b.top, kBandPartTopLeft, UiCursor::SizeNWSE},
                   {b.right, b.top, kBandPartTopRight, UiCursor::SizeNESW},
                   {b.right, b.bottom, kBandPartBottomRight, UiCursor::SizeNWSE},
                   {b.left, b.bottom, kBandPartBottomLeft, UiCursor::SizeNESW}};
    // Corners are tried before edges, since a point near a corner is also near two edges and would
    // otherwise resize in one direction only. They are left out in edge-only mode.
    for (const auto& corner : corners) {
      if (within(x, corner.cx, kGrab) && within(y, corner.cy, kGrab)) {
        SetCursorShape(corner.cursor);
        return corner.part;
      }
    }
  }
  // In edge-only mode only the distance to an edge's line counts; otherwise the point must
  // also be near the band.
  const bool edge_only = m_pBand->GetEdgeOnlyMode();
  // For a left edge at 100, a point at 92 is within kGrab of the line but left of 97, so it
  // misses; 98 hits. Inside the band the full 10 pixels count.
  const RECT grown{b.left - kNear, b.top - kNear, b.right + kNear, b.bottom + kNear};
  const bool near = edge_only || dui::PtInRect(grown, POINT{x, y});
  const struct {
    bool hit;
    WORD bit;
    int part;
    UiCursor cursor;
  } edges[] = {{within(x, b.left, kGrab), kBandEdgeLeft, kBandPartLeft, UiCursor::SizeWE},
               {within(x, b.right, kGrab), kBandEdgeRight, kBandPartRight, UiCursor::SizeWE},
               {within(y, b.top, kGrab), kBandEdgeTop, kBandPartTop, UiCursor::SizeNS},
               {within(y, b.bottom, kGrab), kBandEdgeBottom, kBandPartBottom, UiCursor::SizeNS}};
  // The first match wins, in the order left, right, top, bottom. In a band so narrow that both
  // side lines are in reach, the left one is taken.
  for (const auto& edge : edges) {
    // The edge mask restricts hits in edge-only mode alone; otherwise all four edges can be taken.
    // In edge-only mode a line can also be taken beyond the band's ends, because near is then true
    // everywhere.
    if (edge.hit && near && (!edge_only || (m_wEdgeMask & edge.bit) != 0)) {
      SetCursorShape(edge.cursor);
      return edge.part;
    }
  }
  if (!edge_only && dui::PtInRect(b, POINT{x, y})) return kBandPartInside;
  SetCursorShape(UiCursor::Arrow);
  return 0;
}

// Works out the rectangle for the pointer position without applying it; HandleMouseMove decides
// whether it goes to SetBandPos. Without a band the calculation starts from an empty rectangle.
RECT ImageControlEx2::DragBandPart(int x, int y, int part) {
  RECT b = m_pBand != nullptr ? m_pBand->GetPos() : RECT{};
  const int d = m_nImageInset;
  const int L = m_rcItem.left + d;
  const int T = m_rcItem.top + d;
  const int R = m_rcItem.right - d;
  const int B = m_rcItem.bottom - d;
  // A corner sets two of these four flags, so the same four assignments below serve both edges and
  // corners.
  const bool top = part == kBandPartTop || part == kBandPartTopLeft || part == kBandPartTopRight;
  const bool bottom = part == kBandPartBottom || part == kBandPartBottomRight || part == kBandPartBottomLeft;
  const bool left = part == kBandPartLeft || part == kBandPartTopLeft || part == kBandPartBottomLeft;
  const bool right = part == kBandPartRight || part == kBandPartBottomRight || part == kBandPartTopRight;
  // A moved edge is held at the outer limit on its own side: with the item's top at 100 and an
  // inset of 5, dragging to 90 gives 105.
  if (top) b.top = std::max(y, T);
  if (bottom) b.bottom = std::min(y, B);
  if (left) b.left = std::max(x, L);
  if (right) b.right = std::min(x, R);
  switch (part) {
    case kBandPartTop:
    case kBandPartBottom: SetCursorShape(UiCursor::SizeNS); break;
    case kBandPartLeft:
    case kBandPartRight: SetCursorShape(UiCursor::SizeWE); break;
    case kBandPartTopLeft:
    case kBandPartBottomRight: SetCursorShape(UiCursor::SizeNWSE); break;
    case kBandPartBottomLeft:
    case kBandPartTopRight: SetCursorShape(UiCursor::SizeNESW); break;
    case kBandPartInside: SetCursorShape(UiCursor::SizeAll); break;
    default: SetCursorShape(UiCursor::Cross); break;
  }
  // Kept inside the limits by moving, not by shrinking.
  if (b.left < L) shift(b, L - b.left, 0);
  // This runs after the left limit, so for a band wider than the space the right limit wins: with
  // limits 0 and 100, a band from -10 to 110 first becomes 0 to 120, then -20 to 100. The vertical
  // pair behaves the same way, with the bottom winning.
  if (b.right > R) shift(b, R - b.right, 0);
  if (b.top < T) shift(b, 0, T - b.top);
  if (b.bottom > B) shift(b, 0, B - b.bottom);
  return b;
}

// Starts a press only where the item and its parent overlap. The part found here stays the dragged
// one until the release, even when later moves take the pointer away from it.
void ImageControlEx2::OnButtonDown(const dui::TEventUI& event) {
  const POINT point = event.ptMouse;
  if (!IsEnabled() || !dui::PtInRect(ParentRect(), point) || !dui::PtInRect(m_rcItem, point)) return;
  if (m_nBandMode == 1 && m_pBand != nullptr) {
    if (!m_pBand->IsVisible()) m_pBand->SetVisible(true);
    m_nHitPart = HitTestBand(point.x, point.y);
  }
  m_nMouseDown = 1;
  m_ptLast = point;
  m_rcSaved = m_rcItem;
  // The fixed corner of a possible new band; DragOutsideBand fills in the opposite one as the
  // pointer moves.
  if (m_nBandMode == 1) m_rcDrag.left = point.x, m_rcDrag.top = point.y;
}

void ImageControlEx2::OnButtonUp(const dui::TEventUI& event) {
  // A release outside the parent leaves the press flag set; HandleMouseMove clears it on the next
  // move that finds the button up.
  if (!dui::PtInRect(ParentRect(), event.ptMouse)) return;
  m_nMouseDown = 0;
  m_ptLast = event.ptMouse;
  m_rcSaved = m_rcItem;
  m_nHitPart = 0;
}

// False when the move stops here and does not reach the base class.
bool ImageControlEx2::HandleMouseMove(const dui::TEventUI& event) {
  const POINT point = event.ptMouse;
  // Catches releases OnButtonUp did not act on, so that a plain move does not go on dragging.
  if (m_nMouseDown != 0 && !left_button_held(event)) m_nMouseDown = 0;
  if (m_nBandMode == 1) {
    if (m_pBand != nullptr && m_pBand->IsVisible()) {
      HitTestBand(point.x, point.y);
    } else {
      SetCursorShape(UiCursor::Cross);
    }
  }
  // Both are tested because the part can outlast the press when the release fell outside the
  // parent.
  if (m_nHitPart != 0 && m_nMouseDown != 0) {
    const RECT r = DragBandPart(point.x, point.y, m_nHitPart);
    const RECT& c = m_rcItem;
    // A band touching the item's border is not applied, but the move still goes on to the base.
    // With an inset of 0 an edge clamped to the border falls under this; with a larger inset a
    // clamped edge stays clear of it.
    if (r.left <= c.left || r.top <= c.top || r.bottom >= c.bottom || r.right >= c.right) return true;
    if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) return false;
    SetBandPos(r);
    NeedUpdate();
    return true;
  }
  const RECT parent = ParentRect();
  if (!dui::PtInRect(parent, point) || m_nMouseDown == 0) return true;
  // The press hit no part of the band here, so the drag draws a new one.
  if (m_nBandMode == 1 && m_pBand != nullptr) {
    DragOutsideBand(point);
    return true;
  }
  return within(point.x, parent.right, kParentEdge) || within(point.x, parent.left, kParentEdge) ||
         within(point.y, parent.top, kParentEdge) || within(point.y, parent.bottom, kParentEdge);
}

// Draws a new band from the press point to the pointer. It writes margins and leaves the band's
// position alone; PlaceBand turns them into a rectangle. The band pointer is used unchecked, so
// callers must test it first.
void ImageControlEx2::DragOutsideBand(POINT point) {
  m_rcDrag.right = point.x;
  m_rcDrag.bottom = point.y;
  POINT start{m_rcDrag.left, m_rcDrag.top};
  POINT end{m_rcDrag.right, m_rcDrag.bottom};
  const int d = m_nImageInset;
  if (d > 0) {
    start = {std::max(start.x, m_rcItem.left + d), std::max(start.y, m_rcItem.top + d)};
    end = {std::min(end.x, m_rcItem.right - d), std::min(end.y, m_rcItem.bottom - d)};
  }
  if (!m_pBand->IsVisible()) m_pBand->SetVisible(true);
  // A drag to the left gives a negative width and is treated as too short. With the item at 0, a
  // drag from 300 to 250 becomes 150 to 250, growing away from the pointer. A start less than 100
  // from the item's left edge grows to the right instead: 60 to 90 becomes 60 to 160.
  if (end.x - start.x < kSmallestDrag) {
    if (start.x - m_rcItem.left < kSmallestDrag) {
      end.x = start.x + kSmallestDrag;
    } else {
      start.x = end.x - kSmallestDrag;
    }
  }
  if (end.y - start.y < kSmallestDrag) {
    if (start.y - m_rcItem.top < kSmallestDrag) {
      end.y = start.y + kSmallestDrag;
    } else {
      start.y = end.y - kSmallestDrag;
    }
  }
  const RECT& first = m_rcFirstBand;
  // Distances from the first band, stored negative. With its left at 10 and a start at 60 this is
  // -50, and PlaceBand adds the 50 back to the inset left edge.
  m_nControlMargins[0] = -std::abs(start.x - first.left);
  m_nControlMargins[2] = -std::abs(start.y - first.top);
  m_nControlMargins[1] = -std::abs(end.x - first.right);
  m_nControlMargins[3] = -std::abs(end.y - first.bottom);
  // The scale is a divisor, so without a positive one the image margins keep their former values.
  if (m_fScale > 0.0f) {
    const int limits[4] = {m_nImageWidth, m_nImageWidth, m_nImageHeight, m_nImageHeight};
    for (int i = 0; i < 4; ++i) {
      // Converts to image pixels, dropping the fraction and capping at the image's size in that
      // direction: -50 at a scale of 0.3 gives 166. The limits follow the margins' order of left,
      // right, top, bottom.
      m_nImageMargins[i] = std::min(std::abs(static_cast<int>(m_nControlMargins[i] / m_fScale)), limits[i]);
    }
  }
  NeedUpdate();
}

// Needs a band, as the pointer is not checked. An inverted band draws nothing and hands over no
// cut lines either.
void ImageControlEx2::PaintBandOverlay(QPainter& painter) {
  const RECT b = m_pBand->GetPos();
  if (b.right - b.left < 0 || b.bottom - b.top < 0) return;
  const RECT& P = m_rcItem;
  const int W = P.right - P.left;
  const int H = P.bottom - P.top;
  dui::CRenderEngine::DrawColor(painter, RECT{P.left, P.top, P.left + W, b.top}, kOutsideShade);
  dui::CRenderEngine::DrawColor(painter, RECT{P.left, b.bottom, P.left + W, P.top + H}, kOutsideShade);
  // The side strips cover only the band's height, because the strips above and below already take
  // the full width; overlapping them would apply the shade twice at the corners.
  dui::CRenderEngine::DrawColor(painter, RECT{P.left, b.top, P.left + std::abs(b.left - P.left), b.bottom},
                                kOutsideShade);
  dui::CRenderEngine::DrawColor(painter, RECT{b.right, b.top, b.right + std::abs(P.right - b.right), b.bottom},
                                kOutsideShade);
  // Repeated on each paint so that the container's lines follow the band.
  HandCutLines(b);
  const int cx = (b.left + b.right) / 2;
  const int cy = (b.top + b.bottom) / 2;
  // The low four bits are the edge middles and the high four the corners. Corner handles are 6
  // pixels square, 2 of them outside the band, and the middle ones 5: for a band from 100 to 300
  // the top handle spans 198 to 203.
  const struct {
    WORD bit;
    RECT rect;
  } handles[] = {{0x10, {b.left - 2, b.top - 2, b.left + 4, b.top + 4}},
                 {0x20, {b.right - 4, b.top - 2, b.right + 2, b.top + 4}},
                 {0x40, {b.left - 2, b.bottom - 4, b.left + 4, b.bottom + 2}},
                 {0x80, {b.right - 4, b.bottom - 4, b.right + 2, b.bottom + 2}},
                 {0x01, {cx - 2, b.top - 2, cx + 3, b.top + 3}},
                 {0x04, {b.left - 2, cy - 3, b.left + 3, cy + 2}},
                 {0x08, {b.right - 3, cy - 3, b.right + 2, cy + 2}},
                 {0x02, {cx - 2, b.bottom - 3, cx + 3, b.bottom + 2}}};
  for (const auto& handle : handles) {
    if ((m_wHandleMask & handle.bit) != 0) {
      dui::CRenderEngine::DrawRoundRect(painter, handle.rect, kHandlePen, SIZE{0, 2}, kHandleColor);
    }
  }
}

// The band's edges become the dashed cut lines of the cut-line container holding the preview
// (its grandparent), in the order top, bottom, left, right of the edge mask.
void ImageControlEx2::HandCutLines(const RECT& b) {
  if (m_owner.kind != PreviewOwnerKind::kProCut && m_owner.kind != PreviewOwnerKind::kBatchEdgeClipping) return;
  if (dui::IsRectEmpty(b) || m_pParent == nullptr || m_pParent->GetParent() == nullptr) return;
  auto* container =
      static_cast<CVerLayoutUIProCut*>(m_pParent->GetParent()->GetInterface(QLatin1String(kVerLayoutUIProCutTag)));
  if (container == nullptr) return;
  // Lines from an earlier call would stay in the container, so an empty mask has to clear them.
  if (m_wEdgeMask == 0) {
    container->ClearCutLines();
    return;
  }
  const RECT G = container->GetPos();
  const int p = m_pParent->GetPadding().left;
  // Horizontal lines span the container's width moved right by the parent's left padding; vertical
  // lines span its full height. The kinds are tested directly against the edge mask, so they must
  // use the same bits as the kBandEdge constants in HitTestBand.
  const struct {
    BYTE kind;
    RECT line;
  } candidates[] = {{kCutLineTop, {G.left + p, b.top, G.right + p, b.top}},
                    {kCutLineBottom, {G.left + p, b.bottom, G.right + p, b.bottom}},
                    {kCutLineLeft, {b.left, G.top, b.left, G.bottom}},
                    {kCutLineRight, {b.right, G.top, b.right, G.bottom}}};
  // Chosen lines are packed to the front, each kind at the index of its line. With only left and
  // right in the mask, they take entries 0 and 1 and the other two stay zero.
  RECT lines[4]{};
  BYTE kinds[4]{};
  int count = 0;
  for (const auto& candidate : candidates) {
    if ((m_wEdgeMask & candidate.kind) == 0) continue;
    lines[count] = candidate.line;
    kinds[count] = candidate.kind;
    ++count;
  }
  const QBrush brush(Qt::black);
  const DWORD dashes[4] = {10, 10, 10, 10};
  container->SetCutLines(lines, kinds, &brush, 4, 4, dashes, 2);
}
