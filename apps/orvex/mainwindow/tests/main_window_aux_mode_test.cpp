// The auxiliary processing mode on the real main window with generated camera pages: entering
// and leaving on a spread and a sheet, what stops the entry, the spread's edge parts, the edge
// preview and save behind their dialogs, choosing another page with unsaved edges, deleting the
// page, and the single-page conversion dialog.
#include <dui/basic_controls.h>
#include <sys/stat.h>
#include <test_support/file_size_limit.h>
#include <win/text.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <optional>
#include <random>

#include "fixtures.h"
#include "image_files.h"
#include "imageviews/image_control_ex.h"
#include "imageviews/image_control_ex3.h"
#include "imageviews/page_edges.h"
#include "main_window_fixture.h"
#include "program_messages.h"
#include "window_test_support.h"

namespace main_window_test {
namespace {

namespace fs = std::filesystem;
using startup_test::SaveScreenshot;

// These are the pages' list indices after OpenWithPages, and also their offsets from the index
// AddPages returns.
constexpr int kSpread = 0;
constexpr int kSheet = 1;
constexpr const char* kSaveQuestion = "是否保存对当前文件的更改？";

std::string Name(const char16_t* text) { return QString::fromUtf16(text).toStdString(); }

// A file that cannot be opened gives an empty string, not an error.
std::string Bytes(const std::u16string& file) {
  std::ifstream in(win::utf16_to_utf8(file), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tells how a file was saved: writing into the existing file keeps its inode, while a new file
// renamed over it brings another. Returns 0 when the file cannot be examined.
ino_t Inode(const std::u16string& file) {
  struct stat status {};
  return ::stat(win::utf16_to_utf8(file).c_str(), &status) == 0 ? status.st_ino : 0;
}

// Stays 0 unless the call stores a density.
int Density(const std::u16string& file) {
  int dpi = 0;
  GetMyExifInfo(win::utf16_to_utf8(file), &dpi);
  return dpi;
}

// Controls the mode disables, a sample from every group of them.
// The page tools and colour saves beside them too: those left enabled changed the edit tool under the
// edge view, or did nothing.
constexpr const char16_t* kDisabledInMode[] = {
    u"auxProcess",      u"batch_delete",      u"AddFile",   u"pdf_quick", u"t2_rect",
    u"t2_Parameter",    u"Toolbar_ColorMode", u"Printer",   u"pic_color", u"pic_gray",
    u"PicIntensity3",   u"t2_arrow",          u"tool_fill", u"tool_text", u"tool_erase",
    u"batch_watermark", u"pic_shading",       u"pic_seal",  u"pic_throld"};

// A generated spread (page 0) and sheet (page 1) listed as the camera's pages are, each with its
// source, base and displayed file.
class AuxModeInMainWindow : public MainWindowTest {
 protected:
  // The base fixture has to be set up first, as the pages folder lies under its root_.
  void SetUp() override {
    MainWindowTest::SetUp();
    pages_ = root_ / "pages";
    fs::create_directories(pages_);
  }

  std::u16string Write(const std::string& name, const cv::Mat& picture) {
    const fs::path path = pages_ / name;
    EXPECT_TRUE(cv::imwrite(path.string(), picture, {cv::IMWRITE_JPEG_QUALITY, 92}));
    return win::utf8_to_utf16(path.string());
  }

  // All three files start with the same picture, so a later difference between them comes from the
  // program. The callers pass scanStyle 1 for a spread and 2 for a sheet, which decides the pane
  // the mode opens with.
  ImageUnitCells Page(const std::string& title, const cv::Mat& picture, int scanStyle) {
    ImageUnitCells page;
    page.sourcePath = Write(title + "_src.jpg", picture);
    page.basePath = Write("base_" + title + ".jpg", picture);
    page.filePath = Write(title + ".jpg", picture);
    page.scanStyle = scanStyle;
    page.splitOrder = 0;
    // The colour mode the window has to show again after the mode is left.
    page.colorMode = 4;
    return page;
  }

  // Lists the pages appended from first on as a scan hands them over; first, then shown.
  int ListAppended(int first) {
    // The scan mode and the cleared current page are set before the message is posted, because the
    // window handles it only while WaitFor runs. With no page current, the wait ends only once the
    // window has chosen the page itself.
    g_nScanMode = kScanAppend;
    g_nCurrentPage = -1;
    window_->PostMessage(kMsgScanMerged);
    // The window's list is compared with the whole page list, not just with the pages appended
    // now.
    const int count = static_cast<int>(g_vecImageUnits.size());
    EXPECT_TRUE(
        WaitFor([&] { return window_->GetFileListCount() == count && window_->GetCurrentPage() == first; }, 15000));
    return first;
  }

  // Lists a new spread and sheet; the spread's index, shown.
  int AddPages() {
    // The list's size is the next free index, so the function can be called repeatedly in one
    // window. The number also goes into the file names, which keeps one round's files from
    // overwriting another's.
    const int first = static_cast<int>(g_vecImageUnits.size());
    const std::string number = std::to_string(first);
    g_vecImageUnits.append(
        Page("IMG_" + number + "_spread", jwapp_test::render_spread(jwapp_test::SpreadStyle{}, random_).picture, 1));
    jwapp_test::PageStyle style;
    style.ruled = true;
    const jwapp_test::Page sheet = jwapp_test::render_page(style, random_);
    const jwapp_test::Scene scene = jwapp_test::place_page(sheet.image, jwapp_test::SceneStyle{}, random_);
    ImageUnitCells page = Page("IMG_" + number + "_sheet", scene.picture, 2);
    // The corners come from the generated scene, so the sheet's outline is known exactly and does
    // not depend on detection. They run from top left clockwise.
    for (int i = 0; i < 4; ++i) page.outline.Corners[i] = JW_Point2f{scene.corners[i].x, scene.corners[i].y};
    g_vecImageUnits.append(page);
    return ListAppended(first);
  }

  // Lists the two halves of one spread, each named by its side as a split capture is; the left
  // half's index, shown.
  int AddHalves() {
    const int first = static_cast<int>(g_vecImageUnits.size());
    const cv::Mat spread = jwapp_test::render_spread(jwapp_test::SpreadStyle{}, random_).picture;
    // Both halves are given the whole spread's picture and the same number; only the letter at the
    // end of the name tells them apart, as in IMG_0L and IMG_0R.
    for (const char* side : {"L", "R"}) {
      ImageUnitCells page = Page("IMG_" + std::to_string(first) + side, spread, 1);
      page.splitOrder = 1;
      g_vecImageUnits.append(page);
    }
    return ListAppended(first);
  }

  // The window with a spread (page 0) and a sheet (page 1), the spread shown. A window closed in
  // a test leaves a quit that would end the next window's modal loops at once, so each test
  // opens one window.
  TestMainWindow& OpenWithPages() {
    TestMainWindow& window = Open();
    AddPages();
    return window;
  }

  // Returns a copy as the page is now, which does not follow later changes; the index has to be in
  // the list, as the result is not checked.
  ImageUnitCells Listed(int index) const { return *g_vecImageUnits.copy(static_cast<std::size_t>(index)); }

  // A click on the list's item, as the user chooses a page.
  void ChoosePage(int index) {
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_NE(window_->GetFileList()->GetItemAt(index), nullptr);
    window_->GetFileList()->SelectItem(index);
    EXPECT_EQ(window_->GetCurrentPage(), index);
  }

  // Selects the option itself instead of sending a click notification; a control that is missing
  // or of another type fails the check.
  void Choose(const char16_t* option) {
    auto* control = dynamic_cast<dui::COptionUI*>(Control(option));
    ASSERT_NE(control, nullptr) << Name(option);
    control->Selected(true);
  }

  // A control that is missing or is not an option counts as not selected.
  bool Selected(const char16_t* option) const {
    const auto* control = dynamic_cast<const dui::COptionUI*>(Control(option));
    return control && control->IsSelected();
  }

  // The mode swaps the two views, so both are checked: the edge view has to be shown and the
  // normal image view hidden, along with the pane asked for.
  bool ModeShown(const char16_t* pane) const {
    return Visible(pane) && window_->GetEdgeView()->IsVisible() && !window_->GetImageView()->IsVisible();
  }

  fs::path pages_;
  // A fixed seed gives the same generated pages on every run, so whether an outline is detected
  // does not change by chance.
  std::mt19937 random_{7};
};

// A spread is edited by its edge curves in one pane, a sheet by its four corners in the other.
// Both rounds use one window, so the second entry also shows that the first was left completely.
TEST_F(AuxModeInMainWindow, EntersAndLeavesOnASpreadAndASheet) {
  const struct Case {
    const char* name;
    int page;
    const char16_t* pane;
    const char16_t* otherPane;
    int editMode;
    const char16_t* cancel;
  } cases[] = {
      {"spread", kSpread, u"ToolPane_AuxProcess", u"ToolPane_AuxProcess2", ImageControlEx3::kEditEdges,
       u"AucProcessCancelBtn"},
      {"sheet", kSheet, u"ToolPane_AuxProcess2", u"ToolPane_AuxProcess", ImageControlEx3::kEditCorners,
       u"AucProcessCancelBtn2"},
  };
  TestMainWindow& window = OpenWithPages();
  ImageControlEx3& view = *window.GetEdgeView();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChoosePage(c.page);
    ASSERT_TRUE(Enabled(u"auxProcess"));
    NotifyControl(u"auxProcess", "click");
    EXPECT_TRUE(window.IsAuxProcessOn());
    EXPECT_TRUE(ModeShown(c.pane));
    EXPECT_FALSE(Visible(c.otherPane));
    EXPECT_TRUE(Visible(u"ToolTab"));
    EXPECT_EQ(view.GetEditMode(), c.editMode);
    EXPECT_EQ(view.GetCurrentPage(), c.page);
    EXPECT_EQ(view.GetPageFile(), Listed(c.page).filePath);
    EXPECT_EQ(window.GetDisplayMode(), 2);
    for (const char16_t* name : kDisabledInMode) EXPECT_FALSE(Enabled(name)) << Name(name);
    EXPECT_FALSE(Selected(u"t2_arrow"));
    // Lets the window paint before the screenshot is taken.
    Pump(200);
    SaveScreenshot(window, QStringLiteral("aux_mode_%1").arg(QLatin1String(c.name)), QStringLiteral("mainwindow"));

    // Changes the colour state while the mode is on, so that the 4 checked at the end has to come
    // from the page and not from a value left alone.
    window.SetAppliedColourKind(1);
    NotifyControl(c.cancel, "click");
    EXPECT_FALSE(window.IsAuxProcessOn());
    EXPECT_FALSE(Visible(c.pane));
    EXPECT_FALSE(view.IsVisible());
    EXPECT_TRUE(window.GetImageView()->IsVisible());
    EXPECT_EQ(view.GetEditMode(), ImageControlEx3::kEditNone);
    for (const char16_t* name : kDisabledInMode) {
      // The colour buttons stay as the mode left them.
      if (std::u16string_view(name) != u"pic_color" && std::u16string_view(name) != u"pic_gray") {
        EXPECT_TRUE(Enabled(name)) << Name(name);
      }
    }
    EXPECT_TRUE(Selected(u"t2_arrow"));
    EXPECT_EQ(window.GetShownColorMode(), 4) << "the page's colour mode again";
  }
}

// A sheet taller than the panel is wide for: the picture is fitted into the panel as the mode's
// pane leaves it, so that its lower corners do not lie under the pane out of reach.
TEST_F(AuxModeInMainWindow, ATallSheetShowsWhollyAboveTheModesPane) {
  TestMainWindow& window = Open();
  // 700 wide and 2400 high, with a light sheet of 600 x 2300 on a dark ground, so the height
  // decides the scale.
  cv::Mat tall(2400, 700, CV_8UC3, cv::Scalar(40, 40, 40));
  tall(cv::Rect(50, 50, 600, 2300)).setTo(cv::Scalar(250, 250, 250));
  ImageUnitCells page = Page("IMG_tall_sheet", tall, 2);
  const JW_Point2f corners[4] = {{50, 50}, {650, 50}, {650, 2350}, {50, 2350}};
  std::copy(std::begin(corners), std::end(corners), page.outline.Corners);
  g_vecImageUnits.append(page);
  ListAppended(0);
  NotifyControl(u"auxProcess", "click");
  ASSERT_TRUE(ModeShown(u"ToolPane_AuxProcess2"));
  Pump(200);
  // Both rectangles are read after the pane is shown, since the pane takes its space from the
  // panel.
  const RECT shown = window.GetEdgeView()->GetPos();
  const RECT panel = Control(u"imgpanel")->GetPos();
  EXPECT_TRUE(shown.left >= panel.left && shown.top >= panel.top && shown.right <= panel.right &&
              shown.bottom <= panel.bottom)
      << "view " << shown.left << "," << shown.top << "," << shown.right << "," << shown.bottom << " in panel "
      << panel.left << "," << panel.top << "," << panel.right << "," << panel.bottom;
  // The view's own rectangle could fit while the picture drawn in it is taller and cut off, so the
  // picture's height is checked as well.
  EXPECT_LE(window.GetEdgeView()->GetImageHeight(), panel.bottom - panel.top);
}

// Each round opens a window with fresh pages, spoils one condition of the entry and checks that
// the normal view stays. A null message means the entry is refused without a word.
TEST_F(AuxModeInMainWindow, WhatStopsTheEntry) {
  const struct Case {
    const char* name;
    std::function<void(TestMainWindow&)> arrange;
    const char* message;  // null: nothing said
    bool toolsOff;
  } cases[] = {
      {"no current page", [](TestMainWindow& window) { window.SetCurrentPage(-1); },
       "您未选择需要处理的图片,请选择后重新操作。", false},
      {"no base data", [](TestMainWindow&) { g_vecImageUnits.edit(0, [](ImageUnitCells& p) { p.basePath.clear(); }); },
       "您当前的图片没有基础数据，不能进行辅助处理。", false},
      {"neither spread nor sheet",
       [](TestMainWindow&) { g_vecImageUnits.edit(0, [](ImageUnitCells& p) { p.scanStyle = 5; }); }, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestMainWindow& window = OpenWithPages();
    c.arrange(window);
    // Drops whatever opening and arranging may have asked, so only the entry's own prompt is
    // compared.
    prompts_.questions.clear();
    window.EnterAuxProcess();
    EXPECT_EQ(prompts_.questions,
              c.message ? std::vector<QString>{QString::fromUtf8(c.message)} : std::vector<QString>{});
    EXPECT_FALSE(window.IsAuxProcessOn());
    EXPECT_FALSE(window.GetEdgeView()->IsVisible());
    EXPECT_TRUE(window.GetImageView()->IsVisible());
    EXPECT_EQ(Enabled(u"AddFile"), !c.toolsOff);
    EXPECT_EQ(Enabled(u"AddFileToList"), !c.toolsOff);
    EXPECT_EQ(Enabled(u"batch_delete"), !c.toolsOff);
    CloseWindow();
    // The cases change page 0, while AddPages numbers from the list's size; without this the
    // second round's spread would be page 2 and the change would miss it.
    g_vecImageUnits.clear();
  }
}

TEST_F(AuxModeInMainWindow, EdgePartsChooseDeleteAndRestoreCurves) {
  TestMainWindow& window = OpenWithPages();
  NotifyControl(u"auxProcess", "click");
  ImageControlEx3& view = *window.GetEdgeView();
  // The test deletes this curve further down, which shows something only if it had enough points
  // to start with.
  ASSERT_GE(view.GetEdges().LT.CPCnt, kUsableCurvePoints) << "the spread's outline is detected";

  // The left, middle and right lines cannot be deleted, the top and bottom curves can. The rows
  // change between the two kinds in both directions, so the delete button is seen to go on and off
  // again.
  const struct Case {
    const char16_t* option;
    int part;
    bool deletable;
  } cases[] = {{u"optLineleft", kEdgeLeftLine, false},   {u"optLinemiddle", kEdgeMiddleLine, false},
               {u"optLineTopLeft", kEdgeTopLeft, true},  {u"optLineBottomright", kEdgeBottomRight, true},
               {u"optLineright", kEdgeRightLine, false}, {u"optLineTopRight", kEdgeTopRight, true}};
  for (const Case& c : cases) {
    Choose(c.option);
    EXPECT_EQ(view.GetSelectedPart(), c.part) << Name(c.option);
    EXPECT_EQ(Enabled(u"DeleteLineBtn"), c.deletable) << Name(c.option);
    EXPECT_TRUE(Selected(u"optMovePt")) << Name(c.option);
  }

  Choose(u"optLineTopLeft");
  // A deleted curve waits to be drawn again: it becomes the re-entry part and keeps fewer points
  // than a usable curve needs, so preview and save are disabled until it is whole.
  NotifyControl(u"DeleteLineBtn", "click");
  EXPECT_EQ(view.GetReentryPart(), kEdgeTopLeft);
  EXPECT_LT(view.GetEdges().LT.CPCnt, kUsableCurvePoints);
  EXPECT_FALSE(Enabled(u"AucProcessPreViewBtn"));
  EXPECT_FALSE(Enabled(u"AucProcessSaveBtn"));

  // Choosing another part brings the cleared curve back as detected.
  Choose(u"optLineTopRight");
  EXPECT_EQ(view.GetReentryPart(), 0);
  // Compares every byte of the curve, including the entries beyond its point count, so the
  // detected curve has to be restored as a whole.
  EXPECT_EQ(std::memcmp(&view.GetEdges().LT, &view.GetDetectedEdges().LT, sizeof(EdgeCurve)), 0);
  EXPECT_TRUE(Enabled(u"AucProcessPreViewBtn"));
  EXPECT_TRUE(Enabled(u"AucProcessSaveBtn"));
}

// Each round adds its own pages to the same window, saves one and then checks the file, the mode
// and the prompts. A save that works replaces the file and leaves the mode; a failed one must
// leave both as they were.
TEST_F(AuxModeInMainWindow, SaveWritesThePageThroughATemporaryNameAndLeavesTheMode) {
  const struct Case {
    const char* name;
    int page;
    const char16_t* save;
    const char16_t* pane;
    // Spoils the outline so the save cannot use it.
    bool spoil;
    // The disk takes no file this large.
    bool diskFull;
    // What a failed save tells after the page's name; empty for a save that works.
    const char* told;
  } cases[] = {
      // a failed save keeps the mode, so the failures come last
      {"spread", kSpread, u"AucProcessSaveBtn", u"ToolPane_AuxProcess", false, false, ""},
      {"sheet with moved corners", kSheet, u"AucProcessSaveBtn2", u"ToolPane_AuxProcess2", false, false, ""},
      {"sheet on a full disk", kSheet, u"AucProcessSaveBtn2", u"ToolPane_AuxProcess2", false, true, "文件无法写入。"},
      {"spread with an unusable outline", kSpread, u"AucProcessSaveBtn", u"ToolPane_AuxProcess", true, false,
       "图片处理失败。"},
  };
  TestMainWindow& window = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // In the third round the list already holds four pages, so AddPages returns 4 and the sheet is
    // page 5.
    const int index = AddPages() + c.page;
    ChoosePage(index);
    const ImageUnitCells page = Listed(index);
    // Written before the bytes are read, so they include it; the saved page has to carry the same
    // density.
    ASSERT_TRUE(SetMyExifInfo(win::utf16_to_utf8(page.filePath), 300));
    const std::string before = Bytes(page.filePath);
    const ino_t inode = Inode(page.filePath);
    // Counted once the round's files are in place; the same number after the save shows that no
    // temporary file stayed behind.
    const std::size_t files = std::distance(fs::directory_iterator(pages_), fs::directory_iterator());

    NotifyControl(u"auxProcess", "click");
    ImageControlEx3& view = *window.GetEdgeView();
    if (c.page == kSheet) {
      // The sheet's left half.
      const PageCorners& corners = page.outline;
      const auto middle = [&](int a, int b) {
        return JW_Point2f{(corners.Corners[a].x + corners.Corners[b].x) / 2,
                          (corners.Corners[a].y + corners.Corners[b].y) / 2};
      };
      // The left corners stay and the right ones move to the middle of the top and bottom edges;
      // with corners at x = 50 and 650 the new right edge would start at 350.
      const JW_Point2f top = middle(0, 1);
      const JW_Point2f bottom = middle(3, 2);
      view.SetCorners(corners.Corners[0].x, corners.Corners[0].y, top.x, top.y, bottom.x, bottom.y,
                      corners.Corners[3].x, corners.Corners[3].y);
      // Marks the corners as changed by the user, since they were set from code.
      view.SetModified(1);
    }
    // One point is too few for a curve, so the spread cannot be processed.
    if (c.spoil) view.GetEdges().LT.CPCnt = 1;
    prompts_.questions.clear();
    {
      // The limit exists only for the disk-full case and ends with the block, before the checks
      // below. A quarter of the old file's size stops the new one partway.
      std::optional<test_support::FileSizeLimit> limit;
      if (c.diskFull) limit.emplace(before.size() / 4);
      NotifyControl(c.save, "click");
    }

    if (*c.told) {
      EXPECT_EQ(window.GetJobResult(), 0);
      EXPECT_TRUE(ModeShown(c.pane)) << "a failed save keeps the mode";
      // The page's file has to keep both its bytes and its inode: a failed save neither writes
      // into it nor replaces it.
      EXPECT_EQ(Bytes(page.filePath), before);
      EXPECT_EQ(Inode(page.filePath), inode);
      EXPECT_FALSE(Enabled(u"pic_color"));
      const QString name = QString::fromStdU16String(fs::path(page.filePath).filename().u16string());
      EXPECT_EQ(prompts_.questions,
                std::vector<QString>{QStringLiteral("页面未能保存：\n") + name + u'\n' + QString::fromUtf8(c.told) +
                                     QStringLiteral("\n修改仍显示在屏幕上，尚未保存。")});
      // The mode is still on after a failed save and is left here, so the next round's pages are
      // chosen outside it.
      NotifyControl(u"AucProcessCancelBtn", "click");
    } else {
      EXPECT_EQ(window.GetJobResult(), 1);
      EXPECT_FALSE(window.IsAuxProcessOn());
      EXPECT_TRUE(window.GetImageView()->IsVisible());
      EXPECT_NE(Inode(page.filePath), inode) << "a new file renamed into place";
      const cv::Mat saved = cv::imread(win::utf16_to_utf8(page.filePath));
      const cv::Mat source = cv::imread(win::utf16_to_utf8(page.sourcePath));
      ASSERT_FALSE(saved.empty());
      // The source shows the page with its surroundings, so a page cut out of it has to be
      // narrower.
      EXPECT_LT(saved.cols, source.cols) << "the page cut out of the picture";
      EXPECT_EQ(Density(page.filePath), 300);
      EXPECT_EQ(window.GetImageView()->GetImageFile(), page.filePath);
      for (const char16_t* name : {u"pic_color", u"pic_gray", u"t2_rect", u"t2_Rotate", u"Toolbar_ColorMode"}) {
        EXPECT_TRUE(Enabled(name)) << Name(name);
      }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(pages_), fs::directory_iterator()), files) << "no file left over";
    if (!*c.told) {
      EXPECT_TRUE(prompts_.questions.empty());
    }
  }
}

TEST_F(AuxModeInMainWindow, PreviewShowsTheEffectOnlyWhenItWorked) {
  const struct Case {
    const char* name;
    bool spoil;
    std::vector<QString> windows;
  } cases[] = {{"usable outline", false, {QStringLiteral("效果预览")}}, {"unusable outline", true, {}}};
  TestMainWindow& window = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int spread = AddPages();
    const std::string before = Bytes(Listed(spread).filePath);
    NotifyControl(u"auxProcess", "click");
    if (c.spoil) window.GetEdgeView()->GetEdges().LT.CPCnt = 1;
    // Stays 0 when no preview opens, which is what the unusable outline must lead to.
    int previewWidth = 0;
    {
      // Has to exist before the click, as it closes the preview that the click opens; its callback
      // reads the width while the dialog is still there.
      CloseWhenShown closer("UIAuxPreviewDialog", [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
          if (widget->objectName() == QLatin1String("UIAuxPreviewDialog")) previewWidth = widget->width();
        }
      });
      NotifyControl(u"AucProcessPreViewBtn", "click");
      EXPECT_EQ(closer.titles, c.windows);
    }
    // The job result tells whether the processing worked: 0 for the spoiled outline, 1 otherwise.
    EXPECT_EQ(window.GetJobResult(), c.spoil ? 0 : 1);
    EXPECT_EQ(previewWidth > 0, !c.spoil);
    EXPECT_TRUE(ModeShown(u"ToolPane_AuxProcess")) << "a preview keeps the mode";
    EXPECT_EQ(Bytes(Listed(spread).filePath), before) << "a preview writes no page";
    NotifyControl(u"AucProcessCancelBtn", "click");
  }
}

