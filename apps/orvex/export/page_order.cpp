// Where a move button takes a page, and where the selected page's preview sits in its panel.
#include "export/page_order.h"

namespace {

// Two independent calculations without state: the new index of a moved page, and the preview
// rectangle that keeps the image's proportions apart from this overhang.
constexpr int kPreviewOverhang = 5;

}  // namespace

int PageMoveTarget(PageMove move, int index, int count) {
  if (index < 0 || index >= count) return -1;
  switch (move) {
    case PageMove::kTop: return index < 1 ? -1 : 0;
    case PageMove::kUp: return index < 1 ? -1 : index - 1;
    // With 3 pages, index 2 gives -1 and index 1 gives 2.
    case PageMove::kDown: return count == 1 || index == count - 1 ? -1 : index + 1;
    case PageMove::kBottom: return count == 1 || index == count - 1 ? -1 : count - 1;
  }
  return -1;
}

RECT PagePreviewRect(SIZE image, SIZE panel) {
  // Also keeps the divisions below from dividing by zero.
  if (image.cx <= 0 || image.cy <= 0) return RECT{0, 0, 0, 0};
  if (image.cx > image.cy) {
    // A 400 x 200 image in a 200 x 300 panel: scale 0.5, height 100, top 100, so the result is
    // {-5, 100, 205, 200}. A square image takes the other branch.
    const float scale = static_cast<float>(panel.cx) / image.cx;
    const int height = static_cast<int>(image.cy * scale);
    const int top = (panel.cy - height) / 2;
    return RECT{-kPreviewOverhang, top, panel.cx + kPreviewOverhang, top + height};
  }
  const float scale = static_cast<float>(panel.cy) / image.cy;
  const int width = static_cast<int>(image.cx * scale);
  const int left = (panel.cx - width) / 2;
  return RECT{left, -kPreviewOverhang, left + width, panel.cy + kPreviewOverhang};
}
