// The spreadsheet writers: recognised pages read back by openpyxl and xlrd, and the BIFF8 writer's
// records, container and limits on crafted layouts.
#include <gtest/gtest.h>

#include <test_support/files.h>
#include <test_support/temporary_folder.h>

#include "ocr/engine.h"
#include "recording_events.h"
#include "text_pages.h"
#include "writers.h"

namespace {

using ocr_test::run_program;
using ocr_test::Script;

const std::filesystem::path kDebianData = "/usr/share/tesseract-ocr/5/tessdata";
const ocr::PageWritten kAlwaysGoOn = [](int) { return true; };

// Every cell of every sheet, a line per row with cells separated by tabs, sheets by a form feed.
const char* const kXlrdCells =
    "import sys, xlrd\n"
    "book = xlrd.open_workbook(sys.argv[1])\n"
    "print('\\f'.join('\\n'.join('\\t'.join(str(c.value) for c in sheet.row(r)) for r in range(sheet.nrows))"
    " for sheet in book.sheets()))\n";
const char* const kOpenpyxlCells =
    "import sys, openpyxl\n"
    "book = openpyxl.load_workbook(sys.argv[1])\n"
    "print('\\f'.join('\\n'.join('\\t'.join(str(c or '') for c in row) for row in sheet.iter_rows(values_only=True))"
    " for sheet in book.worksheets))\n";

std::string cells_of(const char* script, const std::filesystem::path& file) {
  return run_program({"/usr/bin/python3", "-c", script, file.string()});
}

// A page of lines, each of words placed with the gaps given (in line heights of 20 pixels).
ocr::PageLayout crafted_page(const std::vector<std::vector<std::string>>& lines, double gap = 0.3) {
  ocr::PageLayout page{1000, 1000, 100, {{}}};
  int top = 0;
  for (const auto& words : lines) {
    ocr::Line line{{0, top, 0, top + 20}, {}};
    int left = 0;
    for (const std::string& word : words) {
      line.words.push_back({word, {left, top, left + 50, top + 20}});
      left += 50 + static_cast<int>(gap * 20);
    }
    page.paragraphs[0].lines.push_back(std::move(line));
    top += 25;
  }
  return page;
}

TEST(SpreadsheetTest, RecognisedPagesReadBackAsGoodAsTheCommandLine) {
  test_support::TemporaryFolder folder, working;
  std::unique_ptr<ocr::Engine> engine;
  ASSERT_TRUE(ocr::Engine::Create({kDebianData, working.path(), {}}, engine).ok());
  for (Script script : {Script::english, Script::german, Script::russian, Script::chinese}) {
    const std::string language = ocr_test::language_of(script);
    const auto page = folder / (language + ".jpg");
    const std::string text = ocr_test::write_text_page(page, script);
    const auto document = engine->CreateDocument();
    ASSERT_TRUE(document->AddImageFile(page.string()).ok());
    ocr::DocumentProcessingParams params;
    params.recognizer.text_language = language;
    ASSERT_TRUE(document->Process(params, nullptr).ok());
    const double command_line =
        ocr_test::character_error_rate(text, run_program({"tesseract", page.string(), "-", "-l", language}));
    ocr_test::RecordingEvents events;
    const auto xlsx = folder / (language + ".xlsx");
    ASSERT_TRUE(document->Export(xlsx.string(), ocr::format_xlsx, ocr::XlExportParams{}, &events).ok());
    const auto xls = folder / (language + ".xls");
    ASSERT_TRUE(document->Export(xls.string(), ocr::format_xls, ocr::XlExportParams{}, &events).ok());
    EXPECT_EQ(events.pages_at(ocr::page_stage_written), (std::vector<int>{0, 0}));
    int status = -1;
    run_program({"unzip", "-t", xlsx.string()}, &status);
    EXPECT_EQ(status, 0);
    for (const auto& [reader, file] : {std::pair{kOpenpyxlCells, xlsx}, std::pair{kXlrdCells, xls}}) {
      const std::string cells = cells_of(reader, file);
      EXPECT_LE(ocr_test::character_error_rate(text, cells), command_line + 0.005) << file << "\n" << cells;
      // A row per line.
      EXPECT_EQ(std::count(cells.begin(), cells.end(), '\n'), std::count(text.begin(), text.end(), '\n')) << cells;
    }
  }
}

TEST(SpreadsheetTest, WideGapsSplitCellsAndEachPageIsASheet) {
  test_support::TemporaryFolder folder;
  const std::vector<ocr::PageLayout> pages = {crafted_page({{"one", "two"}, {"three"}}),
                                              crafted_page({{"left", "right"}}, 2.0)};
  const auto xls = folder / "gaps.xls";
  ASSERT_TRUE(ocr::write_xls(xls.string(), pages, kAlwaysGoOn).ok());
  EXPECT_EQ(cells_of(kXlrdCells, xls), "one two\nthree\fleft\tright\n");
  const auto xlsx = folder / "gaps.xlsx";
  ASSERT_TRUE(ocr::write_xlsx(xlsx.string(), pages, folder.path(), kAlwaysGoOn).ok());
  EXPECT_EQ(cells_of(kOpenpyxlCells, xlsx), "one two\nthree\fleft\tright\n");
  // The smallest workbook is padded so that its stream needs no mini stream.
  EXPECT_EQ(std::filesystem::file_size(xls) % 512, 0u);
  EXPECT_GE(std::filesystem::file_size(xls), 512u * 10);
}

// Shared strings beyond one record continue in CONTINUE records, strings split across them.
TEST(SpreadsheetTest, SharedStringsContinueAcrossRecords) {
  test_support::TemporaryFolder folder;
  std::vector<std::vector<std::string>> lines;
  std::string expected;
  for (int line = 0; line < 60; ++line) {
    // 301 characters each, some outside Latin-1, so that record ends fall inside strings.
    std::string text = std::to_string(1000 + line) + "-";
    for (int repeat = 0; repeat < 37; ++repeat) text += "Жabc相de";
    text += std::string(296 - 37 * 8, 'x');
    lines.push_back({text});
    expected += text + "\n";
  }
  const auto xls = folder / "long.xls";
  ASSERT_TRUE(ocr::write_xls(xls.string(), {crafted_page(lines)}, kAlwaysGoOn).ok());
  EXPECT_EQ(cells_of(kXlrdCells, xls), expected);
  const auto converted = folder / "converted";
  run_program({"soffice", "-env:UserInstallation=file://" + (folder / "office-profile").string(), "--headless",
               "--convert-to", "csv:Text - txt - csv (StarCalc):9,34,76", "--outdir", converted.string(),
               xls.string()});
  EXPECT_EQ(test_support::read_file(converted / "long.csv"), expected);
}

TEST(SpreadsheetTest, RowsColumnsAndCellsBeyondTheLimitsAreCutWithANote) {
  test_support::TemporaryFolder folder;
  std::vector<std::vector<std::string>> lines(65536 + 10, std::vector<std::string>(8, "c"));
  lines[0] = std::vector<std::string>(300, "w");
  lines[1] = {std::string(40000, 'L')};
  // A character outside the BMP at the limit is dropped whole, never half a surrogate pair.
  lines[2] = {std::string(32766, 'L') + "\xF0\xA0\x80\x80"};
  const ocr::PageLayout page = crafted_page(lines, 2.0);
  const auto xls = folder / "big.xls";
  const ocr::Result written = ocr::write_xls(xls.string(), {page}, kAlwaysGoOn);
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(written.notes.size(), 4u);
  // More than 109 FAT sectors: the container needs DIFAT sectors, which xlrd follows.
  EXPECT_GT(std::filesystem::file_size(xls), 109u * 128 * 512);
  const std::string shape = run_program(
      {"/usr/bin/python3", "-c",
       "import sys, xlrd\n"
       "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
       "print(s.nrows, s.ncols, len(s.cell_value(1, 0)), len(s.cell_value(2, 0)), s.cell_value(65535, 7))\n",
       xls.string()});
  EXPECT_EQ(shape, "65536 256 32767 32766 c\n");
}

}  // namespace
