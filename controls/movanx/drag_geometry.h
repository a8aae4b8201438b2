// The points of a shape dragged with the mouse: squared while Shift is held, triangles from the drag.
#pragma once

#include <win/types.h>

struct DragPoints {
  POINT p1;
  POINT p2;
  POINT p3;
};

// From the button-down point to the mouse, with the mouse flags of the move.
DragPoints drag_points(int tool, UINT flags, POINT start, POINT mouse);
