// The page in the main window: display modes by table on the real view, wheel zoom by tool,
// page display past the end, pending edits, and screenshots of the modes and tool panes.
#include <dui/basic_controls.h>
#include <page_list.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include <cstdlib>

#include <test_support/crafted_files.h>
#include <test_support/files.h>

#include "foundation/file_problems.h"
#include "imageviews/image_control_ex.h"
#include "main_window_fixture.h"
#include "main_window_layout.h"
#include "program_globals.h"
#include "skin_controls.h"
#include "translate_xml.h"
#include "window_test_support.h"

namespace main_window_test {
namespace {

namespace layout = main_window_layout;
using startup_test::SaveScreenshot;

// The right and bottom of a RECT lie one past the last pixel, so plain differences give the size:
// left 10 and right 110 make a width of 100.
SIZE SizeOf(const RECT& rc) { return SIZE{rc.right - rc.left, rc.bottom - rc.top}; }

// Each case shows a page, sets a mode and compares the view's rectangle with the one the layout
// functions work out from the same panel and picture size. The sides must match to the pixel, so a
// change of rounding in either place fails here.
TEST_F(MainWindowTest, DisplayModesSizeAndCentreThePage) {
  TestMainWindow& window = Open();
  // The shapes are 3:1, 1:3 and a 300 by 200 picture, so fitting the width and fitting the height
  // give different sizes for the same page.
  ImportAndWait({Jpeg("a_wide.jpg", 3000, 1000), Jpeg("b_tall.jpg", 1000, 3000), Jpeg("c_small.jpg", 300, 200)});
  ImageControlEx* view = window.GetImageView();
  ASSERT_NE(view, nullptr);
  struct Case {
    int page;
    int mode;
    // Null for a case that is checked without leaving a screenshot.
    const char* shot;
  } cases[] = {{0, layout::kModeFitWidth, "page_fit_width"}, {1, layout::kModeFitHeight, "page_fit_height"},
               {0, layout::kModeFitHeight, nullptr},         {2, layout::kModeOneToOne, "page_one_to_one"},
               {1, layout::kModeOneToOne, nullptr},          {2, layout::kModeFitWidth, nullptr}};
  for (const Case& c : cases) {
    window.ShowPage(c.page, -1);
    window.SetDisplayMode(c.mode);
    SCOPED_TRACE(std::to_string(c.page) + " in mode " + std::to_string(c.mode));
    // Centred with halves truncated: an odd side loses its last pixel. The panel may still be
    // laid out again after the tool bar came in; the view follows it.
    const auto centred_now = [&] {
      const RECT panel = Control(u"imgpanel")->GetPos();
      const SIZE image{view->GetImageWidth(), view->GetImageHeight()};
      return layout::CenterInPanel(panel, layout::MainViewSize(image, SizeOf(panel), c.mode, 0));
    };
    // The result is not tested: if the wait runs out, the four checks below compare again and name
    // the side that is off.
    WaitFor([&] {
      const RECT pos = view->GetPos();
      const RECT centred = centred_now();
      return pos.left == centred.left && pos.top == centred.top && pos.right == centred.right &&
             pos.bottom == centred.bottom;
    });
    // Both rectangles are read afresh, because the panel may have moved while events ran during
    // the wait.
    const RECT pos = view->GetPos();
    const RECT centred = centred_now();
    EXPECT_EQ(pos.left, centred.left);
    EXPECT_EQ(pos.top, centred.top);
    EXPECT_EQ(pos.right, centred.right);
    EXPECT_EQ(pos.bottom, centred.bottom);
    if (c.shot) SaveScreenshot(window, QString::fromLatin1(c.shot), QStringLiteral("mainwindow"));
  }
  // A frame tool in progress fits the small page to the panel.
  window.ShowPage(2, -1);
  view->SetMode(ImageControlEx::kModeFrameSelect);
  window.RefreshImageLayout(false);
  const RECT panel = Control(u"imgpanel")->GetPos();
  const SIZE fitted = SizeOf(view->GetPos());
  // Keeping the proportions, a fitted page touches the panel on one axis and may leave room on the
  // other, so one match is enough. One pixel is allowed for rounding.
  EXPECT_TRUE(std::abs(fitted.cx - SizeOf(panel).cx) <= 1 || std::abs(fitted.cy - SizeOf(panel).cy) <= 1);
  // The page is 300 pixels wide, so a greater width shows that it was enlarged and not left at its
  // own size.
  EXPECT_GT(fitted.cx, 300);
  view->SetMode(ImageControlEx::kModePan);
}

TEST_F(MainWindowTest, ShowPagePastTheEndShowsTheLastPage) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 400, 300), Jpeg("b.jpg", 400, 300)});
  // Two pages are loaded, so the last index is 1 and a request for 9 has to end there.
  window.ShowPage(9, 0);
  EXPECT_EQ(window.GetCurrentPage(), 1);
  EXPECT_EQ(window.GetShownPage(), 1);
  // Compares the file in the view as well as the index, since the page numbers alone could be
  // right while another picture is displayed.
  EXPECT_EQ(window.GetImageView()->GetImageFile(), window.GetPageFiles()[1]);
  EXPECT_TRUE(window.GetImageView()->IsVisible());
}

