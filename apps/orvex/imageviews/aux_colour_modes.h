// The auxiliary processing's colour-mode and intensity tables: which option gives which colour
// mode and save-dialog mode, the intensity levels by colour mode, and the levels a mode allows.
#pragma once

#include <optional>
#include <string_view>

#include <jwapp/jwapp.h>

// The save dialog's mode that records an intensity level.
inline constexpr int kAuxIntensityDialogMode = 9;

// The colour mode an option ("pic_gray", ...) chooses; nullopt for other names.
std::optional<int> AuxColourModeOfOption(std::u16string_view option);
// The save dialog's mode for a colour option or an intensity option ("PicIntensity1" .. 5); 0 for
// any other name, with which the dialog starts no worker.
int AuxSaveDialogMode(std::u16string_view option);
// The save dialog's mode that converts to a colour mode; 0 for an unknown mode.
int AuxSaveDialogModeOfColourMode(int mode);
// The level an intensity option sets in the colour state; nullopt keeps the level (other states or
// names).
std::optional<int> AuxIntensityLevel(std::u16string_view option, int colourState);
// Shading takes -4 .. 0, seal 0 .. 4, black and white 1 .. 5; other modes none.
bool AuxIntensityAllowed(int colourState, int level);
// The level an edge save gives a page by its colour mode; other modes keep level.
int EdgeSaveIntensity(int colourMode, int level);
