// The auxiliary processing's colour-mode and intensity tables.
#include "imageviews/aux_colour_modes.h"

#include <array>

namespace {

struct ColourOption {
  std::u16string_view option;
  int mode;
  int dialogMode;
};

constexpr std::array<ColourOption, 7> kColourOptions{{
    {u"pic_unchanged", JW_COLOR_UNCHANGED, 12},
    {u"pic_color", JW_COLOR_COLOUR, 3},
    {u"pic_shading", JW_COLOR_SHADING, 4},
    {u"pic_seal", JW_COLOR_SEAL, 5},
    {u"pic_gray", JW_COLOR_GRAY, 6},
    {u"pic_throld", JW_COLOR_BLACK_WHITE, 7},
    {u"pic_auto", JW_COLOR_AUTO, 10},
}};

constexpr std::array<std::u16string_view, 5> kIntensityOptions{u"PicIntensity1", u"PicIntensity2", u"PicIntensity3",
                                                               u"PicIntensity4", u"PicIntensity5"};

std::optional<int> IntensityPosition(std::u16string_view option) {
  for (std::size_t i = 0; i < kIntensityOptions.size(); ++i) {
    if (kIntensityOptions[i] == option) return static_cast<int>(i);
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> AuxColourModeOfOption(std::u16string_view option) {
  for (const ColourOption& entry : kColourOptions) {
    if (entry.option == option) return entry.mode;
  }
  return std::nullopt;
}

int AuxSaveDialogMode(std::u16string_view option) {
  for (const ColourOption& entry : kColourOptions) {
    if (entry.option == option) return entry.dialogMode;
  }
  return IntensityPosition(option) ? kAuxIntensityDialogMode : 0;
}

int AuxSaveDialogModeOfColourMode(int mode) {
  for (const ColourOption& entry : kColourOptions) {
    if (entry.mode == mode) return entry.dialogMode;
  }
  return 0;
}

std::optional<int> AuxIntensityLevel(std::u16string_view option, int colourState) {
  const std::optional<int> position = IntensityPosition(option);
  if (!position) return std::nullopt;
  switch (colourState) {
    case JW_COLOR_SHADING: return -*position;
    case JW_COLOR_SEAL: return *position;
    case JW_COLOR_BLACK_WHITE: return *position + 1;
    default: return std::nullopt;
  }
}

bool AuxIntensityAllowed(int colourState, int level) {
  switch (colourState) {
    case JW_COLOR_SHADING: return level >= -4 && level <= 0;
    case JW_COLOR_SEAL: return level >= 0 && level <= 4;
    case JW_COLOR_BLACK_WHITE: return level >= 1 && level <= 5;
    default: return false;
  }
}

int EdgeSaveIntensity(int colourMode, int level) {
  switch (colourMode) {
    case JW_COLOR_SHADING: return 0;
    case JW_COLOR_SEAL: return 2;
    case JW_COLOR_BLACK_WHITE: return 3;
    default: return level;
  }
}
