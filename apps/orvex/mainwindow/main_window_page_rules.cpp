// Rules about pages the main window applies when it shows one.
#include "main_window_page_rules.h"

#include <win/text.h>

#include <filesystem>
#include <system_error>

namespace main_window_pages {

namespace {

// Answers questions about a page, an adjustment level or a colour option from the values passed
// in. Nothing here keeps state: callers store the levels and kinds they get back. The one look
// outside is at the disk, where an empty path or a file system error counts as a missing file
// instead of throwing.
bool FileExists(const std::u16string& path) {
  if (path.empty()) return false;
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(win::utf16_to_utf8(path)), error);
}

}  // namespace

bool AuxProcessingAvailable(const PageList& pages, int index, bool partner_found) {
  if (index < 0) return false;
  const auto page = pages.copy(static_cast<std::size_t>(index));
  if (!page || !FileExists(page->basePath) || !FileExists(page->sourcePath)) return false;
  switch (page->scanStyle) {
    case 2: {
      for (const JW_Point2f& corner : page->outline.Corners) {
        if (corner.x != 0) return true;
      }
      return false;
    }
    // Only a positive pairFlag makes the answer depend on the partner.
    case 1: return page->pairFlag <= 0 || partner_found;
    default: return false;
  }
}

QString AdjustLevelText(int level) { return level > 0 ? QStringLiteral("+%1").arg(level) : QString::number(level); }

int ContrastForView(int level) { return (level + 10) * 10; }
int SharpnessForView(int level) { return level * 40; }

AdjustStep StepAdjustLevel(int kind, int level, int step) {
  constexpr int kLimit = 5;
  if (kind == 2) {
    // The test looks at the level before the step, so the limit holds for steps of one; from 4, a
    // step of 2 would give 6.
    if ((step < 0 && level <= -kLimit) || (step > 0 && level >= kLimit)) return {level, false, false};
    return {level + step, true, true};
  }
  const int stepped = level + step;
  // From 5 a step of 1 gives 6 and comes back as 5 with apply false; from 4 it reaches 5 and is
  // applied.
  if (stepped > kLimit) return {kLimit, true, false};
  if (stepped < -kLimit) return {-kLimit, true, false};
  return {stepped, true, true};
}

int RotationSaveQuality(const ImageUnitCells& page) {
  if (!page.importBasePath.empty() || page.procParam.quality <= 0) return kDefaultSaveQuality;
  return page.procParam.quality;
}

int ColourKindAfterReset(const ImageUnitCells& page, bool colourChoiceShown) {
  if (!colourChoiceShown) return 4;
  if (!FileExists(page.basePath)) return 1;
  return page.colorMode;
}

// Button 3 makes step 2, which gives -2 for kind 2, 2 for kind 3 and 3 for kind 5.
int IntensityForButton(int button, int colourKind, int current) {
  const int step = button - 1;
  switch (colourKind) {
    case 2: return -step;
    case 3: return step;
    case 5: return step + 1;
    default: return current;
  }
}

int ColourSaveMode(QStringView option) {
  static constexpr struct {
    const char16_t* name;
    int mode;
  } kModes[] = {{u"pic_color", 3}, {u"pic_gray", 6},       {u"pic_throld", 7}, {u"pic_auto", 10},
                {u"pic_seal", 5},  {u"pic_unchanged", 12}, {u"pic_shading", 4}};
  for (const auto& row : kModes) {
    if (option == QStringView(row.name)) return row.mode;
  }
  return 0;
}

float FormulaRegionScale(int viewWidth, int viewHeight, int imageWidth, int imageHeight) {
  if (imageWidth <= 0 || imageHeight <= 0) return 0.0f;
  const float across = static_cast<float>(viewWidth) / static_cast<float>(imageWidth);
  const float down = static_cast<float>(viewHeight) / static_cast<float>(imageHeight);
  // An 800 by 600 view of a 1600 by 2400 picture gives 0.5 across and 0.25 down; 0.25 is taken, so
  // the whole picture fits.
  return down > across ? across : down;
}

}  // namespace main_window_pages
