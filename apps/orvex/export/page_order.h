// The page-order window's rules: where a move button takes a page, and where the preview of the
// selected page sits in its panel.
#pragma once

#include <win/types.h>

enum class PageMove {
  kTop,
  kUp,
  kDown,
  kBottom
};

// The index the page at index goes to in a list of count pages; -1 when the move does nothing.
int PageMoveTarget(PageMove move, int index, int count);

// The preview's rectangle in a panel of panel's size for an image of image's size: a wide image
// fills the panel's width and 5 pixels beyond each side with its height centred, any other its
// height and 5 pixels above and below with its width centred (truncated).
RECT PagePreviewRect(SIZE image, SIZE panel);
