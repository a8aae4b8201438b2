// The document writers: every type recognised from generated pages in four scripts and read back
// by an independent reader, no worse than tesseract's command line on the same pages.
#include <gtest/gtest.h>

#include <test_support/files.h>
#include <test_support/temporary_folder.h>

#include "ocr/engine.h"
#include "recording_events.h"
#include "text_pages.h"

namespace {

using ocr_test::run_program;
using ocr_test::Script;

const std::filesystem::path kDebianData = "/usr/share/tesseract-ocr/5/tessdata";
const Script kScripts[] = {Script::english, Script::german, Script::russian, Script::chinese};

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

class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
      EXPECT_TRUE(document->AddImageFile(pages_.files[page].string()).ok());
      ocr::DocumentProcessingParams processing;
      processing.recognizer.text_language = ocr_test::language_of(kScripts[page]);
      if (const auto* pdf = std::get_if<ocr::PdfExportParams>(&params)) processing.pdf_synthesis = *pdf;
      ocr_test::RecordingEvents events;
      const ocr::Result processed = document->Process(processing, &events);
      EXPECT_TRUE(processed.ok()) << processed.message;
      outputs.push_back(folder_ / (processing.recognizer.text_language + extension));
      const ocr::Result exported = document->Export(outputs.back().string(), format, params, &events);
      EXPECT_TRUE(exported.ok()) << exported.message;
      EXPECT_EQ(events.pages_at(ocr::page_stage_written), std::vector<int>{0});
      EXPECT_EQ(events.pages_at(ocr::page_stage_synthesised).size(), processing.pdf_synthesis ? 0u : 1u);
    }
    return outputs;
  }

  void expect_text_as_good_as_command_line(const std::vector<std::string>& read_back) {
    ASSERT_EQ(read_back.size(), pages_.files.size());
    for (std::size_t page = 0; page < read_back.size(); ++page) {
      const std::string language = ocr_test::language_of(kScripts[page]);
      const double ours = ocr_test::character_error_rate(pages_.texts[page], read_back[page]);
      EXPECT_LE(ours, command_line_error(pages_.files[page], language, pages_.texts[page]) + 0.005)
          << language << ": " << read_back[page];
      EXPECT_LT(ours, 0.1) << language;
    }
  }

  test_support::TemporaryFolder folder_, working_;
  std::unique_ptr<ocr::Engine> engine_;
  Pages pages_;
};

TEST_F(WriterTest, TextIsUtf8WithTheRecognisedText) {
  std::vector<std::string> read_back;
  for (const auto& file : export_each(ocr::format_text, ocr::TextExportParams{}, ".txt")) {
    read_back.push_back(test_support::read_file(file));
  }
  expect_text_as_good_as_command_line(read_back);
}

TEST_F(WriterTest, PdfHasTheTextLayerAnEmbeddedFontAndPicturesAtTheQuality) {
  for (int quality : {45, 80}) {
    ocr::PdfExportParams params;
    params.picture_quality = quality;
    std::vector<std::string> read_back;
    for (const auto& pdf : export_each(ocr::format_pdf, params, ".pdf")) {
      int status = -1;
      run_program({"qpdf", "--check", pdf.string()}, &status);
      EXPECT_EQ(status, 0) << pdf;
      const std::string fonts = run_program({"pdffonts", pdf.string()});
      EXPECT_NE(fonts.find(" yes "), std::string::npos) << fonts;
      const std::string images = run_program({"pdfimages", "-list", pdf.string()});
      EXPECT_NE(images.find(" jpeg "), std::string::npos) << images;
      run_program({"pdfimages", "-j", pdf.string(), (folder_ / "picture").string()});
      EXPECT_EQ(run_program({"identify", "-format", "%Q", (folder_ / "picture-000.jpg").string()}),
                std::to_string(quality));
      read_back.push_back(run_program({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"}));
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
    EXPECT_NE(meta.find("<pdfaid:part>2</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>"), std::string::npos)
        << meta;
    const std::string objects = run_program({"qpdf", "--qdf", "--object-streams=disable", pdf.string(), "-"});
    EXPECT_NE(objects.find("/GTS_PDFA1"), std::string::npos);
    EXPECT_NE(objects.find("/DestOutputProfile"), std::string::npos);
    read_back.push_back(run_program({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"}));
  }
  expect_text_as_good_as_command_line(read_back);
}

}  // namespace
