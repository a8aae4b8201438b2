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

// One step of an adjustment level (kind 1 contrast, 2 sharpness, 3 brightness): the new level,
// whether its label is rewritten and whether the adjustment is applied. Contrast and brightness
// are clamped to -5 … 5 without applying; sharpness does not move past its limits at all.
struct AdjustStep {
  int level;
  bool relabel;
  bool apply;
};
AdjustStep StepAdjustLevel(int kind, int level, int step);

// JPEG quality of a save that names none, and of a rotation save: the page's own quality,
// except for imported pages and pages without one.
inline constexpr int kDefaultSaveQuality = 95;
int RotationSaveQuality(const ImageUnitCells& page);

// The applied colour kind after the adjustments were given up: the page's colour mode, 1 when
// its base image is gone, 4 on devices without a colour choice.
int ColourKindAfterReset(const ImageUnitCells& page, bool colourChoiceShown);

// The strength an intensity button (1 to 5) gives the conversion of the applied colour kind:
// shading removal (2) 0 to -4, seal (3) 0 to 4, threshold (5) 1 to 5; any other kind keeps the
// current strength.
int IntensityForButton(int button, int colourKind, int current);

// The save-dialog process mode of a colour option name; 0 for a name that is none.
int ColourSaveMode(QStringView option);

// The scale from picture pixels to the view of the formula regions: the smaller of the view's
// width and height ratios to the picture's; 0 for a picture without size.
float FormulaRegionScale(int viewWidth, int viewHeight, int imageWidth, int imageHeight);

}  // namespace main_window_pages
