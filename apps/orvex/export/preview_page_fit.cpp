// Shrinking a page preview to fit its panel, keeping its proportions; a page that fits keeps its size.
#include "export/preview_page_fit.h"

#include <algorithm>

SIZE FitPreviewSize(SIZE page, SIZE panel) {
  if (page.cx <= 0 || page.cy <= 0) return SIZE{0, 0};
  if (page.cx <= panel.cx && page.cy <= panel.cy) return page;
  const float k = std::min(static_cast<float>(panel.cx) / page.cx, static_cast<float>(panel.cy) / page.cy);
  return SIZE{static_cast<int>(page.cx * k), static_cast<int>(page.cy * k)};
}
