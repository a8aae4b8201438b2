// The main view's edits reach the page's colour sources when it is saved: each edit made to the
// shown picture is made to the source too (in the source's colour), so a later colour mode keeps
// it; a save that cannot write every file changes none.
#include <functional>
#include <optional>
#include <string>

#include <opencv2/imgproc.hpp>

#include "image_control_ex_fixture.h"
#include "image_files.h"
#include "page_list.h"
#include "test_support/file_size_limit.h"
#include "test_support/files.h"

namespace {

// Blue and red halves with a green block top left and a black one bottom right: turns, flips,
// cuts and moved regions all show.
cv::Mat marked_page() {
  cv::Mat page = view_test::two_colour_page();
  page(cv::Rect(0, 0, 60, 40)).setTo(cv::Scalar(0, 255, 0));
  page(cv::Rect(340, 260, 60, 40)).setTo(cv::Scalar(0, 0, 0));
  return page;
}

class SourceTest : public view_test::ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    view->SetPos(panel.area);
    shown = folder / "page.jpg";
    source = folder / "base4imp" / "1" / "page.jpg";
    std::filesystem::create_directories(source.parent_path());
  }
  void TearDown() override {
    g_vecImageUnits.clear();
    g_nCurrentPage = -1;
    ViewTest::TearDown();
  }

  // The page shown, grey or in colour, and its import copy in colour, listed as the current page.
  void ShowPage(bool grey) {
    cv::Mat picture = marked_page();
    if (grey) cv::cvtColor(picture, picture, cv::COLOR_BGR2GRAY);
    ASSERT_TRUE(cv::imwrite(shown.string(), picture, {cv::IMWRITE_JPEG_QUALITY, 95}));
    ASSERT_TRUE(cv::imwrite(source.string(), marked_page(), {cv::IMWRITE_JPEG_QUALITY, 95}));
    SetTavoJpegDpi(source, 200);
    g_vecImageUnits.clear();
    ImageUnitCells page;
    page.filePath = win::utf8_to_utf16(shown.string());
    page.importBasePath = win::utf8_to_utf16(source.string());
    g_vecImageUnits.append(page);
    g_nCurrentPage = 0;
    ASSERT_EQ(view->SetImageFile(page.filePath), grey ? 1 : 3);
    view->BackupImage(1);
    paint();
  }

  // Frames view (300, 100)-(500, 200), image (150, 50, 100, 50), and lifts it.
  void grab() {
    view->SetMode(ImageControlEx::kModeFrameSelect);
    drag(POINT{300, 100}, POINT{500, 200});
    ASSERT_EQ(g_lastGrabResult, 1);
  }

  // The source shows what the shown file shows, in its own colour (grey pages compared in grey).
  // An edit whose effect depends on the colours (contrast, sharpness) comes out a little otherwise
  // on a colour source than on a grey page: tolerance says how much.
  void ExpectSourceFollows(bool grey, double tolerance = 3.0) {
    const cv::Mat page = cv::imread(shown.string(), cv::IMREAD_UNCHANGED);
    cv::Mat copy = cv::imread(source.string(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(copy.channels(), 3) << "the source keeps its colour";
    ASSERT_EQ(copy.size(), page.size());
    if (grey) cv::cvtColor(copy, copy, cv::COLOR_BGR2GRAY);
    EXPECT_LT(cv::norm(copy, page, cv::NORM_L1) / static_cast<double>(page.total() * page.channels()), tolerance)
        << "mean difference per pixel";
    int dpi = 0;
    EXPECT_TRUE(GetTavoJpegDpi(source, &dpi) && dpi == 200) << "the source keeps its resolution";
  }

  std::filesystem::path shown;
  std::filesystem::path source;
};

TEST_F(SourceTest, EachEditOfTheShownPageIsMadeToItsSourceWhenSaved) {
  struct Case {
    const char* name;
    std::function<void()> edit;
    bool byColour = false;  // an edit of the colours themselves
  };
  const Case cases[] = {
      {"cut off",
       [&] {
         view->SetMode(ImageControlEx::kModeCut);
         band->SetVisible(true);
         band->SetPos(RECT{300, 100, 500, 200});
         view->CropToSelection(0);
       }},
      {"cut on white",
       [&] {
         view->SetMode(ImageControlEx::kModeCut);
         band->SetVisible(true);
         band->SetPos(RECT{100, 60, 500, 300});
         view->CropToSelection(1);
       }},
      {"region lifted and dropped elsewhere",
       [&] {
         grab();
         band->SetPos(RECT{0, 300, 200, 400});
         send(dui::UIEVENT_BUTTONDOWN, POINT{50, 550});
       }},
      {"region lifted and deleted",
       [&] {
         grab();
         view->EndFrameSelection();
       }},
      {"region fused at another size",
       [&] {
         grab();
         band->SetPos(RECT{0, 0, 100, 100});
         view->ApplyImageFusion();
       }},
      {"quarter turn, flip and a small angle",
       [&] {
         view->RotationImage(0, QStringLiteral("R"));
         view->RotationImage(0, QStringLiteral("TB"));
         view->RotateAnyAngle(10);
       }},
      {"contrast and sharpness", [&] { view->ImgPropertyAdjust(0, 140, 80, 1); }, true},
  };
  for (const bool grey : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (grey ? ", grey page" : ", colour page"));
      ShowPage(grey);
      const std::string before = test_support::read_file(source);
      c.edit();
      ASSERT_EQ(view->SaveAndReload(95), FileProblem::kNone);
      EXPECT_NE(test_support::read_file(source), before);
      const cv::Mat page = cv::imread(shown.string(), cv::IMREAD_GRAYSCALE);
      cv::Mat unedited;
      cv::cvtColor(marked_page(), unedited, cv::COLOR_BGR2GRAY);
      // Grey, the colour source's contrast is still nearer the page than the unedited picture.
      ExpectSourceFollows(
          grey, grey && c.byColour ? cv::norm(unedited, page, cv::NORM_L1) / static_cast<double>(page.total()) : 3.0);
    }
  }
}

