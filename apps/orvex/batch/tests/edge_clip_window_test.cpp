// The book edge clipping window: the pairs shown beside the spine, paging by buttons, keys and the
// typed number, the linked margin edits, sliders and frames with the baseline question, the cut
// options, the cut run over generated pairs and a close during it, and the introduction popup.
#include "batch/edge_clip_window.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <dui/basic_controls.h>
#include <test_support/files.h>
#include <win/messages.h>

#include "batch_window_test_base.h"
#include "controls/rubber_band.h"
#include "controls/slider_ex.h"
#include "cut_test_support.h"
#include "foundation/conctrl_ini.h"
#include "foundation/page_list.h"
#include "foundation/program_messages.h"
#include "foundation/startup.h"
#include "imageviews/image_control_ex2.h"

namespace batch_test {
namespace {

using startup_test::WaitUntil;

// The default page size. The expected numbers below count on it: keeping 1000 pixels of a left
// page puts its cut at 1200 - 1000 = 200.
constexpr int kWidth = 1200;
constexpr int kHeight = 800;
// Edits() returns the texts in this order, so the expected lists in the tests must follow it: left
// page, right page, then the top and bottom that both pages share.
constexpr const char16_t* kEdits[] = {u"EditL_Left",  u"EditL_Right",    u"EditR_Left",
                                      u"EditR_Right", u"EditVerCut_Top", u"EditVerCut_Bottom"};

// Fixture for one window over generated pages. A test makes its pages first, opens the window,
// waits until it is ready and then works the controls. The question about a new baseline is
// answered from the fixture's fields instead of a dialog, so a test can choose the answer and
// count how often it was asked.
class EdgeClipWindow : public BatchWindowTest {
 protected:
  // The members exist by now but no test has opened the window yet, so the flag and the settings
  // are in place in time. A flag of 0 keeps the introduction popup away, and the minimum of 100
  // pixels is what the tests with too narrow cuts run into.
  EdgeClipWindow() {
    g_nShowEdgeClippingDetail = 0;
    test_support::write_file(settings.path() / "config.ini", "[SettingInfo]\nEdgeClippingMinLimit=100\n");
    g_conctrlIni.Init(u"", settings.path().u16string() + u"/", u"config.ini");
  }

  // The hook captures the fixture and reads its fields at the moment of a question, so a test may
  // change the answer or the tick after the window was built. An answer of 1 accepts the new
  // margins and 2 cancels them.
  ProCutHooks MakeQuestions() {
    ProCutHooks hooks;
    hooks.confirmBaseLines = [this](bool& dontAskAgain) {
      ++confirmations;
      dontAskAgain = tickDontAskAgain;
      return confirmAnswer;
    };
    // No page here is cut to nothing; a question would be skipped.
    hooks.askEmptyCut = [](const std::u16string&, bool&) { return 2; };
    return hooks;
  }
  dui::CPaintManagerUI& Pm() { return window.GetPaintManager(); }
  // Returns the paths in the order of the names, so files[i] is the page made from names[i]. The 0
  // passed on is the quality for the page records.
  std::vector<std::filesystem::path> MakeBook(const std::vector<std::string>& names, int width = kWidth,
                                              int height = kHeight) {
    std::vector<std::pair<std::string, PageKind>> made;
    for (const std::string& name : names) made.emplace_back(name, PageKind::kColour);
    return MakePages(made, 0, width, height);
  }
  void OpenReady() {
    Open(window, QStringLiteral("书籍裁叠边"));
    WaitReady();
  }
  // Waits for the previews and for the end of paging, because the window ignores page turns while
  // it is busy. The assertion ends this helper only; the test that called it goes on after a
  // timeout.
  void WaitReady() {
    ASSERT_TRUE(WaitUntil([&] { return window.Ready() && !window.NavigationBusy(); })) << "both previews lay out";
  }
  // The notification stands for the user leaving the edit, which is the moment the window takes
  // over the value. An unknown edit name fails here instead of crashing on the null control.
  void Type(const char16_t* edit, const QString& text) {
    dui::CControlUI* control = Pm().FindControl(QString::fromUtf16(edit));
    ASSERT_NE(control, nullptr);
    control->SetText(text);
    Pm().SendNotify(control, QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS));
  }
  std::vector<QString> Edits() {
    std::vector<QString> texts;
    for (const char16_t* edit : kEdits) texts.push_back(Text(Pm(), QString::fromUtf16(edit)));
    return texts;
  }
  // Sets the option to a stated end state, where a click would depend on the state before it.
  void Check(const char16_t* name, bool on) {
    auto* option = dui::FindControlAs<dui::COptionUI>(Pm(), name);
    ASSERT_NE(option, nullptr);
    option->Selected(on);
  }
  CSliderExUI* Slider(const char16_t* name) { return dui::FindControlAs<CSliderExUI>(Pm(), name); }
  // Moves a thumb: notifications while dragging, then the release.
  void Drag(const char16_t* name, bool secondThumb, int value) {
    // The thumb has its new value before the first notification, and both notifications carry the
    // same position. Both are needed: the edits follow while dragging, but the baseline and its
    // question wait for the release.
    CSliderExUI* slider = Slider(name);
    if (secondThumb) {
      slider->SetValue1(value);
    } else {
      slider->SetValue(value);
    }
    Pm().SendNotify(slider, QLatin1String(dui::DUI_MSGTYPE_VALUECHANGED), kSliderDragging);
    Pm().SendNotify(slider, QLatin1String(dui::DUI_MSGTYPE_VALUECHANGED), kSliderReleased);
  }
  RECT BandPos(bool right) { return window.Side(right).band->GetPos(); }
  // Stands in for a mouse drag: the frame is placed first, then the window is told that this band
  // was released. The message is handled before the call returns, so the tests check the result on
  // the next line without waiting.
  void MoveBand(bool right, const RECT& rect) {
    RubberBandControl* band = window.Side(right).band;
    band->SetPos(rect);
    win::send_message(window.GetHWND(), kMsgClipPreviewUpdate, reinterpret_cast<WPARAM>(band), kBandReleased);
  }
  // While the window is open, closed stays at -1. A finished cut leaves 1 and a cut with a failed
  // page leaves 2, so the callers check the code themselves. The limit of 120000 ms is two
  // minutes.
  void RunToEnd() {
    Click(Pm(), QStringLiteral("ProCutButtonOK"));
    ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 120000));
  }

  // Declared before the window and so destroyed after it, which keeps the settings folder in place
  // as long as the window lives.
  test_support::TemporaryFolder settings;
  int confirmAnswer = 1;
  bool tickDontAskAgain = false;
  // Runs on through the whole test and is not reset between steps, so the expected values are
  // running totals.
  int confirmations = 0;
  // Must stay the last member: it is destroyed first, while the fields its question hook refers to
  // still exist.
  ObservedWindow<CBatchEdgeClipping> window{QStringLiteral("BatchEdgeClipping.xml"), &list, MakeHooks(),
                                            MakeQuestions()};
};

