// Handwriting erase and hole fill: the file operations, the page navigator, the radius fields,
// the fill preview, runs with their failures and a close during a run.
#include "batch/erase_fill_windows.h"

#include <fstream>

#include <opencv2/imgcodecs.hpp>
#include <win/messages.h>

#include "batch/page_algorithms.h"
#include "batch_window_test_base.h"
#include "foundation/app_paths.h"
#include "foundation/page_list.h"

namespace batch_test {
namespace {

using startup_test::WaitUntil;

// Gives the horizontal resolution as text, converted to pixels per inch whatever unit the file
// stores, which is why the tests compare it with strings such as "300".
std::string Dpi(const std::filesystem::path& file) {
  return Shell("identify -units PixelsPerInch -format '%x' " + Quoted(file));
}

TEST(PageAlgorithms, OutputsKeepTheSourcesResolution) {
  test_support::TemporaryFolder folder;
  struct Case {
    PageKind kind;
    std::string dpi;
  };
  // The Exif-first page is expected to read 96, so an operation that stamped 300 on every output
  // would fail on that row.
  for (const Case& c :
       {Case{PageKind::kColour, "300"}, Case{PageKind::kGrey, "300"}, Case{PageKind::kExifFirst, "96"}}) {
    // Each turn writes the same three names again, so the checks must stay inside the loop, before
    // the next kind replaces the files.
    const std::filesystem::path source = folder / "page.jpg";
    MakePage(source, c.kind);
    const std::filesystem::path erased = folder / "erased.jpg";
    const std::filesystem::path filled = folder / "filled.jpg";
    EXPECT_EQ(HandwrittenErase(source.u16string(), erased.u16string(), true), 0);
    EXPECT_EQ(HoleFill(source.u16string(), filled.u16string(), 10, 300), 0);
    for (const auto& output : {erased, filled}) {
      EXPECT_TRUE(DecodesCleanly(output)) << output;
      EXPECT_EQ(Dpi(output), c.dpi) << output;
    }
  }
}

TEST(PageAlgorithms, ALibraryFailureRewritesNothingInPlaceAndCopiesIntoAPreview) {
  test_support::TemporaryFolder folder;
  const std::filesystem::path broken = folder / "broken.jpg";
  // The unnamed stream closes at the end of this statement, so the text is on disk before the hash
  // is taken.
  std::ofstream(broken) << "not a picture";
  const std::string before = Md5(broken);
  // Source and output are the same path here, which is the in-place case. The one hash check after
  // both calls covers both operations.
  EXPECT_EQ(HandwrittenErase(broken.u16string(), broken.u16string(), false), kPageAlgorithmFailed);
  EXPECT_EQ(HoleFill(broken.u16string(), broken.u16string(), 10, 300), kPageAlgorithmFailed);
  EXPECT_EQ(Md5(broken), before);
  const std::filesystem::path preview = folder / "preview.jpg";
  // With a separate output path the call still reports failure, yet the output receives a
  // byte-for-byte copy of the source.
  EXPECT_EQ(HoleFill(broken.u16string(), preview.u16string(), 10, 300), kPageAlgorithmFailed);
  EXPECT_EQ(Md5(preview), before) << "a preview always has a file";
  EXPECT_EQ(StrayFiles(folder.path(), {"broken.jpg", "preview.jpg"}), std::vector<std::string>{});
}

class PageToolWindows : public BatchWindowTest {
 protected:
  // Points the global temporary folder at one owned by the test. The slash is needed because file
  // names are appended directly to this string, as the preview test's "/_FillHole.jpg" path shows.
  PageToolWindows() {
    saved_temp = g_appPaths.tempFolder;
    g_appPaths.tempFolder = temp.path().u16string() + u"/";
  }
  // Restores the global before the member folder is destroyed, so later tests do not inherit a
  // path into a folder that is gone.
  ~PageToolWindows() override { g_appPaths.tempFolder = saved_temp; }

  // Enters text and sends the kill-focus notification by hand, since the fields act on their text
  // when they are left, not while it is typed. A missing control ends only this helper; the
  // calling test carries on.
  static void KillFocus(dui::CPaintManagerUI& pm, const QString& name, const QString& text) {
    dui::CControlUI* control = pm.FindControl(name);
    ASSERT_NE(control, nullptr) << name.toStdString();
    control->SetText(text);
    pm.SendNotify(control, QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS));
  }