// Discarding every change brings the source back with the page, also after a save in between.
TEST_F(SourceTest, RestoringTheBackupBringsTheSourceBack) {
  ShowPage(false);
  view->RotationImage(0, QStringLiteral("R"));
  ASSERT_EQ(view->SaveAndReload(95), FileProblem::kNone);
  EXPECT_EQ(cv::imread(source.string()).size(), cv::Size(300, 400));
  view->RestoreBackupImage();
  ASSERT_EQ(view->SaveEx(win::utf8_to_utf16(shown.string()), 95), FileProblem::kNone);
  EXPECT_EQ(cv::imread(source.string()).size(), cv::Size(400, 300));
  ExpectSourceFollows(false);
}

// The page and its source change together: a disk that takes the page's new file but not the
// source's leaves both as they were, the edit still on screen.
TEST_F(SourceTest, ASaveThatCannotWriteTheSourceChangesNeither) {
  ShowPage(true);
  const std::string page = test_support::read_file(shown);
  const std::string copy = test_support::read_file(source);
  view->RotationImage(0, QStringLiteral("R"));
  FileProblem problem = FileProblem::kNone;
  {
    test_support::FileSizeLimit limit(page.size() + 16);
    problem = view->SaveAndReload(95);
  }
  EXPECT_EQ(problem, FileProblem::kDiskFull);
  EXPECT_EQ(test_support::read_file(shown), page);
  EXPECT_EQ(test_support::read_file(source), copy);
  EXPECT_EQ(view->IsModified(), 1);
  EXPECT_EQ(view->GetWorkingImage()->size(), cv::Size(300, 400));
  for (const auto& entry : std::filesystem::directory_iterator(source.parent_path())) {
    EXPECT_EQ(entry.path().filename(), "page.jpg") << "no temporary left";
  }
}

}  // namespace