// The pair holds positions in the page list: aR is 0, bL is 1 and aL is 2, so the only pair is
// left 2, right 0. For pages of 900 by 1300 the reduction is the smaller of 440/900 = 0.489 and
// 480/1300 = 0.369, so the height decides.
TEST_F(EdgeClipWindow, ThePairsOfTheTickedPagesMeetAtTheSpine) {
  // aR before aL still puts aL on the left; bL finds no partner.
  // Book pages stand upright.
  MakeBook({"aR.jpg", "bL.jpg", "aL.jpg"}, 900, 1300);
  OpenReady();
  ASSERT_EQ(window.Pairs().size(), 1u);
  EXPECT_EQ(window.Pairs()[0].left, 2);
  EXPECT_EQ(window.Pairs()[0].right, 0);
  EXPECT_EQ(Text(Pm(), QStringLiteral("labFileNameLeft")), QStringLiteral("aL"));
  EXPECT_EQ(Text(Pm(), QStringLiteral("labFileNameRight")), QStringLiteral("aR"));
  EXPECT_EQ(Text(Pm(), QStringLiteral("txt_info")), QStringLiteral("（1/1）"));
  EXPECT_EQ(Text(Pm(), QStringLiteral("ProCut_Picid")), QStringLiteral("1"));
  EXPECT_EQ(Text(Pm(), QStringLiteral("Label_InfoSrcLeftTemp")), QStringLiteral("900*1300"));
  EXPECT_EQ(Text(Pm(), QStringLiteral("Label_InfoDesRightTemp")), QStringLiteral("900*1300"));
  // The pages share one reduction and touch at the spine, both centred in height.
  EXPECT_FLOAT_EQ(window.DisplayScale(), std::min(440.0f / 900, 480.0f / 1300));
  const RECT left = window.Side(false).preview->GetPos();
  const RECT right = window.Side(true).preview->GetPos();
  // The left preview ends where the right one starts, so equal coordinates rule out both a gap and
  // an overlap at the spine.
  EXPECT_EQ(left.right, right.left);
  EXPECT_EQ(left.top, right.top);
  // At 0.369 the 900 pixels become about 332 on the screen; the slack of 2 takes up rounding.
  EXPECT_NEAR(left.right - left.left, 900 * window.DisplayScale(), 2);
  EXPECT_EQ(left.right, window.Side(false).panel->GetPos().right);
  // The frames stand over the whole pages: nothing is cut yet.
  ExpectRect(BandPos(false), left, "left frame");
  ExpectRect(BandPos(true), right, "right frame");
  ExpectRect(window.SliderRect(false), window.ImageSliderRect(false), "left sliders at the image edges");
  startup_test::SaveScreenshot(Pm(), QStringLiteral("edge_clipping_pair"), QStringLiteral("batch"));
}