// A page whose file has become one the view cannot show says so, with why, instead of a blank or
// huge page; the next good page shows again.
TEST_F(MainWindowTest, APageThatCannotBeShownIsSaidSoWithWhy) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 400, 300), Jpeg("b.jpg", 400, 300), Jpeg("c.jpg", 400, 300)});
  ImageControlEx* view = window.GetImageView();
  // The files are spoiled after the import, so the pages are already in the list and the failure
  // comes when they are shown.
  const std::filesystem::path cut(window.GetPageFiles()[0]);
  const std::string whole = test_support::read_file(cut);
  // Keeps the first two fifths of the bytes, so a file of 10000 bytes is left with 4000. The JPEG
  // headers stand at the start, and picture data is missing from the end.
  ASSERT_TRUE(test_support::write_file(cut, whole.substr(0, whole.size() * 2 / 5)));
  const std::filesystem::path bomb(window.GetPageFiles()[1]);
  // Built from the bytes read before the first file was cut, so the picture data is complete and
  // the declared size is what makes this page fail: 20000 by 20000 is 400 million pixels.
  std::vector<uint8_t> huge(whole.begin(), whole.end());
  ASSERT_TRUE(test_support::set_jpeg_size(huge, 20000, 20000));
  ASSERT_TRUE(test_support::write_file(bomb, std::string(huge.begin(), huge.end())));
  // The expected text follows the program's current language code: Chinese for "zho", English for
  // any other value.
  const QString failed = g_strLanguageCode == u"zho"
                             ? QStringLiteral("文件加载失败，请确认文件是否存在以及文件存储路径是否有效！")
                             : QStringLiteral(
                                   "File Loading failed, Please confirm whether the file exists and "
                                   "whether the file storage path is valid!");
  const struct {
    int page;
    FileProblem problem;
  } cases[] = {{0, FileProblem::kCutShort}, {1, FileProblem::kPictureTooLarge}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    // Emptied for each page, so that a count of one below means this page raised exactly one
    // message.
    prompts_.questions.clear();
    window.ShowPage(c.page, -1);
    ASSERT_EQ(prompts_.questions.size(), 1u);
    EXPECT_EQ(prompts_.questions[0], failed + u'\n' + FileProblemText(c.problem));
    // The picture of an earlier page must not stay in the view behind the message.
    EXPECT_EQ(view->GetWorkingImage(), nullptr);
  }
  prompts_.questions.clear();
  window.ShowPage(2, -1);
  EXPECT_TRUE(prompts_.questions.empty());
  ASSERT_NE(view->GetWorkingImage(), nullptr);
  EXPECT_EQ(view->GetWorkingImage()->cols, 400);
}

TEST_F(MainWindowTest, WheelZoomsExceptInTheFrameCutAndRotateTools) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 1600, 1200)});
  ImageControlEx* view = window.GetImageView();
  const RECT panel = Control(u"imgpanel")->GetPos();
  const QPoint inside((panel.left + panel.right) / 2, (panel.top + panel.bottom) / 2);
  // The two messages below use different coordinates: the move takes a point within the window,
  // the wheel a point on the screen, as in Win32.
  const QPoint global = window.GetWidget()->mapToGlobal(inside);
  auto wheel = [&](int delta) {
    window.Dispatch(dui::WM_MOUSEMOVE, 0, dui::MAKELPARAM(inside.x(), inside.y()));
    // The wheel distance travels in the high word. Going through 16 bits first keeps the sign from
    // spreading: -120 becomes 0xFF88, and the parameter 0xFF880000.
    window.Dispatch(dui::WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16,
                    dui::MAKELPARAM(global.x(), global.y()));
    Pump(50);
  };
  for (int tool : {1, 2, 3}) {
    window.SetEditTool(tool);
    // Measured after the tool is set, so a change of layout brought by the tool itself is not
    // taken for a zoom.
    const int before = view->GetWidth();
    wheel(120);
    EXPECT_EQ(view->GetWidth(), before) << tool;
  }
  window.SetEditTool(0);
  const int before = view->GetWidth();
  wheel(120);
  EXPECT_GT(view->GetWidth(), before);
  // One step back would undo the zoom in; the second has to take the page below the width it
  // started with.
  wheel(-120);
  wheel(-120);
  EXPECT_LT(view->GetWidth(), before);
}

