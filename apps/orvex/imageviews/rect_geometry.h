// Small rectangle helpers the views share.
#pragma once

#include <win/types.h>

#include <utility>

// The rectangle with left <= right and top <= bottom.
inline RECT NormalizedRect(RECT rect) {
  if (rect.right < rect.left) std::swap(rect.left, rect.right);
  if (rect.bottom < rect.top) std::swap(rect.top, rect.bottom);
  return rect;
}