// Answer 1 saves and 2 declines. Unchanged edges must bring no question, although an answer is
// ready. After a failed save the page must not change until the user declines to save.
TEST_F(AuxModeInMainWindow, ChoosingAnotherPageOffersToSaveUnsavedEdgesOnce) {
  const struct Case {
    const char* name;
    bool modified;
    int answer;
    bool asked;
    bool saved;
    // Spoils the outline so the save cannot use it.
    bool spoil = false;
  } cases[] = {
      {"saved", true, 1, true, true},
      {"declined", true, 2, true, false},
      {"nothing changed", false, 1, false, false},
      {"save failed", true, 1, true, false, true},
  };
  TestMainWindow& window = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int spread = AddPages();
    const int sheet = spread + 1;
    const ImageUnitCells page = Listed(spread);
    const ino_t inode = Inode(page.filePath);
    NotifyControl(u"auxProcess", "click");
    window.GetEdgeView()->SetModified(c.modified ? 1 : 0);
    prompts_.answer = c.answer;
    prompts_.questions.clear();
    if (c.spoil) {
      // Told, the spread stays shown in the mode with its edges; asked again on the next choice,
      // the user lets them go.
      const EdgeCurve kept = window.GetEdgeView()->GetEdges().LT;
      window.GetEdgeView()->GetEdges().LT.CPCnt = 1;
      // Selects the item directly, because ChoosePage expects the new page to become current and
      // here the choice has to be undone.
      window.GetFileList()->SelectItem(sheet);
      ASSERT_EQ(prompts_.questions.size(), 2u);
      EXPECT_EQ(prompts_.questions[0], QString::fromUtf8(kSaveQuestion));
      EXPECT_TRUE(prompts_.questions[1].startsWith(QStringLiteral("页面未能保存：")))
          << prompts_.questions[1].toStdString();
      // The current page and the list's selection both have to return to the spread, or the list
      // would mark a page that is not shown.
      EXPECT_EQ(window.GetCurrentPage(), spread);
      EXPECT_EQ(window.GetFileList()->GetCurSel(), spread);
      EXPECT_TRUE(ModeShown(u"ToolPane_AuxProcess"));
      EXPECT_EQ(window.GetEdgeView()->GetModified(), 1);
      EXPECT_EQ(Inode(page.filePath), inode);
      // Puts the usable curve back and has the next question declined, so the checks after this
      // block hold for this case too: asked once, nothing saved.
      window.GetEdgeView()->GetEdges().LT = kept;
      prompts_.answer = 2;
      prompts_.questions.clear();
    }
    ChoosePage(sheet);
    EXPECT_EQ(prompts_.questions,
              c.asked ? std::vector<QString>{QString::fromUtf8(kSaveQuestion)} : std::vector<QString>{});
    EXPECT_FALSE(window.IsAuxProcessOn());
    EXPECT_FALSE(window.GetEdgeView()->IsVisible());
    EXPECT_EQ(window.GetImageView()->GetImageFile(), Listed(sheet).filePath);
    // The inode changes exactly when the edges were saved, as a save replaces the file.
    EXPECT_EQ(Inode(page.filePath) != inode, c.saved);
    EXPECT_TRUE(Enabled(u"AddFile"));

    // The mode starts afresh on the spread: a save finished before does not end a preview.
    ChoosePage(spread);
    NotifyControl(u"auxProcess", "click");
    {
      CloseWhenShown closer("UIAuxPreviewDialog");
      NotifyControl(u"AucProcessPreViewBtn", "click");
    }
    EXPECT_TRUE(window.IsAuxProcessOn());
    NotifyControl(u"AucProcessCancelBtn", "click");
  }
}

