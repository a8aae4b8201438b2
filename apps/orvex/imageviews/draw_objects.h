// Freehand strokes and simple shapes the user drags over the page under the view's draw tools.
#pragma once

#include <win/types.h>

#include <QBrush>
#include <QPen>
#include <array>
#include <vector>

class QPainter;

class CDrawObject {
 public:
  virtual ~CDrawObject() = default;
  virtual void Draw(QPainter* painter) = 0;
  // Offsets the bounds.
  virtual void MoveBy(int dx, int dy);
  // Bounds from a to b, normalised.
  virtual void SetRect(POINT a, POINT b);
  // The bounds in the view's client pixels: the area to repaint.
  RECT* GetRect() { return &m_rect; }

 protected:
  RECT m_rect{};
};

// A freehand stroke: a polyline through the points the mouse gave.
class CDrawPen : public CDrawObject {
 public:
  // Colour 0xAARRGGBB; style 0 a square-capped pen of width, 1 dashed width 1, 2 dotted width 6,
  // anything else keeps the pen; dash 0 solid, 1 dash, 2 dot for the stroke itself.
  void SetPen(DWORD color, int style, int width, float unused, int dash);
  void AddPoint(int x, int y);
  // The points' bounding box grown by 200 pixels on every side; empty without points.
  void UpdateBounds();
  // One segment from each point to the next, round caps.
  void Draw(QPainter* painter) override;

  const QPen& GetPen() const { return m_pen; }
  const std::vector<POINT>& GetPoints() const { return m_points; }

 private:
  std::vector<POINT> m_points;
  QPen m_pen;
  int m_style = 0;
  DWORD m_color = 0;
  int m_width = 1;
  int m_dash = 0;
};

class CDrawShape : public CDrawObject {
 public:
  enum Type : int {
    kLine = 2,
    kRectangle = 4,
    kEllipse = 5,
    kRoundedRectangle = 6,
    kTriangle = 7,
  };

  // A line keeps its direction (press point to current point); other shapes are normalised.
  CDrawShape(int type, RECT rc);
  // Fill mode 0 outline only, 1 filled with fill, 2 filled with line and no outline, other
  // values neither; only the rounded rectangle is filled.
  void SetStyle(DWORD line, DWORD fill, int width, int fillMode, float unused, int penStyle);
  void SetRect(POINT a, POINT b) override;
  void Draw(QPainter* painter) override;

  // The triangle's corners: its apex at the press point, the base under it, as wide as twice
  // the drag.
  std::array<QPointF, 3> GetTriangle() const;
  const QPen& GetOutlinePen() const { return m_pen; }
  const QBrush& GetFillBrush() const { return m_brush; }

 private:
  QPen StrokePen() const;

  int m_type;
  QPen m_pen{Qt::NoPen};
  QBrush m_brush{Qt::NoBrush};
  int m_width = 1;
  DWORD m_color = 0;
  int m_penStyle = 0;
};
