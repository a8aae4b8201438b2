// The Workbook stream of an Excel 97-2003 file (BIFF8) with text cells.
#pragma once

#include <cstdint>
#include <vector>

#include "sheet_grid.h"

namespace ocr {

// Globals (fonts, formats, sheet list, shared strings) then a worksheet substream per sheet; the
// sheets keep within kXlsLimits.
std::vector<std::uint8_t> biff8_workbook(const std::vector<Sheet>& sheets);

}  // namespace ocr