  // Pages a.jpg, b.jpg (grey), cut.jpg (truncated), d.jpg.
  template <class Window>
  void RunsOverThePages(Window& window, const QString& title, const std::vector<std::filesystem::path>& files) {
    // Runs an opened tool over the four pages and checks a partly failed run. The order of the
    // files matters: index 1 must be the grey page and index 2 the truncated one.
    Open(window, title);
    // Hashed before the start button is pressed, so that the check after the run can show the
    // failed page kept its bytes.
    const std::string truncated = Md5(files[2]);
    Click(window.GetPaintManager(), QStringLiteral("ScanCheckButton"));
    ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 60000));
    EXPECT_EQ(window.closed, 2) << "not done: a page failed";
    EXPECT_TRUE(window.PagesChanged());
    for (std::size_t i : {0u, 1u, 3u}) {
      EXPECT_TRUE(DecodesCleanly(files[i])) << files[i];
      EXPECT_EQ(Dpi(files[i]), "300") << files[i];
    }
    // Reading as colour gives three channels even for a one-channel file, so the split works
    // either way. A largest difference of 0 between channels means that every pixel is neutral.
    const cv::Mat grey = cv::imread(files[1].string(), cv::IMREAD_COLOR);
    std::vector<cv::Mat> channels;
    cv::split(grey, channels);
    EXPECT_EQ(cv::norm(channels[0], channels[1], cv::NORM_INF), 0) << "a grey page stays grey";
    EXPECT_EQ(cv::norm(channels[1], channels[2], cv::NORM_INF), 0);
    EXPECT_EQ(Md5(files[2]), truncated);
    // Failures are gathered into one message for the run. The count of 1 needs an empty asked at
    // the start, so a test that calls this twice must clear it in between.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QStringLiteral("以下文件处理失败：\ncut.jpg: 图片文件不完整。"));
  }

  test_support::TemporaryFolder temp;
  std::u16string saved_temp;
};

TEST_F(PageToolWindows, TheNavigatorWrapsAndClampsThePageNumber) {
  const auto files =
      MakePages({{"a.jpg", PageKind::kColour}, {"b.jpg", PageKind::kGrey}, {"c.jpg", PageKind::kColour}});
  ObservedWindow<CBatchHandwrittenEraseWindow> window(QStringLiteral("BatchEraseHandwritten.xml"), &list, MakeHooks());
  Open(window, QStringLiteral("手写擦除"));
  auto& pm = window.GetPaintManager();
  const auto& navigator = window.Navigator();
  // The label and the number field count pages from 1, while Current() counts from 0.
  EXPECT_EQ(Text(pm, QStringLiteral("txt_info")), QStringLiteral("（1/3）"));
  EXPECT_EQ(navigator.Preview()->GetImageFile(), files[0].u16string());
  startup_test::SaveScreenshot(pm, QStringLiteral("erase_idle"), QStringLiteral("batch"));
  // Previous and next wrap round, first and last are enabled only where they go somewhere.
  const auto enabled = [&] {
    // One digit per button in the order first, previous, next, last. "0111" therefore means that
    // only the first-page button is disabled; the suffix Preview names the previous button.
    std::string states;
    for (const char* suffix : {"First", "Preview", "Nextview", "Last"})
      states += Enabled(pm, navigator.ButtonName(QLatin1String(suffix))) ? '1' : '0';
    return states;
  };
  EXPECT_EQ(enabled(), "0111") << "on the first page";
  Click(pm, QStringLiteral("HueContrast_Preview"));
  EXPECT_EQ(navigator.Current(), 2) << "previous on the first page shows the last";
  EXPECT_EQ(enabled(), "1110") << "on the last page";
  EXPECT_EQ(Text(pm, QStringLiteral("HueContrast_Picid")), QStringLiteral("3"));
  EXPECT_EQ(navigator.Preview()->GetMode(), ImageControlEx2::kBuilt + ImageControlEx2::kModePlain);
  Click(pm, QStringLiteral("HueContrast_Nextview"));
  EXPECT_EQ(navigator.Current(), 0) << "next on the last page shows the first";
  struct Typed {
    const char* text;
    int current;
    const char* shown;
    const char* buttons;  // first, previous, next and last: 1 enabled
  };
  // Numbers outside 1 to 3 are clamped: 0 shows page 1 and 9 shows page 3, and an empty field also
  // gives page 1. The last row leaves the navigator on index 0, where the arrow keys below start.
  for (const Typed& t : {Typed{"0", 0, "1", "0111"}, Typed{"9", 2, "3", "1110"}, Typed{"2", 1, "2", "1111"},
                         Typed{"", 0, "1", "0111"}}) {
    KillFocus(pm, QStringLiteral("HueContrast_Picid"), QString::fromLatin1(t.text));
    EXPECT_EQ(navigator.Current(), t.current) << t.text;
    EXPECT_EQ(Text(pm, QStringLiteral("HueContrast_Picid")), QString::fromLatin1(t.shown)) << t.text;
    EXPECT_EQ(enabled(), t.buttons) << t.text;
  }
  win::send_message(window.GetHWND(), dui::WM_KEYDOWN, dui::VK_RIGHT, 0);
  EXPECT_EQ(navigator.Current(), 1) << "the right arrow pages on";
  win::send_message(window.GetHWND(), dui::WM_KEYDOWN, dui::VK_LEFT, 0);
  EXPECT_EQ(navigator.Current(), 0);
  EXPECT_EQ(Text(pm, QStringLiteral("txt_info")), QStringLiteral("（1/3）"));
  startup_test::SaveScreenshot(pm, QStringLiteral("erase_paging"), QStringLiteral("batch"));
}

