// The size a page preview is shown at inside its panel.
#pragma once

#include <win/types.h>

// 0 x 0 without a positive page; a page larger than the panel in either direction is scaled
// down by the smaller of the two ratios (truncated); a smaller one keeps its size.
SIZE FitPreviewSize(SIZE page, SIZE panel);
