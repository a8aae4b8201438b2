// The popup option panels and the skin-change observer.
#include "skin_frame.h"
#include "skin_observer.h"

#include "program_messages.h"
#include "text_lookup.h"
#include "window_test_support.h"

#include <dui/basic_controls.h>
#include <dui/paint_manager.h>

#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using startup_test::SaveScreenshot;
using startup_test::WaitUntil;

// What the host noted when a panel's message reached it. The option text is copied during
// handling, so a test can still compare it once the panel that sent it is deleted; panelAlive is
// g_livePanels > 0 at that same moment.
struct Report {
  UINT message;
  WPARAM wParam;
  std::u16string option;
  bool panelAlive;
};

// Counts the panels alive, so that a report can tell whether its panel still existed.
int g_livePanels = 0;

// Adds itself to g_livePanels on construction and takes itself off on destruction. A count of zero
// therefore means that the panel object is gone, not just its window hidden. The tests create
// panels with new and never delete them: a closing panel frees itself.
class CountedFrame : public CSkinFrame {
 public:
  CountedFrame(HWND parent, dui::CControlUI* owner, const char16_t* skin, int kind)
      : CSkinFrame(parent, owner, skin, 0, kind) {
    ++g_livePanels;
  }
  ~CountedFrame() override { --g_livePanels; }
};

// Plays the window that the panels serve. It offers two buttons as owners and keeps the choice
// messages that the panels send back, in order of arrival.
class PanelHost : public dui::WindowImplBase {
 public:
  std::vector<Report> reports;
  dui::CControlUI* Find(const char* name) { return m_pm.FindControl(QString::fromLatin1(name)); }

 protected:
  QString GetWindowClassName() const override { return QStringLiteral("PanelHost"); }
  QString GetSkinFolder() override { return QStringLiteral("skin/Language_Other/"); }
  QString GetSkinFile() override {
    // The button rectangles are part of the tests: both buttons are 40 by 30 and start at y 300,
    // and the placement checks below compute their expected coordinates from these numbers.
    return QStringLiteral(
        "<Window size=\"420,360\"><VerticalLayout bkcolor=\"#FFF4F5F7\">"
        "<Button name=\"Toolbar_ColorMode\" float=\"true\" pos=\"200,300,240,330\" text=\"C\"/>"
        "<Button name=\"t4_lr\" float=\"true\" pos=\"50,300,90,330\" text=\"D\"/>"
        "</VerticalLayout></Window>");
  }
  // Only records, and leaves bHandled false so that it claims no message for itself. Three
  // messages carry the option as text in lParam; kMsgAspectChosen carries its choice in wParam
  // alone, so lParam is not read for it.
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
    bHandled = false;
    if (uMsg == kMsgColourModeChosen || uMsg == kMsgDisplayOptionChosen || uMsg == kMsgExposureChosen) {
      // lParam has to point at a zero-terminated UTF-16 string here, because the Report takes its
      // own copy of it.
      reports.push_back({uMsg, wParam, reinterpret_cast<const char16_t*>(lParam), g_livePanels > 0});
    } else if (uMsg == kMsgAspectChosen) {
      reports.push_back({uMsg, wParam, {}, g_livePanels > 0});
    }
    return 0;
  }
};