TEST_F(PageToolWindows, RadiusFieldsAreCheckedWhenLeft) {
  MakePages({{"a.jpg", PageKind::kColour}});
  ObservedWindow<CBatchFillHoleWindow> window(QStringLiteral("BatchFillHole.xml"), &list, MakeHooks());
  Open(window, QStringLiteral("孔洞填充"));
  auto& pm = window.GetPaintManager();
  // The starting values 10 and 300 lie outside the ranges quoted in the messages below; they stand
  // until a field is left.
  EXPECT_EQ(Text(pm, QStringLiteral("MinRadius")), QStringLiteral("10"));
  EXPECT_EQ(Text(pm, QStringLiteral("MaxRadius")), QStringLiteral("300"));
  EXPECT_EQ(window.GetMinRadius(), 10);
  EXPECT_EQ(window.GetMaxRadius(), 300);
  struct Case {
    const char* field;
    const char* text;
    const char* message;  // empty: accepted
    const char* after;
    int radius;
  };
  // The rows share one window and build on each other, so their order matters. A refused entry
  // falls back to the bound, 20 or 80, not to the value before it: the third row turns a maximum
  // of 60 into 80. The last row's 45 lies inside the quoted range but equals the minimum set one
  // row earlier, and is refused.
  const Case cases[] = {
      {"MaxRadius", "60", "", "60", 60},
      {"MinRadius", "", "20 <= px < 80", "20", 20},
      {"MaxRadius", "", "20 < px <= 80", "80", 80},
      {"MinRadius", "80", "20 <= px < 80", "20", 20},
      {"MaxRadius", "20", "20 < px <= 80", "80", 80},
      {"MinRadius", "45", "", "45", 45},
      {"MaxRadius", "45", "20 < px <= 80", "80", 80},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so that a count of 1 means this row's own message.
    asked.clear();
    KillFocus(pm, QString::fromLatin1(c.field), QString::fromLatin1(c.text));
    const bool minimum = std::string(c.field) == "MinRadius";
    if (*c.message == 0) {
      EXPECT_TRUE(asked.empty()) << c.field << " " << c.text;
    } else {
      ASSERT_EQ(asked.size(), 1u) << c.field << " " << c.text;
      EXPECT_EQ(asked[0], QString::fromLatin1(c.message));
    }
    EXPECT_EQ(Text(pm, QString::fromLatin1(c.field)), QString::fromLatin1(c.after)) << c.field << " " << c.text;
    EXPECT_EQ(minimum ? window.GetMinRadius() : window.GetMaxRadius(), c.radius) << c.field << " " << c.text;
  }
}

