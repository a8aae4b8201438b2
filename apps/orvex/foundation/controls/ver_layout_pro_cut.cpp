// CVerLayoutUIProCut: cut lines over the image view, dragged to move the edges of its band.
#include "controls/ver_layout_pro_cut.h"

#include <QPainter>
#include <algorithm>

#include <dui/paint_manager.h>
#include <dui/runtime.h>

#include "app_paths.h"
#include "controls/rubber_band.h"
#include "public_data.h"

namespace {

using namespace dui;

constexpr int kHitSlack = 5;  // a line can be grabbed this far either side of it
constexpr int kCenterMarkSize = 30;

// Every kind other than top and bottom gets the horizontal arrows, so callers pass draggable kinds
// only; HitTest filters before calling.
UiCursor cursor_of(int kind) {
  return kind == kCutLineTop || kind == kCutLineBottom ? UiCursor::SizeNS : UiCursor::SizeWE;
}

// SetCutLines stores any kind it is given, so this check keeps the others from being grabbed.
bool is_draggable(int kind) {
  return kind == kCutLineTop || kind == kCutLineBottom || kind == kCutLineLeft || kind == kCutLineRight;
}

// An edge dragged past its opposite leaves the rectangle inverted, for example left 120 and right
// 100. Swapping gives 100 to 120, the ordered form the intersection with the view needs.
RECT normalised(RECT rect) {
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  return rect;
}

}  // namespace

CVerLayoutUIProCut::CVerLayoutUIProCut()
    : m_centerMark(QString::fromStdU16String(CPublicData::GetModulePath() + u"skin/procut_left_center.png")) {}

QString CVerLayoutUIProCut::GetClass() const { return QStringLiteral("VerLayoutUIProCut"); }

void* CVerLayoutUIProCut::GetInterface(const QString& name) {
  if (name == QLatin1String(kVerLayoutUIProCutTag)) return this;
  return CVerticalLayoutUI::GetInterface(name);
}

void CVerLayoutUIProCut::SetCutLines(const RECT* lines, const BYTE* kinds, const QBrush* brush, int count,
                                     int dashCount, const DWORD* dashes, int width) {
  if (count <= 0 || lines == nullptr || kinds == nullptr) return;
  // The count is compared first, so std::equal never reads past the caller's array. Kinds, brush
  // and dashes take no part in the comparison. After ClearCutLines the held list is empty, so the
  // same lines are accepted again.
  const bool unchanged =
      static_cast<std::size_t>(count) == m_lines.size() &&
      std::equal(m_lines.begin(), m_lines.end(), lines, [](const RECT& a, const RECT& b) { return EqualRect(a, b); });
  if (unchanged) return;
  m_lines.clear();
  m_hitAreas.clear();
  for (int i = 0; i < count; ++i) {
    m_lines.push_back(lines[i]);
    // Growing all four sides gives even a line without thickness an area: (10, 50) to (200, 50)
    // becomes (5, 45) to (205, 55).
    const RECT area{lines[i].left - kHitSlack, lines[i].top - kHitSlack, lines[i].right + kHitSlack,
                    lines[i].bottom + kHitSlack};
    m_hitAreas.emplace(kinds[i], area);  // a kind keeps its first area
  }
  QPen pen(brush != nullptr ? *brush : QBrush(Qt::black), width);
  // Qt's default square cap would lengthen each dash by half the pen width at both ends.
  pen.setCapStyle(Qt::FlatCap);
  if (dashCount > 0 && dashes != nullptr && width > 0) {
    // Qt counts dashes in pen widths, the pattern is given in pixels.
    QList<qreal> pattern;
    // With a pen 2 wide, a dash of 6 pixels becomes 3. The width check above keeps this from
    // dividing by zero.
    for (int i = 0; i < dashCount; ++i) pattern.append(static_cast<qreal>(dashes[i]) / width);
    pen.setDashPattern(pattern);
  }
  m_pen = pen;
  m_nPenWidth = width;
  NeedUpdate();
}

void CVerLayoutUIProCut::ClearCutLines() {
  m_lines.clear();
  Invalidate();
}

void CVerLayoutUIProCut::ShowCenterMark(bool show) {
  m_bShowCenterMark = show;
  Invalidate();
}

