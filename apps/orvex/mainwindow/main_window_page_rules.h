// Rules about pages the main window applies when it shows one: whether auxiliary colour
// processing is offered, and the adjustment levels.
#pragma once

#include <page_list.h>

#include <QString>

namespace main_window_pages {

// Whether the page at index has what auxiliary colour processing starts from; partner_found
// tells whether the other half of its spread is in the list.
bool AuxProcessingAvailable(const PageList& pages, int index, bool partner_found);

// The text of an adjustment level: a plus sign only for positive levels.
QString AdjustLevelText(int level);
// What the picture view takes for the levels: contrast 50 … 150 (100 neutral), sharpness
// -200 … 200.
int ContrastForView(int level);
int SharpnessForView(int level);

}  // namespace main_window_pages