// The controls are looked up by name in the loaded skin, so a renamed or dropped control shows up
// here. The later groups also ask for the control as an option, a slider or a progress bar,
// because a control of another kind under the right name would not do.
TEST_F(EdgeClipWindow, TheSkinHoldsEveryControlTheWindowUses) {
  MakeBook({"aL.jpg", "aR.jpg"}, 600, 400);
  OpenReady();
  for (const char* name : {"labFileNameLeft",
                           "labFileNameRight",
                           "Label_InfoSrcLeft",
                           "Label_InfoSrcRight",
                           "Label_InfoSrcLeftTemp",
                           "Label_InfoSrcRightTemp",
                           "Label_InfoDesLeft",
                           "Label_InfoDesRight",
                           "Label_InfoDesLeftTemp",
                           "Label_InfoDesRightTemp",
                           "Label_progress",
                           "txt_info",
                           "ProCut_Picid",
                           "EditL_Left",
                           "EditL_Right",
                           "EditR_Left",
                           "EditR_Right",
                           "EditVerCut_Top",
                           "EditVerCut_Bottom",
                           "labLL",
                           "labLR",
                           "labRL",
                           "labRR",
                           "labT",
                           "labB",
                           "labLL_px",
                           "labLR_px",
                           "labRL_px",
                           "labRR_px",
                           "labT_px",
                           "labB_px",
                           "imgpanelLeft",
                           "imgpanelRight",
                           "verlayoutLeft",
                           "verlayoutRight",
                           "ProCutButtonOK",
                           "closebtn",
                           "ProCut_First",
                           "ProCut_Preview",
                           "ProCut_Nextview",
                           "ProCut_Last",
                           "btnPlayVideo",
                           "Status"}) {
    // An expectation rather than an assertion, so that one run reports all the missing names.
    EXPECT_NE(Pm().FindControl(QLatin1String(name)), nullptr) << name;
  }
  for (const char16_t* name : {u"chkHorOutSide", u"chkMiddleCut", u"chkVerCut", u"ClearOutOfChoiceMiddle",
                               u"CutOutOfChoiceMiddle", u"ClearOutOfChoiceVer", u"CutOutOfChoiceVer"}) {
    EXPECT_NE(dui::FindControlAs<dui::COptionUI>(Pm(), name), nullptr) << QString::fromUtf16(name).toStdString();
  }
  for (const char16_t* name : {u"slidexHorLeft", u"slidexVerLeft", u"slidexHorRight", u"slidexVerRight"}) {
    EXPECT_NE(Slider(name), nullptr) << QString::fromUtf16(name).toStdString();
  }
  EXPECT_NE(dui::FindControlAs<dui::CProgressUI>(Pm(), u"MProgressCtrl"), nullptr);
}

// The name a ends in neither L nor R, and bL and cL have no right page, so not a single pair can
// be formed.
TEST_F(EdgeClipWindow, WithoutAPairTheWindowSaysSoAndCloses) {
  MakeBook({"a.jpg", "bL.jpg", "cL.jpg"});
  // Created directly instead of through OpenReady, which would wait for previews that never come.
  ASSERT_NE(window.Create(nullptr, QStringLiteral("书籍裁叠边"), kModelessStyle, 256), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }));
  EXPECT_EQ(window.closed, 2);
  EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("没有找到书籍图片，请重新选择文件！")});
}

