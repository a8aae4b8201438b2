// The XLS writer: a BIFF8 workbook in a compound file, a worksheet per page.
#include <win/replacing_file.h>

#include "biff8_workbook.h"
#include "compound_file.h"
#include "sheet_grid.h"
#include "writers.h"

namespace ocr {

// Builds the sheets of all pages within the XLS limits, then the whole workbook in memory, and
// writes it in a single call at the end. A cancel from written therefore comes before the path is
// touched. The notes about cut content travel in the returned result.
Result write_xls(const std::string& path, const std::vector<PageLayout>& pages, const PageWritten& written) {
  Result result;
  std::vector<Sheet> sheets;
  for (std::size_t index = 0; index < pages.size(); ++index) {
    sheets.push_back(sheet_of(pages[index], static_cast<int>(index), kXlsLimits, result.notes));
    if (!written(static_cast<int>(index))) return Result::cancellation();
  }
  const std::vector<std::uint8_t> file = compound_file("Workbook", biff8_workbook(sheets));
  if (win::write_whole_file(path, file.data(), file.size()) != win::WholeFileWrite::written) {
    return Result::failure("the workbook could not be written to " + path);
  }
  return result;
}

}  // namespace ocr
