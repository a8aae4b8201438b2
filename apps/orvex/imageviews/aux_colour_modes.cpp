// The auxiliary processing's colour-mode and intensity tables.
#include "imageviews/aux_colour_modes.h"

#include <array>

namespace {

// Two lookups over constant tables and ranges, sharing no state: one finds the colour mode of a
// dialog mode by linear search, the other checks a level against the range its colour state
// permits.
struct DialogColourMode {
  int dialogMode;
  int mode;
};

constexpr std::array<DialogColourMode, 7> kDialogModes{{
    {12, JW_COLOR_UNCHANGED},
    {3, JW_COLOR_COLOUR},
    {4, JW_COLOR_SHADING},
    {5, JW_COLOR_SEAL},
    {6, JW_COLOR_GRAY},
    {7, JW_COLOR_BLACK_WHITE},
    {10, JW_COLOR_AUTO},
}};

}  // namespace

std::optional<int> AuxColourModeOfDialogMode(int dialogMode) {
  for (const DialogColourMode& entry : kDialogModes) {
    if (entry.dialogMode == dialogMode) return entry.mode;
  }
  return std::nullopt;
}

bool AuxIntensityAllowed(int colourState, int level) {
  switch (colourState) {
    case JW_COLOR_SHADING: return level >= -4 && level <= 0;
    case JW_COLOR_SEAL: return level >= 0 && level <= 4;
    case JW_COLOR_BLACK_WHITE: return level >= 1 && level <= 5;
    // Colour, gray, automatic and unchanged all land here, so even level 0 is refused for them.
    default: return false;
  }
}