// A number outside 1 to 3, or text that is no number, is replaced by the number of the pair on
// show.
TEST_F(EdgeClipWindow, TypedPairNumbersOutsideThePairsAreReplaced) {
  MakeBook({"aL.jpg", "aR.jpg", "bL.jpg", "bR.jpg", "cL.jpg", "cR.jpg"}, 600, 400);
  OpenReady();
  // The cases run in order and start from the pair the case before has left. So 0 and 4, typed at
  // the first pair, turn back into 1, while -1, typed after 3, turns back into 3. Typed numbers
  // count from 1 and CurrentPair from 0.
  const struct {
    const char* typed;
    int pair;
    const char* shown;
  } cases[] = {{"0", 0, "1"}, {"zwei", 0, "1"}, {"4", 0, "1"}, {"3", 2, "3"}, {"-1", 2, "3"}, {"2", 1, "2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Type(u"ProCut_Picid", QString::fromLatin1(c.typed));
    EXPECT_EQ(window.CurrentPair(), c.pair);
    EXPECT_EQ(Text(Pm(), QStringLiteral("ProCut_Picid")), QString::fromLatin1(c.shown));
    // A valid number starts loading another pair, and the next number must not be typed while that
    // is going on.
    WaitReady();
    EXPECT_EQ(Text(Pm(), QStringLiteral("txt_info")), QStringLiteral("（%1/3）").arg(c.pair + 1));
  }
  EXPECT_EQ(Text(Pm(), QStringLiteral("labFileNameLeft")), QStringLiteral("bL"));
}

TEST_F(EdgeClipWindow, ButtonsAndArrowKeysPageOnlyWhenNotBusy) {
  MakeBook({"aL.jpg", "aR.jpg", "bL.jpg", "bR.jpg"}, 600, 400);
  OpenReady();
  // At the first pair both buttons must do nothing, not even load the same pair again, which is
  // why the busy state is checked along with the pair number.
  Click(Pm(), QStringLiteral("ProCut_Preview"));
  Click(Pm(), QStringLiteral("ProCut_First"));
  EXPECT_EQ(window.CurrentPair(), 0);
  EXPECT_FALSE(window.NavigationBusy());
  EXPECT_FALSE(Enabled(Pm(), QStringLiteral("ProCut_Preview"))) << "nowhere to go before the first pair";
  EXPECT_FALSE(Enabled(Pm(), QStringLiteral("ProCut_First")));
  EXPECT_TRUE(Enabled(Pm(), QStringLiteral("ProCut_Last")));
  // The key is handled before the call returns, so the new pair number and the busy state can be
  // checked at once; the previews follow later.
  win::send_message(window.GetHWND(), dui::WM_KEYDOWN, dui::VK_RIGHT, 0);
  EXPECT_EQ(window.CurrentPair(), 1);
  EXPECT_TRUE(window.NavigationBusy());
  EXPECT_FALSE(Enabled(Pm(), QStringLiteral("ProCut_Nextview")));
  // Sent without waiting, so that it falls into the time when the second pair is still loading.
  win::send_message(window.GetHWND(), dui::WM_KEYDOWN, dui::VK_LEFT, 0);
  EXPECT_EQ(window.CurrentPair(), 1) << "no paging while the pair is being shown";
  WaitReady();
  Click(Pm(), QStringLiteral("ProCut_Last"));
  EXPECT_EQ(window.CurrentPair(), 1);
  EXPECT_FALSE(Enabled(Pm(), QStringLiteral("ProCut_Nextview"))) << "nowhere to go after the last pair";
  EXPECT_TRUE(Enabled(Pm(), QStringLiteral("ProCut_Preview")));
  win::send_message(window.GetHWND(), dui::WM_KEYDOWN, dui::VK_LEFT, 0);
  EXPECT_EQ(window.CurrentPair(), 0);
  WaitReady();
  EXPECT_EQ(Text(Pm(), QStringLiteral("labFileNameRight")), QStringLiteral("aR"));
}

// The outer edits hold the width that is kept, counted from the spine, while the inner edits and
// the top and bottom hold the margin taken away. So 1000 in EditL_Left starts the left page at
// 1200 - 1000 = 200, and 900 in EditR_Right ends the right page at 900. The text -- stands for the
// full width.
TEST_F(EdgeClipWindow, CommittedMarginEditsBecomeTheBaselineOfBothPages) {
  MakeBook({"aL.jpg", "aR.jpg"});
  OpenReady();
  // Top and bottom take part only with this option on; the outer edges take part from the start.
  Check(u"chkVerCut", true);
  const RECT whole{0, 0, kWidth, kHeight};
  // The steps build on one another: edits and rectangles give the whole state after a step, and
  // questions is the running total. A step that leaves the baseline as it was, such as 5000 or 50,
  // must not raise that total.
  const struct {
    const char16_t* edit;
    const char* typed;
    std::vector<QString> edits;  // EditL_Left, EditL_Right, EditR_Left, EditR_Right, top, bottom
    int questions;
    RECT left;
    RECT right;
  } steps[] = {
      // Kept wider than the page: no cut, nothing asked.
      {u"EditR_Right", "5000", {"--", "0", "0", "--", "0", "0"}, 0, whole, whole},
      {u"EditL_Left", "1000", {"1000", "0", "0", "--", "0", "0"}, 1, {200, 0, 1200, 800}, whole},
      // Narrower than the minimum of 100 pixels: the baseline comes back.
      {u"EditL_Left", "50", {"1000", "0", "0", "--", "0", "0"}, 1, {200, 0, 1200, 800}, whole},
      // A shared edit changes both pages with one question.
      {u"EditVerCut_Top", "40", {"1000", "0", "0", "--", "40", "0"}, 2, {200, 40, 1200, 800}, {0, 40, 1200, 800}},
      {u"EditR_Right", "900", {"1000", "0", "0", "900", "40", "0"}, 3, {200, 40, 1200, 800}, {0, 40, 900, 800}},
      // Text that is no number reads 0, which is the baseline already.
      {u"EditVerCut_Bottom", "unten", {"1000", "0", "0", "900", "40", "0"}, 3, {200, 40, 1200, 800}, {0, 40, 900, 800}},
      {u"EditL_Left", "--", {"--", "0", "0", "900", "40", "0"}, 4, {0, 40, 1200, 800}, {0, 40, 900, 800}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(QString::fromUtf16(step.edit).toStdString() + " " + step.typed);
    Type(step.edit, QString::fromUtf8(step.typed));
    EXPECT_EQ(Edits(), step.edits);
    EXPECT_EQ(confirmations, step.questions);
    ExpectRect(window.Side(false).baseline, step.left, "left baseline");
    ExpectRect(window.Side(true).baseline, step.right, "right baseline");
  }
  EXPECT_EQ(Text(Pm(), QStringLiteral("Label_InfoDesLeftTemp")), QStringLiteral("1200*800")) << "top kept white";
  EXPECT_EQ(Text(Pm(), QStringLiteral("Label_InfoDesRightTemp")), QStringLiteral("900*800"));
  // With this option the strip is cut off instead of being left white, so the height drops from
  // 800 to 800 - 40 = 760.
  Check(u"CutOutOfChoiceVer", true);
  EXPECT_EQ(Text(Pm(), QStringLiteral("Label_InfoDesRightTemp")), QStringLiteral("900*760"));
  // The right page's sliders and frame stop 300 pixels short of its right edge and 40 below its top.
  const float scale = window.Side(true).preview->GetScale();
  const RECT area = window.ImageSliderRect(true);
  const RECT sliders = window.SliderRect(true);
  // The right page keeps 900 of its 1200 pixels. The missing 300 are image pixels and must be
  // multiplied by the preview's scale before they can be compared with positions on the screen.
  EXPECT_NEAR(area.right - sliders.right, 300 * scale, 1);
  EXPECT_NEAR(sliders.top - area.top, 40 * scale, 1);
  const RECT preview = window.Side(true).preview->GetPos();
  EXPECT_NEAR(preview.right - BandPos(true).right, 300 * scale, 1);
  startup_test::SaveScreenshot(Pm(), QStringLiteral("edge_clipping_baseline"), QStringLiteral("batch"));
}

TEST_F(EdgeClipWindow, ACancelledQuestionRestoresEditsSlidersAndBothFrames) {
  MakeBook({"aL.jpg", "aR.jpg"});
  OpenReady();
  Check(u"chkVerCut", true);
  // Both arrays are indexed by the page side: false, the left page, is 0 and true, the right page,
  // is 1.
  const RECT sliders[2] = {window.SliderRect(false), window.SliderRect(true)};
  const RECT bands[2] = {BandPos(false), BandPos(true)};
  // A cancel with the box ticked: the typed 40 is refused, yet the tick counts from then on.
  confirmAnswer = 2;
  tickDontAskAgain = true;
  Type(u"EditVerCut_Top", QStringLiteral("40"));
  EXPECT_EQ(confirmations, 1) << "one question for both pages";
  EXPECT_EQ(Edits(), (std::vector<QString>{"--", "0", "0", "--", "0", "0"}));
  for (const bool right : {false, true}) {
    ExpectRect(window.SliderRect(right), sliders[right], "sliders");
    ExpectRect(BandPos(right), bands[right], "frame");
  }
  // A thumb dragged and cancelled puts everything back too.
  tickDontAskAgain = false;
  // The answer is still set to cancel, but no question comes any more, so this drag is accepted.
  // The second thumb is the top one and its value grows upwards: 30 less moves the top about 30
  // preview pixels down.
  CSliderExUI* vertical = Slider(u"slidexVerLeft");
  Drag(u"slidexVerLeft", true, vertical->GetValue1() - 30);
  EXPECT_EQ(confirmations, 1) << "don't ask again was ticked with the cancel";
  EXPECT_NE(Text(Pm(), QStringLiteral("EditVerCut_Top")), QStringLiteral("0")) << "accepted without a question";
  EXPECT_NEAR(BandPos(true).top - bands[1].top, 30, 1) << "the right page follows the shared top";
}

// Uses mouse events on the widget, so the slider's own handling of the press and the moves takes
// part, unlike Drag, which sends the notifications itself.
TEST_F(EdgeClipWindow, DraggedThumbsMoveTheEditsAndAskOnlyAtTheRelease) {
  MakeBook({"aL.jpg", "aR.jpg"});
  OpenReady();
  CSliderExUI* slider = Slider(u"slidexHorLeft");
  const RECT thumb = slider->GetThumbRect();
  const RECT band = BandPos(false);
  // The press has to land on the thumb, so its middle is taken.
  const int x = (thumb.left + thumb.right) / 2;
  const int y = (thumb.top + thumb.bottom) / 2;
  QWidget* widget = window.GetWidget();
  QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(x, y));
  QTest::mouseMove(widget, QPoint(x + 40, y));
  EXPECT_EQ(confirmations, 0) << "no question while dragging";
  const QString dragged = Text(Pm(), QStringLiteral("EditL_Left"));
  EXPECT_NE(dragged, QStringLiteral("--")) << "the outer edit follows the thumb";
  ExpectRect(window.Side(false).baseline, RECT{0, 0, kWidth, kHeight}, "the baseline waits for the release");
  // The release lies 20 pixels farther in than the last move. The width kept must therefore come
  // out smaller than the one shown during the drag, which proves that the place of the release
  // counts.
  QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(x + 60, y));
  EXPECT_EQ(confirmations, 1);
  const int kept = Text(Pm(), QStringLiteral("EditL_Left")).toInt();
  EXPECT_LT(kept, dragged.toInt());
  EXPECT_EQ(window.Side(false).baseline.left, kWidth - kept);
  // Both differences are in preview pixels, so they can be compared without the scale.
  EXPECT_EQ(BandPos(false).left - band.left, window.SliderRect(false).left - window.ImageSliderRect(false).left)
      << "the frame follows the thumb";
  // Moving the shared baseline leaves the flag at 0; a frame moved on its own sets it to 1, as the
  // next test shows.
  EXPECT_EQ(window.CutData(0).left.adjusted, 0);

  // A thumb pushed past the minimum width springs back to the margins.
  const RECT before = window.SliderRect(false);
  // At a scale of 440/1200 = 0.367 these 20 preview pixels are about 55 image pixels, below the
  // minimum of 100. The margins are refused before a question is asked, so the count stays at 1.
  Drag(u"slidexHorLeft", false, window.ImageSliderRect(false).right - 20);
  EXPECT_NEAR(window.SliderRect(false).left, before.left, 1) << "sliders back at the margins";
  EXPECT_EQ(window.SliderRect(false).right, before.right);
  EXPECT_EQ(Text(Pm(), QStringLiteral("EditL_Left")).toInt(), kept);
  EXPECT_EQ(confirmations, 1);
}

