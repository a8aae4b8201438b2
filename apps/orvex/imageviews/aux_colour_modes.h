// The auxiliary processing's tables: the colour mode of each save-dialog mode, and the intensity
// levels each colour mode allows.
#pragma once

#include <optional>
#include <string_view>

#include <jwapp/jwapp.h>

// The save dialog's mode that records an intensity level.
inline constexpr int kAuxIntensityDialogMode = 9;

// The colour mode a save-dialog process mode converts to (3 colour .. 12 unchanged); nullopt for
// the other modes.
std::optional<int> AuxColourModeOfDialogMode(int dialogMode);
// Shading takes -4 .. 0, seal 0 .. 4, black and white 1 .. 5; other modes none.
bool AuxIntensityAllowed(int colourState, int level);
