// The engine layer: data folder, compound languages, image checks, recognition with page events,
// cancel at every point, and the text export.
#include <gtest/gtest.h>

#include <test_support/files.h>
#include <test_support/temporary_folder.h>

#include <sched.h>
#include <stdlib.h>

#include <thread>

#include "ocr/engine.h"
#include "recording_events.h"
#include "text_pages.h"

namespace {

using ocr_test::RecordingEvents;
using ocr_test::Script;

// Exercises the engine with the real tesseract data in this folder, which has to hold eng, deu,
// rus and chi_sim. Pages are made as JPEG files in temporary folders, added to a document,
// processed and then exported, in that order. make_engine and params_for give the tests their
// common setup, and RecordingEvents collects the page events and asks for a cancel where a case
// wants one. Folder listings afterwards show whether files were left behind.
const std::filesystem::path kDebianData = "/usr/share/tesseract-ocr/5/tessdata";

// The working folder comes from the caller, so that a test can look into it afterwards for files
// left over.
std::unique_ptr<ocr::Engine> make_engine(const std::filesystem::path& working_folder) {
  std::unique_ptr<ocr::Engine> engine;
  const ocr::Result created = ocr::Engine::Create({kDebianData, working_folder, {}}, engine);
  EXPECT_TRUE(created.ok()) << created.message;
  return engine;
}

// The language goes in as tesseract takes it, so a compound such as "deu+eng" is written out by
// the test.
ocr::DocumentProcessingParams params_for(const std::string& language, int workers = 0) {
  ocr::DocumentProcessingParams params;
  params.recognizer.text_language = language;
  params.workers = workers;
  return params;
}

TEST(EngineTest, NeedsAFolderWithRecognitionData) {
  test_support::TemporaryFolder folder;
  std::unique_ptr<ocr::Engine> engine;
  EXPECT_FALSE(ocr::Engine::Create({folder.path(), folder.path(), {}}, engine).ok());
  EXPECT_FALSE(ocr::Engine::Create({folder / "missing", folder.path(), {}}, engine).ok());
  // Create sets the pointer only at its very end, so both refusals leave it null.
  EXPECT_EQ(engine, nullptr);
  EXPECT_TRUE(ocr::HasRecognitionData(kDebianData));
  // The data folder is good here, so the refusal comes from the working folder.
  EXPECT_FALSE(ocr::Engine::Create({kDebianData, folder / "no-such-folder", {}}, engine).ok());
}

// Checks the order, the repeats and the notes. The notes count dropped codes, not parts:
// "eng+xyz_not_installed" goes whole with one note although eng is installed. A repeat gives no
// note, and an empty list fails without one.
TEST(EngineTest, CompoundLanguageKeepsInstalledCodesInOrderWithoutRepeats) {
  test_support::TemporaryFolder folder;
  const auto engine = make_engine(folder.path());
  struct Case {
    std::vector<std::string> codes;
    std::string language;  // empty: the step fails
    std::size_t notes;
  };
  const Case cases[] = {
      {{"eng"}, "eng", 0},
      {{"chi_sim+eng"}, "chi_sim+eng", 0},
      {{"chi_sim+eng", "eng", "deu"}, "chi_sim+eng+deu", 0},
      {{"eng", "eng"}, "eng", 0},
      {{"", "rus"}, "rus", 1},
      {{"xyz_not_installed", "eng"}, "eng", 1},
      {{"eng+xyz_not_installed"}, "", 1},
      {{"", "xyz_not_installed"}, "", 2},
      {{}, "", 0},
  };
  for (const Case& test : cases) {
    // A value no case expects, so a success that never set the language would show.
    std::string language = "unchanged";
    const ocr::Result result = engine->CreateCompoundTextLanguage(test.codes, language);
    EXPECT_EQ(result.ok(), !test.language.empty()) << test.language;
    if (result.ok()) {
      EXPECT_EQ(language, test.language);
    }
    EXPECT_EQ(result.notes.size(), test.notes) << test.language;
  }
}

TEST(EngineTest, ProfilesAreTheTwoTheWrapperNames) {
  test_support::TemporaryFolder folder;
  const auto engine = make_engine(folder.path());
  EXPECT_TRUE(engine->LoadPredefinedProfile("BookArchiving_Accuracy").ok());
  EXPECT_TRUE(engine->LoadPredefinedProfile("DocumentConversion_Accuracy").ok());
  EXPECT_FALSE(engine->LoadPredefinedProfile("Other").ok());
  // The refused name before this must not have replaced the last accepted one.
  EXPECT_EQ(engine->profile(), "DocumentConversion_Accuracy");
  EXPECT_TRUE(engine->CreateDocumentProcessingParams().segment_automatically);
}

TEST(EngineTest, AddingAnImageFileRefusesMissingAndCutFilesNotTrailers) {
  test_support::TemporaryFolder folder;
  const auto engine = make_engine(folder.path());
  ocr_test::write_text_page(folder / "page.jpg", Script::english);
  const std::string whole = test_support::read_file(folder / "page.jpg");
  // Half the file still begins as a proper JPEG, so looking at its header alone would accept it.
  test_support::write_file(folder / "cut.jpg", whole.substr(0, whole.size() / 2));
  // A JPEG closes with a two-byte end marker; here nothing but those two bytes is gone.
  test_support::write_file(folder / "no-end.jpg", whole.substr(0, whole.size() - 2));
  // A phone camera's own data after the end marker.
  test_support::write_file(folder / "trailer.jpg", whole + std::string(4096, '\x5A'));
  test_support::write_file(folder / "text.jpg", "not a picture");
  const auto document = engine->CreateDocument();
  EXPECT_TRUE(document->AddImageFile((folder / "page.jpg").string()).ok());
  EXPECT_TRUE(document->AddImageFile((folder / "trailer.jpg").string()).ok());
  EXPECT_FALSE(document->AddImageFile((folder / "missing.jpg").string()).ok());
  EXPECT_FALSE(document->AddImageFile((folder / "cut.jpg").string()).ok());
  EXPECT_FALSE(document->AddImageFile((folder / "no-end.jpg").string()).ok());
  EXPECT_FALSE(document->AddImageFile((folder / "text.jpg").string()).ok());
  // The four refused files must not have left a page behind.
  EXPECT_EQ(document->page_count(), 2);
}

TEST(EngineTest, PagesEnterInOrderWithEveryStageReportedOncePerPage) {
  test_support::TemporaryFolder folder;
  const auto engine = make_engine(folder.path());
  const auto document = engine->CreateDocument();
  std::vector<std::string> texts;
  // Neighbouring pages differ in language, so two pages entered in the wrong order would show in
  // the error rates below.
  const Script scripts[] = {Script::english, Script::german, Script::english, Script::german};
  for (std::size_t page = 0; page < std::size(scripts); ++page) {
    const auto path = folder / ("page" + std::to_string(page) + ".jpg");
    texts.push_back(ocr_test::write_text_page(path, scripts[page]));
    ASSERT_TRUE(document->AddImageFile(path.string()).ok());
  }
  RecordingEvents events;
  // Three workers share four pages, so the pages may well finish in another order than they were
  // added.
  const ocr::Result processed = document->Process(params_for("deu+eng", 3), &events);
  ASSERT_TRUE(processed.ok()) << processed.message;
  // Compared unsorted: pages must enter the document in page order whichever worker finishes
  // first.
  EXPECT_EQ(events.pages_at(ocr::page_stage_synthesised), (std::vector<int>{0, 1, 2, 3}));
  // Taking and recognising run side by side, so their order is free. Sorting leaves only the claim
  // that each page is reported exactly once.
  for (int stage : {ocr::page_stage_taken, ocr::page_stage_recognised}) {
    std::vector<int> pages = events.pages_at(stage);
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(pages, (std::vector<int>{0, 1, 2, 3})) << stage;
  }
  EXPECT_GT(events.progress_calls, 0);
  ASSERT_EQ(document->layouts().size(), texts.size());
  for (std::size_t page = 0; page < texts.size(); ++page) {
    const ocr::PageLayout& layout = document->layouts()[page];
    EXPECT_EQ(layout.resolution, 300);
    EXPECT_EQ(layout.width, 1240);
    // Fewer than three wrong characters in a hundred are allowed, since recognition need not be
    // perfect.
    EXPECT_LT(ocr_test::character_error_rate(texts[page], ocr::page_text(layout)), 0.03) << ocr::page_text(layout);
  }

  // A recorder of its own keeps the events of the export apart from those of processing.
  RecordingEvents export_events;
  const auto target = folder / "out.txt";
  ASSERT_TRUE(document->Export(target.string(), ocr::format_text, ocr::TextExportParams{}, &export_events).ok());
  EXPECT_EQ(export_events.pages_at(ocr::page_stage_written), (std::vector<int>{0, 1, 2, 3}));
  const std::string text = test_support::read_file(target);
  // Four pages have three form feeds between them.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3);
  // The whole listing is compared, so a temporary file left beside the output would fail here.
  EXPECT_EQ(test_support::folder_entries(folder.path()),
            (std::vector<std::string>{"out.txt", "page0.jpg", "page1.jpg", "page2.jpg", "page3.jpg"}));
}

// Each worker makes its own page's PDF; the export joins them in page order, each page with its
// picture and its text, and closing the document leaves no working file.
TEST(EngineTest, PdfPagesMadeOnSeveralWorkersAreJoinedInOrder) {
  test_support::TemporaryFolder folder, working;
  const auto engine = make_engine(working.path());
  const auto document = engine->CreateDocument();
  // The text is in one script throughout, so the heights are what tells the pages apart in the
  // joined file.
  const int heights[] = {1754, 1200, 1500, 900, 1754};
  std::string expected_sizes;
  for (std::size_t page = 0; page < std::size(heights); ++page) {
    const auto path = folder / ("page" + std::to_string(page) + ".jpg");
    ocr_test::write_text_page(path, Script::english, 1240, heights[page], 300);
    ASSERT_TRUE(document->AddImageFile(path.string()).ok());
    // 300 dpi: 1240 px is 297.6 pt.
    expected_sizes += "297.6x" + std::to_string(heights[page] * 72 / 300) + "\n";
  }
  ocr::DocumentProcessingParams params = params_for("eng", 3);
  // Asked for at processing, because the workers make the page PDFs then and the export only joins
  // them.
  params.pdf_synthesis = ocr::PdfExportParams{};
  const ocr::Result processed = document->Process(params, nullptr);
  ASSERT_TRUE(processed.ok()) << processed.message;
  RecordingEvents events;
  const auto target = folder / "out.pdf";
  ASSERT_TRUE(document->Export(target.string(), ocr::format_pdf, ocr::PdfExportParams{}, &events).ok());
  EXPECT_EQ(events.pages_at(ocr::page_stage_written), (std::vector<int>{0, 1, 2, 3, 4}));
  // Starts at -1, so that a program that never ran does not pass for one that ended with 0.
  int status = -1;
  ocr_test::run_program({"qpdf", "--check", target.string()}, &status);
  EXPECT_EQ(status, 0);
  // pdfinfo lists a size for each page up to the given last one. awk cuts the height to whole
  // points just as the integer division above does: 1754 px is 420.96 pt, and both give 420.
  const std::string sizes = ocr_test::run_program(
      {"sh", "-c",
       "pdfinfo -l 99 '" + target.string() + "' | awk '/^Page .* size:/ { printf \"%.1fx%d\\n\", $4, $6 }'"});
  EXPECT_EQ(sizes, expected_sizes);
  for (int page = 1; page <= 5; ++page) {
    const std::string text = ocr_test::run_program(
        {"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), target.string(), "-"});
    // A page holding only its picture would give next to no text, so this shows that every page
    // has its text layer.
    EXPECT_GT(text.size(), 20u) << page << ": " << text;
  }
  document->Close();
  EXPECT_TRUE(test_support::folder_entries(working.path()).empty());
}

TEST(EngineTest, AutomaticResolutionReadsAPageWithAWrongDensity) {
  test_support::TemporaryFolder folder;
  const auto engine = make_engine(folder.path());
  const auto document = engine->CreateDocument();
  // The pixels are those of an A5 page at 300 dpi, but the file claims 72, which would make the
  // page about 17 inches wide.
  const std::string text = ocr_test::write_text_page(folder / "page.jpg", Script::english, 1240, 1754, 72);
  ASSERT_TRUE(document->AddImageFile((folder / "page.jpg").string()).ok());
  ocr::DocumentProcessingParams params = params_for("eng", 1);
  params.page_preprocessing.auto_resolution = true;
  ASSERT_TRUE(document->Process(params, nullptr).ok());
  // The page keeps the file's size for its page, whatever the engine estimated.
  EXPECT_EQ(document->layouts()[0].resolution, 72);
  EXPECT_LT(ocr_test::character_error_rate(text, ocr::page_text(document->layouts()[0])), 0.03);
}

// A cancel at any point ends with nothing written and the target as it was.
TEST(EngineTest, CancelLeavesNoOutputNoTemporaryAndTheTargetIntact) {
  // A case cancels either at a page stage or from the progress call. in_export marks the stage
  // that is reached only while exporting.
  struct Case {
    const char* name;
    int stage;
    bool in_progress;
    bool in_export;
  };
  const Case cases[] = {
      {"page taken", ocr::page_stage_taken, false, false},
      {"inside recognition", -1, true, false},
      {"page recognised", ocr::page_stage_recognised, false, false},
      {"page entered", ocr::page_stage_synthesised, false, false},
      {"page written", ocr::page_stage_written, false, true},
  };
  // Each case starts from fresh folders, a fresh engine and a fresh document, so nothing from an
  // earlier cancel can hide in a later one.
  for (const Case& test : cases) {
    for (bool pdf : {false, true}) {
      if (pdf && test.stage == ocr::page_stage_synthesised) continue;
      test_support::TemporaryFolder folder, working;
      std::unique_ptr<ocr::Engine> engine = make_engine(working.path());
      const auto document = engine->CreateDocument();
      for (const char* name : {"a.jpg", "b.jpg"}) {
        ocr_test::write_text_page(folder / name, Script::english);
        ASSERT_TRUE(document->AddImageFile((folder / name).string()).ok());
      }
      const auto target = folder / "out.pdf";
      // The target already has content, so a file that was truncated, replaced or removed would be
      // noticed.
      test_support::write_file(target, "the earlier file");
      RecordingEvents events;
      events.cancel_at_stage = test.stage;
      events.cancel_in_progress = test.in_progress;
      // One worker for each of the two pages, so the other page may be in work when the cancel
      // comes.
      ocr::DocumentProcessingParams params = params_for("eng", 2);
      if (pdf) params.pdf_synthesis = ocr::PdfExportParams{};
      const ocr::Result processed = document->Process(params, &events);
      ocr::Result outcome = processed;
      // Processing has to succeed first here, with the same events attached, as its stages do not
      // include the one that cancels.
      if (test.in_export) {
        ASSERT_TRUE(processed.ok()) << processed.message;
        outcome = pdf ? document->Export(target.string(), ocr::format_pdf, ocr::PdfExportParams{}, &events)
                      : document->Export(target.string(), ocr::format_text, ocr::TextExportParams{}, &events);
      } else {
        // A cancelled run offers no layouts, not even those of pages already recognised.
        EXPECT_TRUE(document->layouts().empty()) << test.name;
      }
      EXPECT_EQ(outcome.status, ocr::Status::cancelled) << test.name << " pdf " << pdf;
      EXPECT_EQ(test_support::read_file(target), "the earlier file") << test.name;
      // Covers the folder of the target, where a half-written output would lie; the working folder
      // is looked at after Close.
      EXPECT_EQ(test_support::folder_entries(folder.path()), (std::vector<std::string>{"a.jpg", "b.jpg", "out.pdf"}))
          << test.name;
      document->Close();
      EXPECT_TRUE(test_support::folder_entries(working.path()).empty()) << test.name;
    }
  }
}

TEST(EngineTest, ProcessingFailsForAPageThatChangedIntoNoPicture) {
  test_support::TemporaryFolder folder;
  const auto engine = make_engine(folder.path());
  const auto document = engine->CreateDocument();
  ocr_test::write_text_page(folder / "page.jpg", Script::english);
  ASSERT_TRUE(document->AddImageFile((folder / "page.jpg").string()).ok());
  // The file passed the check when it was added and is read again in processing, which has to
  // notice the change.
  test_support::write_file(folder / "page.jpg", "gone");
  const ocr::Result processed = document->Process(params_for("eng"), nullptr);
  EXPECT_EQ(processed.status, ocr::Status::failed);
  // After failed processing there is nothing to export, and the attempt must not create the target
  // either.
  EXPECT_FALSE(
      document->Export((folder / "out.txt").string(), ocr::format_text, ocr::TextExportParams{}, nullptr).ok());
  EXPECT_FALSE(std::filesystem::exists(folder / "out.txt"));
}

TEST(EngineTest, ExportRefusesParametersOfAnotherFormat) {
  test_support::TemporaryFolder folder;
  const auto engine = make_engine(folder.path());
  const auto document = engine->CreateDocument();
  ocr_test::write_text_page(folder / "page.jpg", Script::english);
  ASSERT_TRUE(document->AddImageFile((folder / "page.jpg").string()).ok());
  ASSERT_TRUE(document->Process(params_for("eng"), nullptr).ok());
  const auto target = (folder / "out").string();
  // The parameters have to belong to the format: PDF ones are refused for text.
  EXPECT_FALSE(document->Export(target, ocr::format_text, ocr::PdfExportParams{}, nullptr).ok());
  // Here format and parameters agree, but the pages were processed without asking for their PDFs.
  EXPECT_FALSE(document->Export(target, ocr::format_pdf, ocr::PdfExportParams{}, nullptr).ok());
  EXPECT_FALSE(document->Export(target, 1, ocr::TextExportParams{}, nullptr).ok());
  // None of the refused exports may have created its target.
  EXPECT_EQ(test_support::folder_entries(folder.path()), (std::vector<std::string>{"page.jpg"}));
}

TEST(EngineTest, WorkersFollowTheCoresTheProcessMayUse) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  // Skipped before anything is changed, so there is nothing to restore.
  if (CPU_COUNT(&saved) < 4) GTEST_SKIP() << "fewer than four cores";
  cpu_set_t four;
  CPU_ZERO(&four);
  // Picks the first four processors the test may use, which need not be 0 to 3 when it already
  // runs under a restriction.
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 4; ++cpu) {
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &four);
      ++taken;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof four, &four), 0);
  // The number of pages caps the workers up to three; a thousand pages are held to the four cores.
  EXPECT_EQ(ocr::RecognitionWorkers(1), 1);
  EXPECT_EQ(ocr::RecognitionWorkers(3), 3);
  EXPECT_EQ(ocr::RecognitionWorkers(1000), 4);
  // Ten threads of tesseract's own per page do not fit on four cores; two per page do for two.
  const char* inherited = std::getenv("OMP_THREAD_LIMIT");
  // Copied into a string, because the pointer from getenv may no longer hold once the variable is
  // changed.
  const std::string limit = inherited ? inherited : "";
  unsetenv("OMP_THREAD_LIMIT");
  // Without a limit even one worker counts for ten threads, more than the four cores.
  EXPECT_FALSE(ocr::PageThreadsFit(1));
  setenv("OMP_THREAD_LIMIT", "2", 1);
  // Two workers with two threads each fill the four cores exactly; a third would make six threads.
  EXPECT_TRUE(ocr::PageThreadsFit(2));
  EXPECT_FALSE(ocr::PageThreadsFit(3));
  // The environment belongs to the whole process, so the limit is put back for the tests that run
  // after this one.
  if (limit.empty())
    unsetenv("OMP_THREAD_LIMIT");
  else
    setenv("OMP_THREAD_LIMIT", limit.c_str(), 1);
  // Threads started later inherit the affinity, so without this the following tests would stay on
  // four cores.
  sched_setaffinity(0, sizeof saved, &saved);
}

}  // namespace