class SkinFrame : public ::testing::Test {
 protected:
  // Waits until the host is visible, since the panels are placed from its buttons' screen
  // positions.
  void SetUp() override {
    ASSERT_TRUE(host_.Create(nullptr, QString(), dui::WS_POPUP | dui::WS_VISIBLE, 0))
        << host_.GetSkinError().toStdString();
    host_.SetWindowPos(100, 100, 420, 360);
    ASSERT_TRUE(WaitUntil([&] { return host_.GetWidget()->isVisible(); }));
  }
  // The order matters: panels still closing have the host as their parent, so they get up to three
  // seconds to go first. Then the host closes, and its handle must be null before the host_ member
  // is destroyed. The results are ignored, so a failed test is cleaned up in the same way.
  void TearDown() override {
    WaitUntil([] { return g_livePanels == 0; }, 3000);
    host_.Close();
    WaitUntil([&] { return host_.GetHWND() == nullptr; }, 2000);
  }
  // Opens a panel and returns once its skin has a root control. A null owner name gives a panel
  // without an owner control. The pointer is only borrowed: it dangles as soon as the panel has
  // closed and deleted itself, so don't use it after WaitClosed(). EXPECT is used because ASSERT
  // can't return from a function with a result.
  CountedFrame* Open(const char* owner, const char16_t* skin, int kind) {
    auto* panel = new CountedFrame(host_.GetHWND(), owner ? host_.Find(owner) : nullptr, skin, kind);
    EXPECT_TRUE(WaitUntil([&] { return panel->GetPaintManager().GetRoot() != nullptr; }));
    // The condition never holds, so this is a plain 50 ms pause for the panel to settle.
    WaitUntil([] { return false; }, 50);
    return panel;
  }
  // Watches the global count and not one panel, so a test must close one panel before it opens the
  // next.
  bool WaitClosed() {
    return WaitUntil([] { return g_livePanels == 0; }, 3000);
  }

  PanelHost host_;
};

TEST(SkinFramePlacement, CentredOnTheOwnerAboveOrBelowIt) {
  struct Case {
    RECT owner;
    int cx, cy, placement, offset;
    RECT expected;
  };
  // Row 1: the owner's centre is 220 and the width 100, so left is 170; the bottom is 300 - 7 =
  // 293 and the top 293 - 228 = 65. Row 2 has an odd difference, (47 - 40) / 2 = 3, giving left
  // 47. Row 3 uses placement 1 and starts at the owner's bottom, 330. Row 4 is narrower than its
  // owner and ends above the screen at -40: the result is not clamped.
  const Case cases[] = {
      {{200, 300, 240, 330}, SkinFrameWidth(61), 228, 0, 7, {170, 65, 270, 293}},
      {{50, 300, 90, 330}, 47, 100, 0, 5, {47, 195, 94, 295}},
      {{50, 300, 90, 330}, 47, 100, 1, 0, {47, 330, 94, 430}},
      {{10, 10, 110, 40}, 60, 50, 0, 0, {30, -40, 90, 10}},
  };
  for (const Case& c : cases) {
    const RECT got = SkinFramePlacement(c.owner, c.cx, c.cy, c.placement, c.offset);
    EXPECT_EQ(got.left, c.expected.left) << c.cx;
    EXPECT_EQ(got.top, c.expected.top) << c.cx;
    EXPECT_EQ(got.right, c.expected.right) << c.cx;
    EXPECT_EQ(got.bottom, c.expected.bottom) << c.cx;
  }
  EXPECT_EQ(SkinFrameWidth(61), 100);
}