TEST_F(PageToolWindows, ThePreviewOptionShowsTheFilledPage) {
  MakePages({{"a.jpg", PageKind::kColour}, {"b.jpg", PageKind::kColour}});
  ObservedWindow<CBatchFillHoleWindow> window(QStringLiteral("BatchFillHole.xml"), &list, MakeHooks());
  Open(window, QStringLiteral("孔洞填充"));
  auto& pm = window.GetPaintManager();
  auto* option = dui::FindControlAs<dui::COptionUI>(pm, u"OptOpenPreview");
  ASSERT_NE(option, nullptr);
  // Selecting the option starts the fill, whose file may appear later, hence the polling below.
  option->Selected(true);
  const std::filesystem::path filled = temp.path() / "_FillHole.jpg";
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(filled); }, 20000));
  EXPECT_EQ(window.Navigator().Preview()->GetImageFile(), (temp.path().u16string() + u"/_FillHole.jpg"));
  auto* text = dui::FindControlAs<dui::CLabelUI>(pm, u"OptOpenPreviewText");
  EXPECT_EQ(text->GetTextColor(), 0xFFFFA302u);
  // Removing the first result makes the next check meaningful: the file can only exist again if
  // paging filled the new page. It is looked for without waiting, so the fill must be finished
  // when the click returns.
  std::filesystem::remove(filled);
  Click(pm, QStringLiteral("HueContrast_Nextview"));
  EXPECT_TRUE(std::filesystem::exists(filled)) << "paging fills the shown page again";
  startup_test::SaveScreenshot(pm, QStringLiteral("fill_preview"), QStringLiteral("batch"));
  // Switching the option off goes back to the page's own file, and to b.jpg, since the paging done
  // meanwhile is kept.
  option->Selected(false);
  EXPECT_EQ(window.Navigator().Preview()->GetImageFile(), (pages.path() / "b.jpg").u16string());
  EXPECT_EQ(text->GetTextColor(), 0xFF808080u);
}

TEST_F(PageToolWindows, EraseAndFillRewriteEachPageInPlace) {
  const std::vector<std::pair<std::string, PageKind>> made = {{"a.jpg", PageKind::kColour},
                                                              {"b.jpg", PageKind::kGrey},
                                                              {"cut.jpg", PageKind::kTruncated},
                                                              {"d.jpg", PageKind::kColour}};
  {
    const auto files = MakePages(made);
    ObservedWindow<CBatchHandwrittenEraseWindow> erase(QStringLiteral("BatchEraseHandwritten.xml"), &list, MakeHooks());
    RunsOverThePages(erase, QStringLiteral("手写擦除"), files);
  }
  // The second run checks for exactly one message, so the first run's must go. The pages are made
  // afresh too, because the erase has rewritten them.
  asked.clear();
  {
    const auto files = MakePages(made);
    ObservedWindow<CBatchFillHoleWindow> fill(QStringLiteral("BatchFillHole.xml"), &list, MakeHooks());
    RunsOverThePages(fill, QStringLiteral("孔洞填充"), files);
    EXPECT_EQ(fill.GetMinRadius(), 10) << "no field visited: 10 and 300";
    EXPECT_EQ(fill.GetMaxRadius(), 300);
  }
}

TEST_F(PageToolWindows, ACloseMidwayStopsAfterThePageInHand) {
  // Forty pages leave plenty of the run ahead when it is stopped early.
  const auto files = MakePages(ManyPages(40), 0, 1200, 900);
  ObservedWindow<CBatchHandwrittenEraseWindow> window(QStringLiteral("BatchEraseHandwritten.xml"), &list, MakeHooks());
  Open(window, QStringLiteral("手写擦除"));
  auto& pm = window.GetPaintManager();
  // Moves to the second page, which has neighbours on both sides. On the last page the next button
  // is disabled anyway, so the final check would say nothing about the run.
  Click(pm, QStringLiteral("HueContrast_Nextview"));
  StopMidway(window, files, StopPlan(2, QStringLiteral("erase_running")));
  EXPECT_TRUE(Enabled(pm, QStringLiteral("HueContrast_Nextview"))) << "paging stays usable";
}

}  // namespace
}  // namespace batch_test