void CVerLayoutUIProCut::DoPaint(QPainter& painter, const RECT& rcPaint) {
  CVerticalLayoutUI::DoPaint(painter, rcPaint);
  painter.save();
  // The solid white line underneath shows through the gaps of the dashed pen.
  const QPen under(QColor(255, 255, 255), 2);
  for (const RECT& line : m_lines) {
    const QLine segment(line.left, line.top, line.right, line.bottom);
    painter.setPen(under);
    painter.drawLine(segment);
    if (m_pen) {
      painter.setPen(*m_pen);
      painter.drawLine(segment);
    }
  }
  if (m_bShowCenterMark && m_pImageView != nullptr && !m_centerMark.isNull()) {
    const RECT view = m_pImageView->GetViewControl()->GetPos();
    const int x = (view.left + view.right) / 2 - kCenterMarkSize / 2;
    const int y = (view.top + view.bottom) / 2 - kCenterMarkSize / 2;
    painter.drawImage(QRect(x, y, kCenterMarkSize, kCenterMarkSize), m_centerMark);
  }
  painter.restore();
}

// Returns the kind under the point, or 0 for none, and sets the cursor to match as a side effect.
// The map runs in ascending kind order, so where areas overlap at a corner, top (1) wins over left
// (4).
int CVerLayoutUIProCut::HitTest(POINT point) {
  for (const auto& [kind, area] : m_hitAreas) {
    if (!is_draggable(kind) || !PtInRect(area, point)) continue;
    if (m_pManager) m_pManager->SetCursor(cursor_of(kind));
    return kind;
  }
  if (m_pManager) m_pManager->SetCursor(UiCursor::Arrow);
  return 0;
}

// Moves one band edge to the pointer and keeps the result inside the view. The image view must be
// set; DoEvent checks that before calling.
void CVerLayoutUIProCut::DragTo(POINT point) {
  RubberBandControl* band = m_pImageView->GetRubberBand();
  if (band == nullptr) return;
  const RECT view = m_pImageView->GetViewControl()->GetPos();
  RECT rect = band->GetPos();
  switch (m_nDragKind) {
    case kCutLineTop: rect.top = point.y; break;
    case kCutLineBottom: rect.bottom = point.y; break;
    case kCutLineLeft: rect.left = point.x; break;
    case kCutLineRight: rect.right = point.x; break;
    default: return;
  }
  RECT clipped{};
  // An empty overlap counts as failure, so an edge dropped exactly on its opposite comes here too.
  // With a band from 100 to 300, a failing left drag gives left = right = 300.
  if (!IntersectRect(&clipped, normalised(rect), view)) {
    // Dragged past the view: the band collapses onto the edge opposite the dragged one.
    clipped = band->GetPos();
    switch (m_nDragKind) {
      case kCutLineTop: clipped.top = clipped.bottom; break;
      case kCutLineBottom: clipped.bottom = clipped.top; break;
      case kCutLineLeft: clipped.left = clipped.right; break;
      case kCutLineRight: clipped.right = clipped.left; break;
      default: break;
    }
  }
  // One side with length is enough: a collapsed band of width 0 and height 80 is still applied,
  // while one empty both ways is ignored.
  if (clipped.right - clipped.left > 0 || clipped.bottom - clipped.top > 0) {
    band->SetBandRect(clipped.left, clipped.top, clipped.right, clipped.bottom);
    m_pImageView->GetViewControl()->NeedUpdate();
  }
}

void CVerLayoutUIProCut::DoEvent(TEventUI& event) {
  // Cursor requests stop here, before the base class; HitTest or the running drag sets the cursor
  // on the other events.
  if (event.Type == UIEVENT_SETCURSOR) return;
  CVerticalLayoutUI::DoEvent(event);
  if (m_pImageView == nullptr) return;
  int hit = 0;
  if (m_nDragKind != 0) {
    if (m_pManager) m_pManager->SetCursor(cursor_of(m_nDragKind));
    // During a drag the held kind stands in for a hit test, so the pointer may leave the narrow
    // grab area without losing the line.
    hit = m_nDragKind;
  } else {
    hit = HitTest(event.ptMouse);
  }
  switch (event.Type) {
    case UIEVENT_BUTTONUP: m_nDragKind = 0; break;
    case UIEVENT_BUTTONDOWN:
      if (hit != 0) m_nDragKind = hit;
      break;
    case UIEVENT_MOUSEMOVE:
      if (m_nDragKind == 0) break;
      // The button may have been released where no button-up reached this control. The drag ends
      // only when neither the key state nor the event's flags show the left button down.
      if (!dui::IsKeyDown(VK_LBUTTON) && !(event.wKeyState & MK_LBUTTON)) {
        m_nDragKind = 0;
        break;
      }
      DragTo(event.ptMouse);
      break;
    default: break;
  }
}
