// The document writers: every type recognised from generated pages in four scripts and read back
// by an independent reader, no worse than tesseract's command line on the same pages.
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
// This order is the index shared by Pages, the files from export_each and the texts read back: 0
// is English, 3 is Chinese.
const Script kScripts[] = {Script::english, Script::german, Script::russian, Script::chinese};

// Parallel vectors: texts[i] is the exact text drawn on files[i].
struct Pages {
  std::vector<std::filesystem::path> files;
  std::vector<std::string> texts;
};

Pages write_pages(const test_support::TemporaryFolder& folder) {
  Pages pages;
  for (Script script : kScripts) {
    pages.files.push_back(folder / (ocr_test::language_of(script) + ".jpg"));
    pages.texts.push_back(ocr_test::write_text_page(pages.files.back(), script));
  }
  return pages;
}

// The command line's error on the page, with the same packs.
double command_line_error(const std::filesystem::path& page, const std::string& language, const std::string& text) {
  return ocr_test::character_error_rate(text, run_program({"tesseract", page.string(), "-", "-l", language}));
}

// Fixture that draws a page per script, recognises and exports each through the engine, and
// compares what an outside reader finds with the drawn text. Tests call export_each, turn its
// files into strings in the same order, and pass those to expect_text_as_good_as_command_line.
class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before each test, so every test has its own engine, folders and pages. A fatal failure
    // here keeps the test body from running.
    const ocr::Result created = ocr::Engine::Create({kDebianData, working_.path(), {}}, engine_);
    ASSERT_TRUE(created.ok()) << created.message;
    pages_ = write_pages(folder_);
  }

  // One document per script (the page's own pack), processed and exported.
  std::vector<std::filesystem::path> export_each(int format, const ocr::ExportParams& params,
                                                 const std::string& extension) {
    std::vector<std::filesystem::path> outputs;
    for (std::size_t page = 0; page < pages_.files.size(); ++page) {
      const auto document = engine_->CreateDocument();
      // The checks here are EXPECT because ASSERT returns without a value, which a function
      // returning a vector cannot do.
      EXPECT_TRUE(document->AddImageFile(pages_.files[page].string()).ok());
      ocr::DocumentProcessingParams processing;
      processing.recognizer.text_language = ocr_test::language_of(kScripts[page]);
      // PDF parameters go to Process as well as Export, so that synthesis can happen during
      // processing. Other formats leave pdf_synthesis unset.
      if (const auto* pdf = std::get_if<ocr::PdfExportParams>(&params)) processing.pdf_synthesis = *pdf;
      ocr_test::RecordingEvents events;
      const ocr::Result processed = document->Process(processing, &events);
      EXPECT_TRUE(processed.ok()) << processed.message;
      // Named by language and extension, such as eng.pdf. A second call with the same extension
      // reuses the names, so callers read the files before exporting again.
      outputs.push_back(folder_ / (processing.recognizer.text_language + extension));
      const ocr::Result exported = document->Export(outputs.back().string(), format, params, &events);
      EXPECT_TRUE(exported.ok()) << exported.message;
      // The same recorder sees Process and Export, and each document has one page: it must be
      // written exactly once. A separate synthesis stage is expected once without pdf_synthesis
      // and not at all with it.
      EXPECT_EQ(events.pages_at(ocr::page_stage_written), std::vector<int>{0});
      EXPECT_EQ(events.pages_at(ocr::page_stage_synthesised).size(), processing.pdf_synthesis ? 0u : 1u);
    }
    return outputs;
  }

  void expect_text_as_good_as_command_line(const std::vector<std::string>& read_back) {
    // Guards the indexing below. As a fatal check it leaves this helper, not the calling test.
    ASSERT_EQ(read_back.size(), pages_.files.size());
    for (std::size_t page = 0; page < read_back.size(); ++page) {
      const std::string language = ocr_test::language_of(kScripts[page]);
      const double ours = ocr_test::character_error_rate(pages_.texts[page], read_back[page]);
      // The samples have fewer than 200 characters without spaces, so one wrong character already
      // costs more than 0.005: the export may not make even one more error than the command line.
      // The fixed limit of 0.1 below still fails a page that both read badly.
      EXPECT_LE(ours, command_line_error(pages_.files[page], language, pages_.texts[page]) + 0.005)
          << language << ": " << read_back[page];
      EXPECT_LT(ours, 0.1) << language;
    }
  }

  // Members are destroyed in reverse order, so the engine goes before the working folder it was
  // given.
  test_support::TemporaryFolder folder_, working_;
  std::unique_ptr<ocr::Engine> engine_;
  Pages pages_;
};

TEST_F(WriterTest, TextIsUtf8WithTheRecognisedText) {
  std::vector<std::string> read_back;
  // The bytes are compared as they stand. character_error_rate decodes UTF-8, so text in another
  // encoding would show up as errors.
  for (const auto& file : export_each(ocr::format_text, ocr::TextExportParams{}, ".txt")) {
    read_back.push_back(test_support::read_file(file));
  }
  expect_text_as_good_as_command_line(read_back);
}