TEST_F(MainWindowTest, PendingEditIsSavedOrDiscardedAsItsToolsCancel) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 400, 300)});
  ImageControlEx* view = window.GetImageView();
  // Nothing has been modified yet, so the call must return without asking.
  window.ResolvePendingEdit();
  EXPECT_TRUE(prompts_.questions.empty());

  struct Case {
    int mode;
    const char16_t* cancel;
  } cases[] = {{ImageControlEx::kModeFrameSelect, u"FrameSelectCancelBtn"},
               {ImageControlEx::kModeCut, u"CutCancelBtn"}};
  // Answer 2 discards the edit. The window then clears the modified flag and clicks the cancel
  // button that belongs to the view's mode, which is how the tool gets to drop its own state.
  for (const Case& c : cases) {
    window.clicks.clear();
    prompts_.questions.clear();
    prompts_.answer = 2;
    view->SetMode(c.mode);
    view->SetModified(1);
    window.ResolvePendingEdit();
    ASSERT_EQ(prompts_.questions.size(), 1u);
    EXPECT_EQ(prompts_.questions[0], QStringLiteral("是否保存对当前文件的更改？"));
    EXPECT_EQ(view->IsModified(), 0);
    // Comparing the whole list also catches a second click or a click on the other tool's button.
    EXPECT_EQ(window.clicks, (std::vector<QString>{QString::fromUtf16(c.cancel)}));
  }

  // Saved: the file is written and the flag cleared.
  const std::u16string file = view->GetImageFile();
  const auto written = std::filesystem::last_write_time(std::filesystem::path(file));
  prompts_.answer = 1;
  view->SetMode(ImageControlEx::kModePan);
  view->SetModified(1);
  Pump(20);
  window.ResolvePendingEdit();
  EXPECT_EQ(view->IsModified(), 0);
  EXPECT_GE(std::filesystem::last_write_time(std::filesystem::path(file)), written);
}

TEST_F(MainWindowTest, AdjustmentLevelsShowTheirTexts) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 400, 300)});
  // The arguments are contrast, acutance and brightness in that order. A positive level is shown
  // with a plus sign, zero without a sign.
  window.SetAdjustLevels(3, 0, -2);
  window.ApplyImageAdjust(1);
  EXPECT_EQ(Control(u"sliderContrast")->GetText(), QStringLiteral("+3"));
  EXPECT_EQ(Control(u"sliderAcutance")->GetText(), QStringLiteral("0"));
  EXPECT_EQ(Control(u"sliderBright")->GetText(), QStringLiteral("-2"));
  // Levels are numbered from 1 here: 1 reads back the contrast and 3 the brightness.
  EXPECT_EQ(window.GetAdjustLevel(1), 3);
  EXPECT_EQ(window.GetAdjustLevel(3), -2);
}