TEST_F(EdgeClipWindow, AFrameMovedOnItsOwnCutsItsPageAndATooSmallOneSnapsBack) {
  const auto files = MakeBook({"aL.jpg", "aR.jpg", "bL.jpg", "bR.jpg"});
  OpenReady();
  const RECT whole = BandPos(false);
  RECT moved = whole;
  // The left edge moves in by 40 and the bottom up by 20, in preview pixels. The vertical cut is
  // still off, so the bottom has no effect on the size until the option is switched on further
  // down.
  moved.left += 40;
  moved.bottom -= 20;
  MoveBand(false, moved);
  EXPECT_EQ(window.CutData(0).left.adjusted, 1);
  const __cutData left = window.CutData(0).left;
  // The spine side, the top and the bottom are not cut: the frame's left edge alone narrows the page.
  const RECT expected = ControlRectToImageRect(left.band, left.previewPos, {kWidth, kHeight});
  // The size with the frame's top and bottom applied, needed again once they are really cut; until
  // then the label shows the full height of 800.
  QString size = QStringLiteral("%1*%2").arg(kWidth - expected.left).arg(expected.bottom - expected.top);
  EXPECT_EQ(Text(Pm(), QStringLiteral("Label_InfoDesLeftTemp")), QStringLiteral("%1*800").arg(kWidth - expected.left));
  // 30 preview pixels are fewer than 100 image pixels.
  MoveBand(false, RECT{moved.left, moved.top, moved.left + 30, moved.bottom});
  ExpectRect(BandPos(false), moved, "snapped back");
  startup_test::SaveScreenshot(Pm(), QStringLiteral("edge_clipping_own_frame"), QStringLiteral("batch"));

  // A page's own frame belongs to its pair: paging on must not carry it over, and paging back must
  // bring it back.
  Click(Pm(), QStringLiteral("ProCut_Nextview"));
  WaitReady();
  EXPECT_EQ(window.CutData(1).left.adjusted, 0);
  Click(Pm(), QStringLiteral("ProCut_First"));
  WaitReady();
  ExpectRect(BandPos(false), moved, "the pair shows its own frame again");
  // Both options are needed to reach the smaller height: the first lets top and bottom take part,
  // the second cuts the strips off instead of leaving them white. Neither may reset the page's own
  // frame.
  Check(u"chkVerCut", true);
  Check(u"CutOutOfChoiceVer", true);
  EXPECT_EQ(Text(Pm(), QStringLiteral("Label_InfoDesLeftTemp")), size);
  RunToEnd();
  EXPECT_EQ(window.closed, 1);
  // The replacement turns a text such as 1000*700 into 1000 700, the form SizeAndDpi gives, with
  // the resolution of 300 behind it.
  EXPECT_EQ(SizeAndDpi(files[0]), size.replace(u'*', u' ').toStdString() + " 300");
  EXPECT_EQ(SizeAndDpi(files[2]), "1200 800 300") << "the other pair has no margins";
}

