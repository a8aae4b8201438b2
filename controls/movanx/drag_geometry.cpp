// The points of a shape dragged with the mouse.
#include "drag_geometry.h"

#include <algorithm>
#include <cstdlib>

#include "draw_shape.h"

namespace {

bool is_closed_shape(int tool) { return tool >= 10 && tool <= 24; }

// Point 2 moved onto the square through the start point, towards the mouse.
POINT squared(POINT start, POINT mouse) {
  const int d = std::min(std::abs(mouse.x - start.x), std::abs(mouse.y - start.y));
  return {start.x + (mouse.x >= start.x ? d : -d), start.y + (mouse.y >= start.y ? d : -d)};
}

// Vertex 1 on the top edge near its middle, vertices 2 and 3 the bottom right and bottom left corners.
DragPoints triangle(POINT from, POINT to) {
  const int x0 = from.x, y0 = from.y, x1 = to.x, y1 = to.y;
  const int h = std::abs(x1 - x0) / 2;
  if (x1 >= x0 && y1 >= y0) return {{x0 + h, y0}, {x1, y1}, {x0, y1}};
  if (x1 <= x0 && y1 >= y0) return {{x0 - h, y0}, {x0, y1}, {x1, y1}};
  if (x1 <= x0 && y1 <= y0) return {{x0 - h, y1}, {x0, y0}, {x1, y0}};
  return {{x1 - h, y1}, {x1, y0}, {x0, y0}};
}

}  // namespace

DragPoints drag_points(int tool, UINT flags, POINT start, POINT mouse) {
  const POINT end = (flags & MK_SHIFT) != 0 && is_closed_shape(tool) ? squared(start, mouse) : mouse;
  if (tool >= shape_kind::triangle_first && tool <= shape_kind::triangle_last) return triangle(start, end);
  return {start, end, {0, 0}};
}