// The bottom rows at the size the window takes on common screens, in Chinese and in English:
// with each tool pane shown in turn over the tool row, every shown control lies inside the
// picture panel between the page list and the tool panel, and inside its own parent.
TEST_F(MainWindowTest, ToolPanesAndTheToolRowFitThePicturePanel) {
  // Held in a local for the whole test, because the paint manager is given a bare pointer to the
  // map.
  const auto english = CTranslateXml::GetInstance()->ReadTranslateMap(
      (startup_test::ProgramFolder() + QStringLiteral("skin/Language/translate_eng.xml")).toStdU16String());
  const struct Language {
    const char16_t* code;
    const dui::TranslateMap* texts;
  } languages[] = {{u"", nullptr}, {u"eng", english.get()}};
  const SIZE screens[] = {{1280, 800}, {1366, 768}, {1920, 1080}};
  const char16_t* const panes[] = {nullptr,
                                   u"ToolPane_FrameSelect",
                                   u"ToolPane_Cut",
                                   u"ToolPane_Rotate",
                                   u"ToolPane_Parameter",
                                   u"ToolPane_NoiseManual",
                                   u"ToolPane_Formula",
                                   u"ToolPane_AuxProcess",
                                   u"ToolPane_AuxProcess2"};
  for (const Language& language : languages) {
    // Set before the window opens, so that its controls are built with the map already in place.
    dui::CPaintManagerUI::SetTranslateMap(language.texts);
    TestMainWindow& window = Open(language.code);
    ImportAndWait({Jpeg("a.jpg", 1600, 1200)});
    static_cast<dui::COptionUI*>(Control(u"RotateR90"))->Selected(true);
    static_cast<dui::COptionUI*>(Control(u"RotateR90_"))->Selected(true);
    dui::CPaintManagerUI& pm = window.GetPaintManager();
    for (const SIZE screen : screens) {
      for (const char16_t* pane : panes) {
        // A null pane stands for the plain tool row, with the whole pane area hidden.
        Control(u"ToolTab")->SetVisible(pane != nullptr);
        for (const char16_t* other : panes) {
          // Hides the pane of the previous turn as well as showing the wanted one, so at most one
          // is visible. The names are compared as strings, not as pointers.
          if (other) Control(other)->SetVisible(pane != nullptr && std::u16string(other) == pane);
        }
        // The window fills the screen; lay the skin out at that size.
        pm.UpdateLayout();
        for (int pass = 0; pass < 2; ++pass) pm.GetRoot()->SetPos(RECT{0, 0, screen.cx, screen.cy}, false);
        // The new root size moved the picture panel, so the page has to be placed again before
        // anything is measured or painted.
        window.RefreshImageLayout(false);
        // Dropping nine characters removes "ToolPane_", so the cut pane at 1366 by 768 in English
        // gives "toolpane_cut_1366x768_eng".
        const QString name = QStringLiteral("toolpane_%1_%2x%3%4")
                                 .arg(pane ? QString::fromUtf16(pane).mid(9).toLower() : QStringLiteral("none"))
                                 .arg(screen.cx)
                                 .arg(screen.cy)
                                 .arg(language.texts ? QStringLiteral("_eng") : QString());
        const std::string where = name.toStdString();
        const RECT picture = Control(u"imgpanel")->GetPos();
        // The panel's parent gives the lower limit: a row must start at or below the picture's
        // bottom edge and end within this column.
        const RECT column = Control(u"imgpanel")->GetParent()->GetPos();
        for (const char16_t* row : {u"ToolTab", u"ToolBar1row"}) {
          const dui::CControlUI* shown = Control(row);
          // Meant for the pane area when no pane is chosen. A hidden tool row does not slip
          // through, because its visibility is checked after the loop.
          if (!shown->IsVisible()) continue;
          const RECT r = shown->GetPos();
          EXPECT_TRUE(r.left >= picture.left && r.right <= picture.right && r.top >= picture.bottom &&
                      r.bottom <= column.bottom)
              << where << ": " << QString::fromUtf16(row).toStdString() << " (" << r.left << "," << r.top << ","
              << r.right << "," << r.bottom << ") leaves the picture panel";
          startup_test::ExpectShownControlsInside(*shown, where);
        }
        EXPECT_TRUE(Visible(u"ToolBar1row")) << where;
        EXPECT_GT(picture.bottom - picture.top, screen.cy / 2) << where << ": the page keeps most of the height";
        QImage shot(screen.cx, screen.cy, QImage::Format_ARGB32);
        QPainter painter(&shot);
        // Paints the control tree into an image of the tested size, so the screenshot does not
        // depend on the size of the real display.
        pm.GetRoot()->DoPaint(painter, RECT{0, 0, screen.cx, screen.cy});
        // Painting must be finished before the image is saved.
        painter.end();
        QDir().mkpath(QStringLiteral("screenshots/mainwindow"));
        EXPECT_TRUE(shot.save(QStringLiteral("screenshots/mainwindow/") + name + QStringLiteral(".png"))) << where;
      }
    }
    // Each language needs a window of its own, so this one goes before the map is changed.
    CloseWindow();
  }
  // The map is shared by the whole program, so it is taken back before the local that holds it
  // ends and before other tests open windows.
  dui::CPaintManagerUI::SetTranslateMap(nullptr);
}

}  // namespace
}  // namespace main_window_test

namespace main_window_test {
namespace {

// The callback returns false even on a match, so the search never stops early and duplicates are
// counted too.
int CountNamed(dui::CControlUI* root, const QString& name) {
  int count = 0;
  root->FindControlIf([&](dui::CControlUI* control) {
    if (control->GetName() == name) ++count;
    return false;
  });

  return count;
}

TEST_F(MainWindowTest, ClipControlsAreMadeOnceAndHiddenUntilAFrameIsDrawn) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 800, 600)});
  ImageControlEx* view = window.GetImageView();
  // The second round calls the creation again on the same view: the counts must stay at one.
  for (int round = 0; round < 2; ++round) {
    window.CreateClipControls();
    for (const char* name : {"btn_confirm_clip", "btn_cannel_clip"}) {
      EXPECT_EQ(CountNamed(view, QString::fromLatin1(name)), 1) << name << round;
    }
    ASSERT_NE(view->GetRubberBand(), nullptr);
    EXPECT_FALSE(view->GetRubberBand()->IsOwnVisible());
    EXPECT_TRUE(view->GetRubberBand()->IsFloat());
  }
  window.ShowBrushSizePreview(12);
  // The preview is twice the brush size across, 24 for 12, while the picture's file name carries
  // the size itself.
  EXPECT_EQ(Control(u"ShowRoundSize")->GetFixedWidth(), 24);
  EXPECT_EQ(Control(u"ShowRoundSize")->GetBkImage(), QStringLiteral("../Round/RoundSize12.png"));
}

}  // namespace
}  // namespace main_window_test