// With the spread deleted only the sheet remains, and the edge view must not go on editing a page
// that is no longer listed.
TEST_F(AuxModeInMainWindow, DeletingThePageLeavesTheMode) {
  TestMainWindow& window = OpenWithPages();
  NotifyControl(u"auxProcess", "click");
  ASSERT_TRUE(window.IsAuxProcessOn());
  window.OnPageDeleteClick();
  EXPECT_EQ(window.GetFileListCount(), 1);
  EXPECT_FALSE(window.IsAuxProcessOn());
  EXPECT_FALSE(window.GetEdgeView()->IsVisible());
  EXPECT_TRUE(Enabled(u"batch_delete"));
}

TEST_F(AuxModeInMainWindow, SinglePageConversionShowsThePageAfresh) {
  TestMainWindow& window = OpenWithPages();
  ChoosePage(kSheet);
  // Nonzero levels and a slider text are set first, so the zeros found afterwards show that the
  // page was loaded afresh. Kinds 1 to 3 are the three values in this order.
  window.SetAdjustLevels(3, -2, 4);
  Control(u"sliderContrast")->SetText(QStringLiteral("+3"));
  window.ShowChangeOneModal();
  for (int kind = 1; kind <= 3; ++kind) EXPECT_EQ(window.GetAdjustLevel(kind), 0) << kind;
  EXPECT_EQ(Control(u"sliderContrast")->GetText(), QStringLiteral("0"));
  EXPECT_EQ(window.GetCurrentPage(), kSheet);
  EXPECT_EQ(window.GetImageView()->GetImageFile(), Listed(kSheet).filePath);
}