TEST_F(EdgeClipWindow, AFrameLineDraggedWithTheMouseMakesThePageItsOwn) {
  MakeBook({"aL.jpg", "aR.jpg"});
  OpenReady();
  const RECT band = BandPos(false);
  const RECT layer = Pm().FindControl(QStringLiteral("verlayoutLeft"))->GetPos();
  // The outer cut line runs the layer's height; it is taken above the page.
  const QPoint start(band.left, layer.top + 20);
  QWidget* widget = window.GetWidget();
  QTest::mousePress(widget, Qt::LeftButton, {}, start);
  QTest::mouseMove(widget, start + QPoint(20, 0));
  QTest::mouseMove(widget, start + QPoint(40, 0));
  QTest::mouseRelease(widget, Qt::LeftButton, {}, start + QPoint(40, 0));
  ASSERT_TRUE(WaitUntil([&] { return window.CutData(0).left.adjusted == 1; }));
  EXPECT_EQ(BandPos(false).left, band.left + 40);
  // A line dragged on the frame changes this page alone, so the shared edit keeps its --, whereas
  // a slider thumb would have changed it.
  EXPECT_EQ(Text(Pm(), QStringLiteral("EditL_Left")), QStringLiteral("--")) << "the baseline stays";
  const __cutData left = window.CutData(0).left;
  // At a scale of 0.367 the 40 preview pixels are about 109 image pixels, so about 1091 of 1200
  // remain. The exact figure is taken from the stored frame and preview position, which avoids a
  // second rounding here.
  const RECT cut = ControlRectToImageRect(left.band, left.previewPos, {kWidth, kHeight});
  EXPECT_EQ(Text(Pm(), QStringLiteral("Label_InfoDesLeftTemp")), QStringLiteral("%1*800").arg(kWidth - cut.left));
  startup_test::SaveScreenshot(Pm(), QStringLiteral("edge_clipping_dragged_line"), QStringLiteral("batch"));
}