TEST_F(WriterTest, PdfHasTheTextLayerAnEmbeddedFontAndPicturesAtTheQuality) {
  // Two values show that the parameter reaches the pictures; a fixed quality could not pass both
  // rounds.
  for (int quality : {45, 80}) {
    ocr::PdfExportParams params;
    params.picture_quality = quality;
    std::vector<std::string> read_back;
    for (const auto& pdf : export_each(ocr::format_pdf, params, ".pdf")) {
      int status = -1;
      // qpdf exits with 0 only when it finds neither errors nor warnings.
      run_program({"qpdf", "--check", pdf.string()}, &status);
      EXPECT_EQ(status, 0) << pdf;
      const std::string fonts = run_program({"pdffonts", pdf.string()});
      EXPECT_NE(fonts.find(" yes "), std::string::npos) << fonts;
      const std::string images = run_program({"pdfimages", "-list", pdf.string()});
      EXPECT_NE(images.find(" jpeg "), std::string::npos) << images;
      // With -j, JPEG pictures are extracted as stored rather than encoded again, so identify
      // estimates the quality the writer used. Each PDF overwrites picture-000.jpg, so it is
      // checked at once.
      run_program({"pdfimages", "-j", pdf.string(), (folder_ / "picture").string()});
      EXPECT_EQ(run_program({"identify", "-format", "%Q", (folder_ / "picture-000.jpg").string()}),
                std::to_string(quality));
      read_back.push_back(run_program({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"}));
      // Without pdfa the metadata must not claim conformance; the next test checks the opposite
      // case.
      EXPECT_EQ(run_program({"pdfinfo", "-meta", pdf.string()}).find("pdfaid"), std::string::npos);
    }
    expect_text_as_good_as_command_line(read_back);
  }
}

TEST_F(WriterTest, PdfaCarriesTheIdentificationAndTheOutputIntent) {
  ocr::PdfExportParams params;
  params.pdfa = true;
  std::vector<std::string> read_back;
  for (const auto& pdf : export_each(ocr::format_pdf, params, ".pdf")) {
    int status = -1;
    run_program({"qpdf", "--check", pdf.string()}, &status);
    EXPECT_EQ(status, 0) << pdf;
    const std::string meta = run_program({"pdfinfo", "-meta", pdf.string()});
    // An exact match: the same properties written as attributes or with spaces between the
    // elements would fail.
    EXPECT_NE(meta.find("<pdfaid:part>2</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>"), std::string::npos)
        << meta;
    // Rewrites the file with streams uncompressed and no object streams, so that a plain text
    // search can find the names.
    const std::string objects = run_program({"qpdf", "--qdf", "--object-streams=disable", pdf.string(), "-"});
    EXPECT_NE(objects.find("/GTS_PDFA1"), std::string::npos);
    EXPECT_NE(objects.find("/DestOutputProfile"), std::string::npos);
    read_back.push_back(run_program({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"}));
  }
  expect_text_as_good_as_command_line(read_back);
}

// LibreOffice's text of each file, converted in one run with a private profile.
std::vector<std::string> office_text(const std::vector<std::filesystem::path>& files,
                                     const test_support::TemporaryFolder& folder) {
  const auto converted = folder / "converted";
  // With its own profile the conversion does not depend on the user's settings or attach to an
  // office instance already running.
  std::vector<std::string> arguments = {"soffice",
                                        "-env:UserInstallation=file://" + (folder / "office-profile").string(),
                                        "--headless",
                                        "--convert-to",
                                        "txt:Text (encoded):UTF8",
                                        "--outdir",
                                        converted.string()};
  for (const auto& file : files) arguments.push_back(file.string());
  run_program(arguments);
  std::vector<std::string> texts;
  for (const auto& file : files) {
    // The converter keeps the stem and changes the extension, eng.rtf to eng.txt, so files in one
    // call need different stems.
    std::string text = test_support::read_file(converted / file.filename().replace_extension(".txt"));
    // The converter opens its text with a byte-order mark.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    texts.push_back(text);
  }
  return texts;
}

TEST_F(WriterTest, RtfAndDocAreReadByAnOfficeSuite) {
  for (const char* extension : {".rtf", ".doc"}) {
    // The .doc files are exported as RTF too; only the extension differs, and the check for the
    // opening {\rtf1 holds for both.
    const auto files = export_each(ocr::format_rtf, ocr::RtfExportParams{}, extension);
    // Sizes are in twips, 1440 to the inch: 1240 * 1440 / 300 = 5952, and 1754 * 1440 / 300 =
    // 8419.2, written as 8419.
    const std::string rtf = test_support::read_file(files[0]);
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    // Mode 1: the picture's 1240 x 1754 pixels at 300 dpi.
    EXPECT_NE(rtf.find("\\pgwsxn5952\\pghsxn8419"), std::string::npos) << rtf;
    // RTF writes the code unit in decimal, 0x76F8 = 30456, followed by a question mark for readers
    // without Unicode support.
    EXPECT_NE(test_support::read_file(files[3]).find("\\u30456?"), std::string::npos);  // 相
    expect_text_as_good_as_command_line(office_text(files, folder_));
  }
}

TEST_F(WriterTest, DocxIsAPackageWithASectionPerPage) {
  ocr::RtfExportParams a4;
  // Mode 2 takes the page size from the two fields below, in twips, instead of the picture, which
  // would give 5952 x 8419.
  a4.page_size_mode = 2;
  a4.page_width = 11909;
  a4.page_height = 16834;
  const auto files = export_each(ocr::format_docx, a4, ".docx");
  std::vector<std::string> read_back;
  for (const auto& docx : files) {
    int status = -1;
    run_program({"unzip", "-t", docx.string()}, &status);
    EXPECT_EQ(status, 0);
    const std::string xml = run_program({"unzip", "-p", docx.string(), "word/document.xml"});
    EXPECT_NE(xml.find("<w:pgSz w:w=\"11909\" w:h=\"16834\"/>"), std::string::npos) << xml;
    read_back.push_back(run_program({"/usr/bin/python3", "-c",
                                     "import docx, sys\n"
                                     "for p in docx.Document(sys.argv[1]).paragraphs: print(p.text)",
                                     docx.string()}));
  }
  expect_text_as_good_as_command_line(read_back);
}

// Three pages of different sizes, the middle one empty, written by the writers themselves.
std::vector<ocr::PageLayout> crafted_pages() {
  std::vector<ocr::PageLayout> pages(3);
  for (std::size_t page = 0; page < pages.size(); ++page) {
    // At 150 dpi the widths 600, 1200 and 1800 become 5760, 11520 and 17280 twips, and the height
    // 900 becomes 8640. Different widths show which page a section belongs to.
    pages[page].width = 600 * static_cast<int>(page + 1);
    pages[page].height = 900;
    pages[page].resolution = 150;
    // The text ends in <&> {\}, characters that XML or RTF reserve, so a writer that fails to
    // escape them is caught.
    const ocr::Line line{{0, 0, 100, 25}, {{"page" + std::to_string(page) + " <&> {\\}", {0, 0, 100, 25}}}};
    if (page != 1) pages[page].paragraphs.push_back({{line}});
  }
  return pages;
}

const ocr::PageWritten kAlwaysGoOn = [](int) { return true; };

TEST(WordProcessorSections, EveryPageHasItsOwnSectionAndSize) {
  test_support::TemporaryFolder folder;
  const auto pages = crafted_pages();
  const auto docx = folder / "crafted.docx";
  ASSERT_TRUE(ocr::write_docx(docx.string(), pages, ocr::RtfExportParams{}, kAlwaysGoOn).ok());
  const std::string read_back = run_program({"/usr/bin/python3", "-c",
                                             "import docx, sys\n"
                                             "d = docx.Document(sys.argv[1])\n"
                                             "print([s.page_width.twips for s in d.sections])\n"
                                             "print([p.text for p in d.paragraphs if p.text])\n",
                                             docx.string()});
  // Three widths but two texts: the empty page keeps its section. Python prints the strings in
  // quoted form, which doubles the backslash, and the C++ literal doubles it again.
  EXPECT_EQ(read_back, "[5760, 11520, 17280]\n['page0 <&> {\\\\}', 'page2 <&> {\\\\}']\n");

  const auto rtf = folder / "crafted.rtf";
  ASSERT_TRUE(ocr::write_rtf(rtf.string(), pages, ocr::RtfExportParams{}, kAlwaysGoOn).ok());
  const std::string text = test_support::read_file(rtf);
  // The third page's size must directly follow the section break that starts it. In the text, RTF
  // escapes the braces and backslash but leaves <&> alone.
  EXPECT_NE(text.find("\\sect\\sectd\\pgwsxn17280\\pghsxn8640"), std::string::npos) << text;
  EXPECT_NE(text.find("page2 <&> \\{\\\\\\}"), std::string::npos) << text;
}

TEST(WordProcessorSections, ACancelStopsTheWriterAtThatPage) {
  test_support::TemporaryFolder folder;
  int pages_seen = 0;
  const ocr::PageWritten cancel_second = [&](int page) {
    ++pages_seen;
    // True for page 0, false for page 1. With three pages, a count of 2 shows that the writer did
    // not go on to the last one after the cancel.
    return page < 1;
  };
  EXPECT_EQ(ocr::write_docx((folder / "a.docx").string(), crafted_pages(), {}, cancel_second).status,
            ocr::Status::cancelled);
  EXPECT_EQ(pages_seen, 2);
}

}  // namespace