TEST_F(SkinFrame, OptionsAreReportedWhileThePanelStillExists) {
  struct Case {
    const char* owner;
    const char16_t* skin;
    int kind;
    const char16_t* clicked;
    UINT message;  // 0: nothing reported
    WPARAM wParam;
    const char16_t* option;
  };
  // Colour mode names match in any case and are reported in lower case. Exposure names also match
  // in any case but come back in their own spelling, as with expoption_low. Aspect names are
  // compared with case: 4to3 reports 1 and 16to9 reports 2, while 4To3 closes the panel without a
  // report.
  const Case cases[] = {
      {"Toolbar_ColorMode", u"ToolbarColorMode.xml", CSkinFrame::kColourModes, u"pic_Shading", kMsgColourModeChosen, 0,
       u"pic_shading"},
      {"Toolbar_ColorMode", u"ToolbarColorMode.xml", CSkinFrame::kColourModes, u"PIC_COLOR", kMsgColourModeChosen, 0,
       u"pic_color"},
      {"Toolbar_ColorMode", u"ToolbarColorMode.xml", CSkinFrame::kColourModes, u"pic_Unchanged", kMsgColourModeChosen,
       0, u"pic_unchanged"},
      {"t4_lr", u"ToolbarDisplayOptions.xml", CSkinFrame::kDisplayOptions, u"Display_121", kMsgDisplayOptionChosen, 0,
       u"Display_121"},
      {nullptr, u"ScanToolbarExpLabelOption.xml", CSkinFrame::kExposure, u"Display_ud", kMsgExposureChosen, 0,
       u"Display_ud"},
      {nullptr, u"ScanToolbarExpLabelOption.xml", CSkinFrame::kExposure, u"expoption_low", kMsgExposureChosen, 0,
       u"ExpOption_Low"},
      {"t4_lr", u"videoStyle.xml", CSkinFrame::kAspect, u"4to3", kMsgAspectChosen, 1, u""},
      {"t4_lr", u"videoStyleWithResoluation.xml", CSkinFrame::kAspectWithResolution, u"16to9", kMsgAspectChosen, 2,
       u""},
      {"t4_lr", u"videoStyle.xml", CSkinFrame::kAspect, u"4To3", 0, 0, u""},
  };
  for (const Case& c : cases) {
    host_.reports.clear();
    CountedFrame* panel = Open(c.owner, c.skin, c.kind);
    // A loose button that is not part of the panel's skin: its name alone decides the choice, so a
    // spelling that no skin contains can be tried as well.
    dui::CButtonUI clicked;
    clicked.SetName(QString::fromUtf16(c.clicked));
    panel->OnOptionClick(&clicked);
    ASSERT_TRUE(WaitClosed()) << QString::fromUtf16(c.clicked).toStdString();
    // A posted report may still be in the queue when the panel is gone. The pause lets it arrive,
    // and would also reveal a second one.
    WaitUntil([] { return false; }, 30);
    if (c.message == 0) {
      EXPECT_TRUE(host_.reports.empty()) << QString::fromUtf16(c.clicked).toStdString();
      continue;
    }
    ASSERT_EQ(host_.reports.size(), 1u) << QString::fromUtf16(c.clicked).toStdString();
    EXPECT_EQ(host_.reports[0].message, c.message);
    EXPECT_EQ(host_.reports[0].wParam, c.wParam);
    EXPECT_EQ(host_.reports[0].option, std::u16string(c.option));
    // Sent options arrive before the panel is deleted; posted ones after.
    EXPECT_EQ(host_.reports[0].panelAlive, c.message != kMsgAspectChosen);
  }
}

// Each panel is owned by the window it serves, which keeps it above that window when the window
// fills the screen (the colour modes and the exposure choices were hidden under it); the exposure
// choices open above their button, not at the corner of the screen.
TEST_F(SkinFrame, APanelStaysAboveItsWindowAndTheExposureChoicesOpenAboveTheirButton) {
  const struct {
    const char* owner;
    const char16_t* skin;
    int kind;
  } cases[] = {{"Toolbar_ColorMode", u"ToolbarColorMode.xml", CSkinFrame::kColourModes},
               {"t4_lr", u"ScanToolbarExpLabelOption.xml", CSkinFrame::kExposure}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    CountedFrame* panel = Open(c.owner, c.skin, c.kind);
    // The handle is dereferenced on the next line, so a null one has to end the test here.
    ASSERT_NE(panel->GetWidget()->windowHandle(), nullptr);
    EXPECT_EQ(panel->GetWidget()->windowHandle()->transientParent(), host_.GetWidget()->windowHandle());
    if (c.kind == CSkinFrame::kExposure) {
      // The rectangle of t4_lr in screen coordinates. With the host at 100,100 it covers x 150 to
      // 189 and starts at y 400. QRect's right() and bottom() are inclusive, so the panel must end
      // at x 189 and y 399, touching the button without a gap.
      const QRect button = QRect(host_.GetWidget()->mapToGlobal(QPoint(50, 300)), QSize(40, 30));
      const QRect shown = panel->GetWidget()->geometry();
      EXPECT_EQ(shown.right(), button.right());
      EXPECT_EQ(shown.bottom() + 1, button.top());
    }
    panel->Close(0);
    ASSERT_TRUE(WaitClosed());
  }
}