TEST_F(EdgeClipWindow, SwitchingAnOptionOffResetsItsEditsAndFrameEdges) {
  MakeBook({"aL.jpg", "aR.jpg"});
  OpenReady();
  // Three edits are changed below; with the tick the first one asks and the others go through.
  tickDontAskAgain = true;
  Check(u"chkMiddleCut", true);
  Check(u"chkVerCut", true);
  EXPECT_TRUE(Enabled(Pm(), QStringLiteral("EditL_Right")));
  for (const char16_t* edit : {u"EditL_Right", u"EditR_Left", u"EditVerCut_Bottom"}) Type(edit, QStringLiteral("100"));
  const RECT left = window.Side(false).preview->GetPos();
  const RECT right = window.Side(true).preview->GetPos();
  // The inner margins pull both frames away from the spine: the left frame at its right edge, the
  // right frame at its left edge.
  EXPECT_LT(BandPos(false).right, left.right);
  EXPECT_GT(BandPos(true).left, right.left);
  // The cases build on one another. Switching chkMiddleCut off clears the inner edits but leaves
  // the 100 at the bottom, which goes when chkVerCut is switched off. For chkHorOutSide there is
  // nothing left to reset, so the case checks that its controls are disabled.
  const struct {
    const char16_t* option;
    std::vector<QString> edits;
    std::vector<const char*> disabled;
  } cases[] = {
      {u"chkMiddleCut", {"--", "0", "0", "--", "0", "100"}, {"EditL_Right", "EditR_Left", "CutOutOfChoiceMiddle"}},
      {u"chkVerCut", {"--", "0", "0", "--", "0", "0"}, {"EditVerCut_Top", "EditVerCut_Bottom", "labB_px"}},
      {u"chkHorOutSide", {"--", "0", "0", "--", "0", "0"}, {"EditL_Left", "EditR_Right", "labLL"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.option).toStdString());
    Check(c.option, false);
    EXPECT_EQ(Edits(), c.edits);
    for (const char* name : c.disabled) EXPECT_FALSE(Enabled(Pm(), QLatin1String(name))) << name;
  }
  ExpectRect(BandPos(false), left, "the left frame is the whole page again");
  ExpectRect(BandPos(true), right, "the right frame is the whole page again");
  EXPECT_EQ(window.Side(false).preview->GetEdgeMask(), 0);
  EXPECT_EQ(Slider(u"slidexHorLeft")->GetThumbState() & dui::UISTATE_DISABLED, dui::UISTATE_DISABLED);
  EXPECT_FALSE(Slider(u"slidexVerRight")->IsEnabled());
  Check(u"chkHorOutSide", true);
  EXPECT_TRUE(Enabled(Pm(), QStringLiteral("EditR_Right")));
  // The right page's outer edge is its right one. The spine, top and bottom stay out of the mask
  // because their options are still off.
  EXPECT_EQ(window.Side(true).preview->GetEdgeMask(), kBandEdgeRight);
}

TEST_F(EdgeClipWindow, TheIntroductionOpensOnceAndTheSettingRemembersIt) {
  MakeBook({"aL.jpg", "aR.jpg"}, 600, 400);
  // Replaces the 0 set by the fixture and must come before the window is opened.
  g_nShowEdgeClippingDetail = 1;
  // The popup runs its own modal loop: a timer closes it from inside.
  int popups = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      // A popup that is closed but still listed is skipped, so it cannot be counted twice and the
      // count of 1 proves a single opening.
      if (!widget->isVisible() || widget->objectName() != QLatin1String("PopDialog")) continue;
      ++popups;
      widget->close();
    }
  });
  // Started before the window is opened, because the popup's loop goes on until something closes
  // it.
  closer.start(20);
  Open(window, QStringLiteral("书籍裁叠边"));
  ASSERT_TRUE(WaitUntil([&] { return g_nShowEdgeClippingDetail == 0; }));
  // The default of 1 differs from the expected 0, so a key that was never written fails the test.
  EXPECT_EQ(g_conctrlIni.GetInt(u"SettingInfo", u"ShowEdgeClippingDetail", 1), 0);
  WaitReady();
  EXPECT_EQ(window.closed, -1) << "the window stays open";
  EXPECT_EQ(popups, 1);
}

