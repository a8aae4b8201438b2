// The formula tool on the real window: entering it (a page, a known scanner and the network
// needed), its regions control and the account panel, the recognition start and its stops.
#include <conctrl_ini.h>
#include <dui/basic_controls.h>
#include <program_globals.h>

#include "imageviews/image_control_ex.h"
#include "imageviews/multiple_rect_control.h"
#include "main_window_fixture.h"
#include "program_messages.h"
#include "window_test_support.h"

namespace main_window_test {
namespace {

// These texts are compared whole with what the window asks, so a change of wording there has to be
// made here too.
const QString kNoScanner = QStringLiteral("设备异常，请检查设备连接后重试！");
const QString kNoNetwork = QStringLiteral("网络异常，请确保网络正常运行后再试！");
const QString kNoRegion = QStringLiteral("请准确框选公式，每个框为一条公式");

// Selects the option directly instead of clicking it. The assertion ends only this helper, not the
// calling test, so a missing control is reported here and the test goes on.
void SelectFormulaTool(TestMainWindow& window) {
  auto* option = dynamic_cast<dui::COptionUI*>(window.GetPaintManager().FindControl(QStringLiteral("t2_Formula")));
  ASSERT_NE(option, nullptr);
  option->Selected(true);
}

// Searches only inside the image view and gives null when the control is not there. The tests use
// that null as the sign that the tool is not active.
CMultipleRectControl* Regions(TestMainWindow& window) {
  return dynamic_cast<CMultipleRectControl*>(
      window.GetPaintManager().FindSubControlByName(window.GetImageView(), QStringLiteral("MultipleRectControl")));
}

// Plays a whole mouse drag: hover, press, a move to the midpoint, a move to the end and release.
// Points are relative to the control and are shifted by its position, so (10, 10) on a control at
// (206, 40) is sent as (216, 50).
void DrawRegion(CMultipleRectControl& regions, POINT from, POINT to) {
  const RECT at = regions.GetPos();
  const auto send = [&](int type, POINT point) {
    dui::TEventUI event;
    event.Type = type;
    event.ptMouse = POINT{at.left + point.x, at.top + point.y};
    event.pSender = &regions;
    regions.DoEvent(event);
  };
  send(dui::UIEVENT_MOUSEMOVE, from);
  send(dui::UIEVENT_BUTTONDOWN, from);
  send(dui::UIEVENT_MOUSEMOVE, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
  send(dui::UIEVENT_MOUSEMOVE, to);
  send(dui::UIEVENT_BUTTONUP, to);
}

// Each row lacks exactly one of the three conditions. The row without a page comes first because
// an imported page stays for the rows after it; a missing page raises no question, the other two
// do.
TEST_F(MainWindowTest, FormulaToolNeedsAPageAScannerAndTheNetwork) {
  TestMainWindow& window = Open();
  struct Case {
    const char* what;
    bool page;
    bool scanner;
    bool network;
    std::vector<QString> questions;
  };
  const Case cases[] = {
      {"no page", false, true, true, {}},
      {"no scanner", true, false, true, {kNoScanner}},
      {"no network", true, true, false, {kNoNetwork}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Imports once, for the first row that needs a page; later rows find g_nCurrentPage at 0 and
    // reuse it.
    if (c.page && g_nCurrentPage.load() < 0) ImportAndWait({Jpeg("a.jpg", 800, 600)});
    formula_.scanner = c.scanner;
    account_.network = c.network;
    prompts_.questions.clear();
    SelectFormulaTool(window);
    EXPECT_TRUE(WaitFor([&] { return prompts_.questions == c.questions; }));
    EXPECT_FALSE(Visible(u"ToolPane_Formula"));
    EXPECT_EQ(Regions(window), nullptr);
    EXPECT_TRUE(account_.pages.empty());
    // A refused tool must not remain marked as selected, or the toolbar would show a tool that was
    // never entered.
    if (c.page) {
      EXPECT_FALSE(dynamic_cast<dui::COptionUI*>(Control(u"t2_Formula"))->IsSelected());
    }
  }
}

TEST_F(MainWindowTest, FormulaToolFramesRegionsAndStartsRecognitionWhenSignedIn) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 1600, 1200)});
  // Cleared first so that the 1 expected below can only come from entering the tool.
  g_nAccountRequestOrigin = 0;
  SelectFormulaTool(window);
  EXPECT_TRUE(Visible(u"ToolPane_Formula"));
  EXPECT_EQ(window.GetEditTool(), 15);
  EXPECT_EQ(window.GetImageView()->GetMode(), 15);
  EXPECT_EQ(g_nAccountRequestOrigin, 1);
  // Signed out: the panel says so and the log-in page opens.
  EXPECT_TRUE(Visible(u"UserLoginStart"));
  EXPECT_TRUE(WaitFor([&] { return account_.pages == std::vector<int>{1}; }));
  CMultipleRectControl* regions = Regions(window);
  ASSERT_NE(regions, nullptr);
  // The new control has no width until it has been laid out, and the drags below need its real
  // position.
  WaitFor([&] { return regions->GetPos().right > regions->GetPos().left; }, 2000);

