// Drawing objects on QPainter: the strokes with their dash styles, the shapes by type.
#include "imageviews/draw_objects.h"

#include <QPainter>
#include <algorithm>

#include "imageviews/rect_geometry.h"

namespace {

// Holds the geometry and look of strokes and shapes and paints them with QPainter. A stroke
// collects its points first and gets its bounds from a separate call; a shape takes its rectangle
// from two points and its look from SetStyle. Both Draw methods save and restore the painter, so
// their pens and brushes do not leak into later painting. Strokes and the plain shapes build their
// pen at draw time from the stored colour, width and dash; the rounded rectangle is the one that
// uses the stored m_pen and m_brush.
constexpr int kPenBoundsMargin = 200;

// Keeps the alpha byte, so 0x80FF0000 paints a half-transparent red.
QColor colour_of(DWORD argb) { return QColor::fromRgba(argb); }

// One colour value means one colour: the outline pens and fill brushes read it as 0xAARRGGBB
// like the strokes, with the alpha byte ignored as a pen of the desktop's drawing would.
QColor opaque_colour_of(DWORD argb) { return QColor::fromRgb(argb | 0xFF000000); }

Qt::PenStyle dash_of(int dash) {
  switch (dash) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    default: return Qt::SolidLine;
  }
}

}  // namespace

// Both corners shift by the same amount, so the size and a line's direction are kept.
void CDrawObject::MoveBy(int dx, int dy) {
  m_rect = RECT{m_rect.left + dx, m_rect.top + dy, m_rect.right + dx, m_rect.bottom + dy};
}

void CDrawObject::SetRect(POINT a, POINT b) { m_rect = NormalizedRect(RECT{a.x, a.y, b.x, b.y}); }

// Fills two separate looks: m_pen, which GetPen hands out, and the colour, width and dash that
// Draw reads. Styles 1 and 2 fix the width in m_pen, yet Draw still uses the width passed here.
void CDrawPen::SetPen(DWORD color, int style, int width, float, int dash) {
  m_style = style;
  m_color = color;
  m_width = width;
  m_dash = dash;
  switch (style) {
    case 0: m_pen = QPen(QBrush(opaque_colour_of(color)), width, Qt::SolidLine, Qt::SquareCap); break;
    case 1: m_pen = QPen(opaque_colour_of(color), 1, Qt::DashLine); break;
    case 2: m_pen = QPen(opaque_colour_of(color), 6, Qt::DotLine); break;
    default: break;
  }
}

// Leaves m_rect alone: call UpdateBounds after adding points, before the bounds are used.
void CDrawPen::AddPoint(int x, int y) { m_points.push_back(POINT{x, y}); }

void CDrawPen::UpdateBounds() {
  if (m_points.empty()) {
    m_rect = RECT{};
    return;
  }
  // Starts from the first point, not from zeros, which would pull the box to the origin. Points
  // (100,100) and (300,150) end as {-100,-100,500,350}, so negative edges are normal.
  RECT bounds{m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y};
  for (const POINT& p : m_points) {
    bounds.left = std::min(bounds.left, p.x);
    bounds.top = std::min(bounds.top, p.y);
    bounds.right = std::max(bounds.right, p.x);
    bounds.bottom = std::max(bounds.bottom, p.y);
  }
  m_rect = RECT{bounds.left - kPenBoundsMargin, bounds.top - kPenBoundsMargin, bounds.right + kPenBoundsMargin,
                bounds.bottom + kPenBoundsMargin};
}

void CDrawPen::Draw(QPainter* painter) {
  if (painter == nullptr || m_points.size() < 2) return;
  painter->save();
  // The segments are drawn one by one; the round caps close the gaps where they meet at an angle.
  painter->setPen(QPen(colour_of(m_color), m_width, dash_of(m_dash), Qt::RoundCap));
  for (std::size_t i = 1; i < m_points.size(); ++i) {
    painter->drawLine(QPointF(m_points[i - 1].x, m_points[i - 1].y), QPointF(m_points[i].x, m_points[i].y));
  }
  painter->restore();
}

// A line must not be normalised: from (50,90) to (10,20) it would come out mirrored.
CDrawShape::CDrawShape(int type, RECT rc) : m_type(type) { m_rect = type == kLine ? rc : NormalizedRect(rc); }

void CDrawShape::SetRect(POINT a, POINT b) {
  const RECT rect{a.x, a.y, b.x, b.y};
  m_rect = m_type == kLine ? rect : NormalizedRect(rect);
}

void CDrawShape::SetStyle(DWORD line, DWORD fill, int width, int fillMode, float, int penStyle) {
  m_width = width;
  m_color = line;
  m_penStyle = penStyle;
  const QPen outline(opaque_colour_of(line), width, dash_of(penStyle));
  switch (fillMode) {
    case 0:
      m_pen = outline;
      m_brush = QBrush(Qt::NoBrush);
      break;
    case 1:
      m_pen = outline;
      m_brush = QBrush(opaque_colour_of(fill));
      break;
    // The line colour becomes the fill here, and the fill argument is ignored.
    case 2:
      m_pen = QPen(Qt::NoPen);
      m_brush = QBrush(opaque_colour_of(line));
      break;
    default:
      m_pen = QPen(Qt::NoPen);
      m_brush = QBrush(Qt::NoBrush);
      break;
  }
}

QPen CDrawShape::StrokePen() const { return QPen(colour_of(m_color), m_width, dash_of(m_penStyle)); }

// The rectangle {100,50,160,120} is 60 wide and gives (100,50), (160,120) and (40,120), which
// centres the apex over the base.
std::array<QPointF, 3> CDrawShape::GetTriangle() const {
  const RECT& r = m_rect;
  const int width = r.right - r.left;
  return {QPointF(r.left, r.top), QPointF(r.right, r.bottom), QPointF(r.right - 2 * width, r.bottom)};
}

void CDrawShape::Draw(QPainter* painter) {
  if (painter == nullptr) return;
  painter->save();
  const RECT& r = m_rect;
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  painter->setPen(StrokePen());
  painter->setBrush(Qt::NoBrush);
  switch (m_type) {
    case kLine: painter->drawLine(QPointF(r.left, r.top), QPointF(r.right, r.bottom)); break;
    case kRectangle: painter->drawRect(QRectF(r.left, r.top, width, height)); break;
    case kEllipse: painter->drawEllipse(QRectF(r.left, r.top, width, height)); break;
    case kRoundedRectangle:
      // The corner ellipse is a third of the size; Qt takes its radii, half of that.
      painter->setPen(m_pen);
      painter->setBrush(m_brush);
      // The division by 3 is in whole pixels, then halved: a 90 x 60 shape gets radii 15 and 10.
      painter->drawRoundedRect(QRectF(r.left, r.top, width, height), (width / 3) / 2.0, (height / 3) / 2.0);
      break;
    case kTriangle: {
      const auto corners = GetTriangle();
      painter->drawLine(corners[0], corners[1]);
      painter->drawLine(corners[1], corners[2]);
      painter->drawLine(corners[2], corners[0]);
      break;
    }
    default: break;
  }
  painter->restore();
}
