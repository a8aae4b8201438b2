// The XLSX writer through libxlsxwriter: a worksheet per page.
#include <xlsxwriter.h>

#include "sheet_grid.h"
#include "writers.h"

namespace ocr {

// Fills a libxlsxwriter workbook with a worksheet per page, cut to the XLSX limits, which the
// library writes out on closing. Once the workbook exists, a failure or cancel does not return at
// once: it is stored in result, which ends the loops, so that workbook_close is reached and frees
// the workbook.
Result write_xlsx(const std::string& path, const std::vector<PageLayout>& pages,
                  const std::filesystem::path& working_folder, const PageWritten& written) {
  // The tmpdir option is a non-const char pointer, so it needs a string of our own that can be
  // written to.
  std::string working = working_folder.string();
  lxw_workbook_options options{};
  options.tmpdir = working.data();
  lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
  if (workbook == nullptr) return Result::failure("the workbook " + path + " could not be made");
  Result result;
  for (std::size_t index = 0; index < pages.size() && result.ok(); ++index) {
    const Sheet sheet = sheet_of(pages[index], static_cast<int>(index), kXlsxLimits, result.notes);
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook, sheet.name.c_str());
    if (worksheet == nullptr) result = Result::failure("the worksheet " + sheet.name + " could not be added");
    // The test of result also keeps a null worksheet from being written to.
    for (std::size_t row = 0; row < sheet.rows.size() && result.ok(); ++row) {
      for (std::size_t column = 0; column < sheet.rows[row].size(); ++column) {
        if (worksheet_write_string(worksheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                   sheet.rows[row][column].c_str(), nullptr) != LXW_NO_ERROR) {
          result = Result::failure("a cell of " + sheet.name + " could not be written");
          // Leaves the column loop only; the row and page loops end by their own test of result.
          break;
        }
      }
    }
    if (result.ok() && !written(static_cast<int>(index))) result = Result::cancellation();
  }
  // Closing writes the file; it frees the workbook whatever happened before.
  const lxw_error closed = workbook_close(workbook);
  // An earlier failure or cancel is returned in preference to an error from closing.
  if (result.ok() && closed != LXW_NO_ERROR) {
    return Result::failure("the workbook " + path + " could not be written: " + lxw_strerror(closed));
  }
  return result;
}

}  // namespace ocr
