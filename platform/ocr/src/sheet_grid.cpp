// Pages as grids of cells for the spreadsheet writers.
#include "sheet_grid.h"

#include <win/text.h>

namespace ocr {

namespace {

// Words further apart than this many line heights stand in different cells.
constexpr double kCellGapPerLineHeight = 1.5;

std::vector<std::string> cells_of(const Line& line) {
  std::vector<std::string> cells;
  const int wide_gap = static_cast<int>(line.box.height() * kCellGapPerLineHeight);
  for (std::size_t at = 0; at < line.words.size(); ++at) {
    const Word& word = line.words[at];
    // The first word opens a cell, so back() below has one to add to. Overlapping boxes give a
    // negative gap and are joined.
    if (at == 0 || word.box.left - line.words[at - 1].box.right > wide_gap) {
      cells.push_back(word.text);
    } else {
      cells.back() += ' ' + word.text;
    }
  }
  return cells;
}

// Cut to the limit without parting a surrogate pair.
bool cut_cell(std::string& cell, int limit) {
  std::u16string units = win::utf8_to_utf16(cell);
  // The limit counts UTF-16 units, so the UTF-8 length of the cell would not do.
  if (units.size() <= static_cast<std::size_t>(limit)) return false;
  std::size_t keep = static_cast<std::size_t>(limit);
  // A high surrogate in the last place would lose its other half, so it goes too: a limit of 32767
  // then keeps 32766 units.
  if (units[keep - 1] >= 0xD800 && units[keep - 1] < 0xDC00) --keep;
  units.resize(keep);
  cell = win::utf16_to_utf8(units);
  return true;
}

}  // namespace

Sheet sheet_of(const PageLayout& page, int page_index, const SheetLimits& limits, std::vector<std::string>& notes) {
  Sheet sheet;
  sheet.name = "Page " + std::to_string(page_index + 1);
  const std::string where = "page " + std::to_string(page_index + 1) + ": ";
  bool rows_cut = false;
  for (const Paragraph& paragraph : page.paragraphs) {
    for (const Line& line : paragraph.lines) {
      // The remaining lines are only flagged, which gives one note for the page instead of one for
      // each line.
      if (sheet.rows.size() == static_cast<std::size_t>(limits.rows)) {
        rows_cut = true;
        continue;
      }
      std::vector<std::string> cells = cells_of(line);
      if (cells.size() > static_cast<std::size_t>(limits.columns)) {
        notes.push_back(where + "cells beyond column " + std::to_string(limits.columns) + " were dropped");
        // Dropped before the cells are cut, so no note is made about a cell that is not kept.
        cells.resize(limits.columns);
      }
      for (std::string& cell : cells) {
        if (cut_cell(cell, limits.cell_characters)) {
          notes.push_back(where + "a cell was cut to " + std::to_string(limits.cell_characters) + " characters");
        }
      }
      // A line without words still takes a row, an empty one.
      sheet.rows.push_back(std::move(cells));
    }
  }
  if (rows_cut) notes.push_back(where + "lines beyond row " + std::to_string(limits.rows) + " were dropped");
  return sheet;
}

}  // namespace ocr
