// Rules about pages the main window applies when it shows one: whether auxiliary colour
// processing is offered, the partner half of a book spread, and the adjustment levels.
#pragma once

#include <page_list.h>

#include <QString>

namespace main_window_pages {

// Index of the other half of a spread (…L.jpg against …R.jpg, exact case), -1 when none.
int FindPairedPage(const PageList& pages, int index);
// Whether the page at index has what auxiliary colour processing starts from.
bool AuxProcessingAvailable(const PageList& pages, int index);

// The text of an adjustment level: a plus sign only for positive levels.
QString AdjustLevelText(int level);
// What the picture view takes for the levels: contrast 50 … 150 (100 neutral), sharpness
// -200 … 200.
int ContrastForView(int level);
int SharpnessForView(int level);

}  // namespace main_window_pages