// "pic_src" shows the page's unconverted base picture, unless the page shows it already.
TEST_F(AuxModeInMainWindow, SourcePictureButtonShowsTheBasePicture) {
  const struct Case {
    const char* name;
    int colourState;
    bool shown;
  } cases[] = {{"already unconverted", 0, false}, {"converted to gray", 4, true}};
  TestMainWindow& window = OpenWithPages();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.SetAppliedColourKind(c.colourState);
    // The 2 serves as a mark: it falls to 0 when the click loads the base picture, and stays when
    // the page is already shown unconverted.
    window.SetAdjustLevels(2, 0, 0);
    NotifyControl(u"pic_src", "click");
    EXPECT_EQ(window.GetAdjustLevel(1), c.shown ? 0 : 2);
    EXPECT_EQ(window.GetShownColorMode(), 0);
  }
}

// A spread's save rewrites both halves when the page is one of two, and reloads both thumbnails.
TEST_F(AuxModeInMainWindow, SavingAHalfRefreshesItsPartnerToo) {
  const struct Case {
    const char* name;
    bool halves;
    int thumbnails;
  } cases[] = {{"whole spread", false, 1}, {"left half of two", true, 2}};
  TestMainWindow& window = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int index = c.halves ? AddHalves() : AddPages();
    // The next page is the right half in the one case and the separate sheet in the other, so the
    // same check shows that a partner is rewritten and an unrelated page left alone.
    const ImageUnitCells other = Listed(index + 1);
    const ino_t otherInode = Inode(other.filePath);
    NotifyControl(u"auxProcess", "click");
    ASSERT_TRUE(window.IsAuxProcessOn());
    // The count goes on rising while the window is open, so only the difference made by the save
    // is compared.
    const int requests = window.GetFileList()->GetThumbnailRequestCount();
    NotifyControl(u"AucProcessSaveBtn", "click");
    EXPECT_EQ(window.GetJobResult(), 1);
    EXPECT_EQ(window.GetFileList()->GetThumbnailRequestCount() - requests, c.thumbnails);
    EXPECT_EQ(Inode(other.filePath) != otherInode, c.halves) << "the partner's file rewritten with the page's";
  }
}

}  // namespace
}  // namespace main_window_test
