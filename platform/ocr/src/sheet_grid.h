// The spreadsheet writers' view of a page: a row per line, cells split at wide gaps, within limits.
#pragma once

#include <string>
#include <vector>

#include "ocr/engine.h"

namespace ocr {

struct SheetLimits {
  int rows = 0;
  int columns = 0;
  int cell_characters = 0;  // UTF-16 units
};

inline constexpr SheetLimits kXlsLimits = {65536, 256, 32767};
inline constexpr SheetLimits kXlsxLimits = {1048576, 16384, 32767};

struct Sheet {
  std::string name;
  std::vector<std::vector<std::string>> rows;  // UTF-8 cells
};

// The page's lines in reading order; what lies beyond the limits is cut, with a note each time.
Sheet sheet_of(const PageLayout& page, int page_index, const SheetLimits& limits, std::vector<std::string>& notes);

}  // namespace ocr