TEST_F(EdgeClipWindow, TheCutKeepsTheSpineWhiteAndCutsTopAndBottom) {
  const auto files = MakeBook({"bookL.jpg", "bookR.jpg"});
  OpenReady();
  Check(u"chkMiddleCut", true);
  Check(u"chkVerCut", true);
  // Set for top and bottom only: those strips are cut off, while the spine margin is left white.
  // So the height becomes 800 - 50 - 50 = 700, and the width is 1000 instead of 900.
  Check(u"CutOutOfChoiceVer", true);
  tickDontAskAgain = true;
  for (const auto& [edit, text] : std::vector<std::pair<const char16_t*, QString>>{{u"EditL_Left", "1000"},
                                                                                   {u"EditL_Right", "100"},
                                                                                   {u"EditR_Left", "100"},
                                                                                   {u"EditR_Right", "1000"},
                                                                                   {u"EditVerCut_Top", "50"},
                                                                                   {u"EditVerCut_Bottom", "50"}}) {
    Type(edit, text);
  }
  EXPECT_EQ(confirmations, 1) << "asked once, then not again";
  EXPECT_EQ(Edits(), (std::vector<QString>{"1000", "100", "100", "1000", "50", "50"}));
  EXPECT_EQ(Text(Pm(), QStringLiteral("Label_InfoDesLeftTemp")), QStringLiteral("1000*700")) << "the spine is kept";
  startup_test::SaveScreenshot(Pm(), QStringLiteral("edge_clipping_margins"), QStringLiteral("batch"));
  RunToEnd();
  EXPECT_EQ(window.closed, 1);
  EXPECT_TRUE(window.PagesChanged());
  // Left: cut from x 200 to 1100, kept to the spine with its margin white.
  EXPECT_EQ(SizeAndDpi(files[0]), "1000 700 300");
  EXPECT_TRUE(WhiteColumns(files[0], 900, 999));
  EXPECT_FALSE(WhiteColumns(files[0], 0, 899));
  // Right: cut from x 100 to 1000, the spine margin white on its left.
  EXPECT_EQ(SizeAndDpi(files[1]), "1000 700 300");
  EXPECT_TRUE(WhiteColumns(files[1], 0, 99));
  // The page record has to follow the file; index 1 is the right page.
  EXPECT_EQ(g_vecImageUnits.copy(1)->width, 1000);
  EXPECT_EQ(Text(Pm(), QStringLiteral("Label_progress")), QStringLiteral("2/2"));
  EXPECT_TRUE(StrayFiles(pages.path(), {"bookL.jpg", "bookR.jpg"}).empty());
}

// Equal checksums show that the files were not even saved again at the same size. The run still
// ends with 1, done, though there was nothing to cut.
TEST_F(EdgeClipWindow, MarginsOfTheWholePageLeaveEveryFileAsItWas) {
  const auto files = MakeBook({"aL.jpg", "aR.jpg", "bR.jpg", "bL.jpg"}, 600, 400);
  const std::vector<std::string> before = Md5s(files);
  OpenReady();
  RunToEnd();
  EXPECT_EQ(window.closed, 1);
  EXPECT_EQ(Md5s(files), before);
  EXPECT_FALSE(window.PagesChanged());
}

TEST_F(EdgeClipWindow, APageThatIsGoneIsShownEmptyAndNamedAfterTheCut) {
  const auto files = MakeBook({"aL.jpg", "aR.jpg", "bL.jpg", "bR.jpg"}, 600, 400);
  OpenReady();
  // Gone while the window is open, before its pair is shown.
  std::filesystem::remove(files[3]);
  Click(Pm(), QStringLiteral("ProCut_Last"));
  WaitReady();
  EXPECT_EQ(Text(Pm(), QStringLiteral("Label_InfoSrcRightTemp")), QStringLiteral("0*0"));
  EXPECT_EQ(Text(Pm(), QStringLiteral("Label_InfoDesRightTemp")), QStringLiteral("1*1"));
  tickDontAskAgain = true;
  // Keeps 500 of the 600 pixels of the left pages, so both of them have something to cut.
  Type(u"EditL_Left", QStringLiteral("500"));
  RunToEnd();
  EXPECT_EQ(window.closed, 2) << "not done: a page failed";
  EXPECT_EQ(SizeAndDpi(files[0]), "500 400 300");
  // bL is cut although its right page is gone: a failed page stops neither the run nor its
  // partner.
  EXPECT_EQ(SizeAndDpi(files[2]), "500 400 300");
  EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("以下文件处理失败：\nbR.jpg: 文件不存在。")});
}

TEST_F(EdgeClipWindow, ACloseDuringTheCutLeavesEveryFileWhole) {
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) {
    names.push_back("p" + std::to_string(100 + i) + "L.jpg");
    names.push_back("p" + std::to_string(100 + i) + "R.jpg");
  }
  const auto files = MakeBook(names);
  OpenReady();
  tickDontAskAgain = true;
  // Without margins the run would leave the files alone. With 100 of 1200 pixels taken off on both
  // sides, all forty pages have to be rewritten, so the close meets a run that is really writing.
  Type(u"EditL_Left", QStringLiteral("1100"));
  Type(u"EditR_Right", QStringLiteral("1100"));
  StopPlan plan(3, QStringLiteral("edge_clipping_running"));
  // The start button and the progress label carry this window's own names; the flip window's test
  // leaves both at their defaults.
  plan.start = QStringLiteral("ProCutButtonOK");
  plan.progress = QStringLiteral("Label_progress");
  StopMidway(window, files, plan);
}

}  // namespace
}  // namespace batch_test