  window.OnFormulaSaveClick();
  EXPECT_EQ(prompts_.questions, std::vector<QString>{kNoRegion});
  // Ten boxes, each 20 wide and starting 30 apart so that none overlap: the first spans 10 to 30,
  // the last 280 to 300. The tenth is refused, as nine is the limit.
  for (int i = 0; i < 10; ++i) DrawRegion(*regions, POINT{10 + 30 * i, 10}, POINT{30 + 30 * i, 40});
  EXPECT_EQ(regions->GetRectCount(), 9);
  Pump(100);
  startup_test::SaveScreenshot(window, QStringLiteral("formula_tool"), QStringLiteral("mainwindow"));

  // Not signed in: nothing starts, silently.
  g_conctrlIni.SetString(u"UserInfo", u"IsLogin", u"false");
  // Regions exist now, so only the log-in state stops the start. The question count stays at 1,
  // the one asked before any region was drawn.
  window.OnFormulaSaveClick();
  EXPECT_TRUE(formula_.tasks.empty());
  EXPECT_EQ(prompts_.questions.size(), 1u);

  // Signed in but offline, the start gets as far as the network check, which asks its question and
  // creates no task.
  account_.network = false;
  g_conctrlIni.SetString(u"UserInfo", u"IsLogin", u"true");
  window.OnFormulaSaveClick();
  EXPECT_TRUE(WaitFor([&] { return prompts_.questions.size() == 2; }));
  EXPECT_EQ(prompts_.questions.back(), kNoNetwork);
  EXPECT_TRUE(formula_.tasks.empty());

  account_.network = true;
  window.OnFormulaSaveClick();
  ASSERT_EQ(formula_.tasks.size(), 1u);
  EXPECT_EQ(formula_.images, std::vector<std::u16string>{window.GetImageView()->GetImageFile()});
  EXPECT_EQ(formula_.documents, std::vector<std::u16string>{u"/tmp/formula/公式识别1.docx"});
  std::vector<RECT> expected;
  // The page is scaled by the smaller of the two ratios. On a control of 800 x 600 that is 0.5, so
  // the ninth box, whose right edge lies at 270 in the view, ends at 540 in the picture.
  regions->GetRects(expected, std::min(static_cast<float>(regions->GetWidth()) / 1600.0f,
                                       static_cast<float>(regions->GetHeight()) / 1200.0f));
  ASSERT_EQ(formula_.tasks[0].size(), 9u);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(formula_.tasks[0][i].left, expected[i].left) << i;
    EXPECT_EQ(formula_.tasks[0][i].bottom, expected[i].bottom) << i;
  }
  // The regions lie in picture pixels: the view shows the page smaller than it is.
  EXPECT_GT(formula_.tasks[0][8].right, 300);

  // Cancelling removes the regions control, hides the tool panel and selects the arrow again.
  window.OnFormulaCancelClick();
  EXPECT_EQ(Regions(window), nullptr);
  EXPECT_TRUE(dynamic_cast<dui::COptionUI*>(Control(u"t2_arrow"))->IsSelected());
  EXPECT_FALSE(Visible(u"ToolTab"));
  g_nAccountRequestOrigin = 0;
}

}  // namespace
}  // namespace main_window_test