TEST_F(SkinFrame, AChosenColourModeHidesTheLayoutAndAnUnknownNameStoresNothing) {
  CountedFrame* panel = Open("Toolbar_ColorMode", u"ToolbarColorMode.xml", CSkinFrame::kColourModes);
  dui::CControlUI* layout = panel->GetPaintManager().FindControl(QStringLiteral("Toolbar_ColorMode_VerLay"));
  ASSERT_NE(layout, nullptr);
  dui::CButtonUI unknown;
  unknown.SetName(QStringLiteral("pic_sepia"));
  // An unknown name must leave the panel open and unchanged, because the same panel takes the real
  // choice below.
  panel->OnOptionClick(&unknown);
  EXPECT_TRUE(panel->GetChosenOption().empty());
  EXPECT_TRUE(layout->IsOwnVisible());
  panel->OnOptionClick(panel->GetPaintManager().FindControl(QStringLiteral("pic_gray")));
  // The panel is read straight after the click, with no wait between: it deletes itself later, not
  // inside OnOptionClick. Keep these checks ahead of WaitClosed().
  EXPECT_FALSE(layout->IsOwnVisible());
  EXPECT_EQ(panel->GetChosenOption(), u"pic_gray");
  ASSERT_TRUE(WaitClosed());
}

TEST_F(SkinFrame, FocusLossClosesEveryKindButTheScanAspectPanel) {
  struct Case {
    const char16_t* skin;
    int kind;
    bool closes;
    bool posts;
  };
  // Of the four kinds only kAspect ignores the loss of focus. kAspectWithResolution closes and
  // also posts a report; the first two close silently.
  const Case cases[] = {
      {u"ToolbarColorMode.xml", CSkinFrame::kColourModes, true, false},
      {u"ToolbarDisplayOptions.xml", CSkinFrame::kDisplayOptions, true, false},
      {u"videoStyle.xml", CSkinFrame::kAspect, false, false},
      {u"videoStyleWithResoluation.xml", CSkinFrame::kAspectWithResolution, true, true},
  };
  for (const Case& c : cases) {
    host_.reports.clear();
    CountedFrame* panel = Open("t4_lr", c.skin, c.kind);
    // Sent directly, so the result does not depend on which window the desktop gives the focus to.
    panel->SendMessage(dui::WM_KILLFOCUS, 0, 0);
    WaitUntil([] { return false; }, 50);
    EXPECT_EQ(g_livePanels == 0, c.closes) << c.kind;
    if (!c.closes) {
      // Only a choice or its timer closes it; a timer close reports no choice.
      panel->SendMessage(dui::WM_TIMER, CSkinFrame::kCloseTimer, 0);
      ASSERT_TRUE(WaitClosed());
      WaitUntil([] { return false; }, 30);
      ASSERT_EQ(host_.reports.size(), 1u);
      EXPECT_EQ(host_.reports[0].message, kMsgAspectChosen);
      // 0 stands for no choice; 1 and 2 are the values of the two aspects.
      EXPECT_EQ(host_.reports[0].wParam, 0u);
      continue;
    }
    WaitUntil([] { return false; }, 30);
    EXPECT_EQ(host_.reports.size(), c.posts ? 1u : 0u) << c.kind;
  }
}

