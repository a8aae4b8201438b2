// The page record: one page of the working document with its files, capture settings and geometry.
#pragma once

#include <jwapp/jwapp.h>

#include <cstdint>
#include <string>

// Records are copied whole between the scan window, the merge, the import thread and the
// page list; every field has value semantics, so a copy never shares anything with its source.
struct ImageUnitCells {
  std::u16string sourcePath;      // the camera's unprocessed capture; empty for imported pages
  std::u16string basePath;        // base image for re-cutting and colour processing
  std::u16string importBasePath;  // an imported page's copy in the import folder
  std::u16string filePath;        // the displayed file: the page's identity
  std::u16string previewPath;     // what the scan window's strip shows; a video's icon
  std::int32_t dpi = 0;
  // One block of eight integers, always copied as a unit.
  std::int32_t imageKind = 0;
  std::int32_t scanStyle = 0;
  std::int32_t colorMode = 0;
  std::int32_t recutMode = 0;
  std::int32_t nominalWidth = 0;
  std::int32_t pairFlag = 0;
  std::int32_t prevFlag = 0;
  std::int32_t spare = 0;
  std::int32_t isVideo = 0;
  PageCorners outline{};
  IMG_PROCESS_PARAM procParam = default_process_param();
  PageEdgeSet edges{};
  std::int32_t synthesis = 0;
  std::int32_t paperType = 0;  // read as one byte: 0 A4, 1 A3
  std::int32_t synthOrientation = 0;
  std::uint8_t splitOrder = 1;  // 0 not split, 1 forward, 2 reverse
  std::int32_t width = 0;
  std::int32_t height = 0;

  static constexpr std::int32_t kDefaultQuality = 70;
  static constexpr std::int32_t kDefaultProcessMode = 2;

 private:
  static constexpr IMG_PROCESS_PARAM default_process_param() {
    IMG_PROCESS_PARAM param{};
    param.quality = kDefaultQuality;
    param.mode = kDefaultProcessMode;
    return param;
  }
};

// Blocks copied byte for byte from the camera engine's results.
static_assert(sizeof(PageCorners) == 36);
static_assert(sizeof(IMG_PROCESS_PARAM) == 88);
static_assert(offsetof(IMG_PROCESS_PARAM, mode) == 0x4C);
static_assert(sizeof(PageEdgeSet) == 81360);

// The unit of a selection handed to batch tools: a page's displayed file and its list position.
struct IMG_INDEX_PATH {
  std::u16string path;
  int index = -1;
};