TEST_F(SkinFrame, AClickOutsideThePanelIsItsFocusLoss) {
  Open("Toolbar_ColorMode", u"ToolbarColorMode.xml", CSkinFrame::kColourModes);
  // The point lies on the host's bare background, away from both buttons, which start at y 300.
  QTest::mouseClick(host_.GetWidget(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(WaitClosed());
  EXPECT_TRUE(host_.reports.empty());
}

TEST_F(SkinFrame, WindowInitPlacesThePanelsAndScreenshots) {
  // Find()->GetPos() is only useful after a layout pass; the check for left 200 below confirms
  // that it has run.
  host_.GetPaintManager().UpdateLayout();
  CountedFrame* colours = Open("Toolbar_ColorMode", u"ToolbarColorMode.xml", CSkinFrame::kColourModes);
  const RECT ownerRect = host_.Find("Toolbar_ColorMode")->GetPos();
  ASSERT_EQ(ownerRect.left, 200);
  const QPoint ownerTopLeft = host_.GetWidget()->mapToGlobal(QPoint(ownerRect.left, ownerRect.top));
  int widest = 0;
  // The panel's width follows its widest label plus 39, the same sum that makes SkinFrameWidth(61)
  // 100. The label is measured here with the same face and size, so the check holds whatever font
  // the machine supplies.
  for (const char* name : {"pic_color", "pic_gray", "pic_auto", "pic_Seal", "pic_throld"}) {
    const QString text = colours->GetPaintManager().FindControl(QString::fromLatin1(name))->GetText();
    widest = std::max(widest, GetTextWidth(nullptr, text, QStringLiteral("微软雅黑"), 12, false, false, false));
  }
  const RECT placed = colours->GetWindowRect();
  EXPECT_EQ(placed.right - placed.left, widest + 39);
  // 40 is the button's width. A widest label of 61 gives a panel of 100 that starts (100 - 40) / 2
  // = 30 left of the button.
  EXPECT_EQ(placed.left, ownerTopLeft.x() - (widest + 39 - 40) / 2);
  EXPECT_EQ(placed.bottom, ownerTopLeft.y() - 7);
  SaveScreenshot(colours->GetPaintManager(), QStringLiteral("colour_mode_panel"), QStringLiteral("filelist"));
  colours->Close(0);
  ASSERT_TRUE(WaitClosed());

  CountedFrame* display = Open("t4_lr", u"ToolbarDisplayOptions.xml", CSkinFrame::kDisplayOptions);
  // The other button's top serves here too, since both start at y 300. This kind keeps a gap of 5,
  // the colour modes one of 7.
  EXPECT_EQ(display->GetWindowRect().bottom, ownerTopLeft.y() - 5);
  SaveScreenshot(display->GetPaintManager(), QStringLiteral("display_options_panel"), QStringLiteral("filelist"));
  display->Close(0);
  ASSERT_TRUE(WaitClosed());
}

// A receiver that counts what reaches it.
class CountingReceiver : public SkinChangedReceiver {
 public:
  int changes = 0;
  int queries = 0;
  QString lastImage;
  int OnSkinChanged(SkinChangedParam param) override {
    ++changes;
    lastImage = param.bgimage;
    return 1;
  }
  int OnSkinQuery(SkinChangedParam, ObserverImplBase<int, SkinChangedParam>*) override { return ++queries; }
};

TEST(SkinObserver, ReceiversAreReachedOncePerConnectionUntilTheyLeave) {
  // Declared before the receivers and so destroyed after them: a receiver takes itself off its
  // observer when it is destroyed.
  SkinChangedObserver observer;
  CountingReceiver twice;
  observer.ConnectReceiver(&twice);
  observer.ConnectReceiver(&twice);
  observer.ConnectReceiver(nullptr);
  // Each receiver call returns 1, yet the result is 0: the receivers' return values are not passed
  // on. Two connections of one receiver mean two calls, and the null receiver is ignored.
  EXPECT_EQ(observer.SendToReceivers(SkinChangedParam{false, 0, QStringLiteral("bg.png")}), 0);
  EXPECT_EQ(twice.changes, 2);
  EXPECT_EQ(twice.lastImage, QStringLiteral("bg.png"));
  // Removes one of the two connections, so the query that follows reaches the receiver once.
  observer.DisconnectReceiver(&twice);
  observer.AskReceivers(SkinChangedParam{true, 0xFF00FF00, {}});
  EXPECT_EQ(twice.queries, 1);
  {
    CountingReceiver leaving;
    observer.ConnectReceiver(&leaving);
    // Connections are counted: one left for twice and one for leaving. The end of the block
    // destroys leaving without a disconnect, and the count must still drop to 1.
    EXPECT_EQ(observer.ReceiverCount(), 2u);
  }
  EXPECT_EQ(observer.ReceiverCount(), 1u);
  observer.SendToReceivers(SkinChangedParam{});
  EXPECT_EQ(twice.changes, 3);
  EXPECT_EQ(GetSkinObserver(), GetSkinObserver());
}

}  // namespace
