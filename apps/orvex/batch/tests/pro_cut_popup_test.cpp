// The introduction popup: the panel of the tool it came from, 80 pixels more for edge clipping,
// the tutorial link on every click, and only web links opened.
#include "batch/pro_cut_popup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <dui/find_control.h>
#include <test_support/files.h>
#include <test_support/temporary_folder.h>

#include "batch_fixtures.h"
#include "foundation/program_globals.h"
#include "online/tests/message_box_answer.h"
#include "window_test_support.h"

namespace batch_test {
namespace {

using startup_test::WaitUntil;

// These tests drive the popup as a real window: the opening tool is set, the window is created,
// and once its init message has been handled the test sends clicks and reads the controls.
// ObservedPopup adds a flag that tells when that moment has come. The constructor can take a
// function that opens links, so the click tests record or refuse a link without starting a
// browser. The last two tests need no window and call the link functions directly.
class ObservedPopup : public CPopProCutDialog {
 public:
  using CPopProCutDialog::CPopProCutDialog;
  void Notify(dui::TNotifyUI& msg) override {
    // The base class goes first, so the flag is raised only after its own init work is done.
    CPopProCutDialog::Notify(msg);
    if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) initialised = true;
  }
  bool initialised = false;
};

// A name that is not in the skin counts as hidden. Each panel is expected visible in one of the
// two cases, so a mistyped name still fails.
bool Shown(dui::CPaintManagerUI& pm, const char16_t* name) {
  dui::CControlUI* control = pm.FindControl(QString::fromUtf16(name));
  return control != nullptr && control->IsVisible();
}

TEST(ProCutPopup, EachToolSeesItsOwnPanel) {
  struct Case {
    int from;
    bool proCutPanel;
    int extraHeight;
    const char* screenshot;
  };
  for (const Case& c : {Case{CPopProCutDialog::kFromProCut, true, 0, "procut_popup"},
                        Case{CPopProCutDialog::kFromEdgeClipping, false, 80, "procut_popup_edge_clipping"}}) {
    ObservedPopup popup;
    // Set before Create, so the origin is already known when the init message is handled.
    popup.SetOpenedFrom(c.from);
    ASSERT_NE(popup.Create(nullptr, QString(), 0x80000000 | 0x10000000, 0), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return popup.initialised; }));
    auto& pm = popup.GetPaintManager();
    EXPECT_EQ(Shown(pm, u"verBatcProCut"), c.proCutPanel);
    EXPECT_EQ(Shown(pm, u"verBatchEdgeClipping"), !c.proCutPanel);
    // 300 + 0 for pro-cut, 300 + 80 = 380 for edge clipping.
    EXPECT_EQ(pm.GetInitSize().cy, 300 + c.extraHeight) << "the skin is 300 high";
    startup_test::SaveScreenshot(pm, QString::fromLatin1(c.screenshot), QStringLiteral("batch"));
    popup.Close(1);
    // Waits for the window to go before the next case makes its own. The result is not checked, so
    // a slow close does not fail the case.
    WaitUntil([&] { return popup.GetHWND() == nullptr; }, 2000);
  }
}

TEST(ProCutPopup, EveryClickOpensTheToolsTutorial) {
  std::vector<std::u16string> opened;
  ObservedPopup popup([&](const std::u16string& link) {
    opened.push_back(link);
    return true;
  });
  popup.SetOpenedFrom(CPopProCutDialog::kFromProCut);
  ASSERT_NE(popup.Create(nullptr, QString(), 0x80000000 | 0x10000000, 0), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return popup.initialised; }));
  auto& pm = popup.GetPaintManager();
  for (int click = 0; click < 2; ++click) {
    pm.SendNotify(pm.FindControl(QStringLiteral("btnPlayVideo")), QLatin1String(dui::DUI_MSGTYPE_CLICK));
  }
  // The second argument chooses the overseas link when true and the domestic one when false.
  const std::u16string link = TutorialLink(CPopProCutDialog::kFromProCut, false);
  EXPECT_EQ(opened, (std::vector<std::u16string>{link, link}));
  EXPECT_NE(popup.GetHWND(), nullptr) << "the popup stays open";
}

// A tutorial that nothing could open is told in a message box, and the popup stays.
TEST(ProCutPopup, ATutorialNothingOpenedIsTold) {
  ObservedPopup popup([](const std::u16string&) { return false; });
  popup.SetOpenedFrom(CPopProCutDialog::kFromEdgeClipping);
  ASSERT_NE(popup.Create(nullptr, QString(), 0x80000000 | 0x10000000, 0), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return popup.initialised; }));
  int told = 0;
  // Armed before the click: told is read straight after SendNotify, so the box must be answered
  // within that call.
  message_box_answer::AnswerNextMessageBox(true, &told);
  auto& pm = popup.GetPaintManager();
  pm.SendNotify(pm.FindControl(QStringLiteral("btnPlayVideo")), QLatin1String(dui::DUI_MSGTYPE_CLICK));
  EXPECT_EQ(told, 1);
  EXPECT_NE(popup.GetHWND(), nullptr) << "the popup stays open";
  popup.Close(1);
  WaitUntil([&] { return popup.GetHWND() == nullptr; }, 2000);
}

TEST(ProCutPopup, AWebLinkReachesTheDesktopOpener) {
  // A stand-in xdg-open on PATH records what it was asked to open.
  test_support::TemporaryFolder bin;
  const std::filesystem::path opened = bin / "opened.txt";
  // The script appends, so a second start would leave two lines and fail the exact comparison
  // below.
  test_support::write_file(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.string() + "'\n");
  // Without the execute bit the search along PATH would pass this file over.
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  // Copied into a string because setenv may invalidate the pointer getenv returned.
  const std::string path = std::getenv("PATH");
  // The folder goes in front so that its xdg-open is found before an installed one.
  setenv("PATH", (bin.path().string() + ":" + path).c_str(), 1);
  EXPECT_TRUE(OpenTutorialLink(u"https://link.orvex.invalid/m/a/tutorial"));
  EXPECT_TRUE(WaitUntil([&] { return !test_support::read_file(opened).empty(); }, 30000));
  EXPECT_EQ(test_support::read_file(opened), "https://link.orvex.invalid/m/a/tutorial\n");
  setenv("PATH", path.c_str(), 1);
}

TEST(ProCutPopup, OnlyWebLinksAreOpened) {
  // Another scheme, a bare path and an empty text must each be refused.
  EXPECT_FALSE(OpenTutorialLink(u"file:///etc/passwd"));
  EXPECT_FALSE(OpenTutorialLink(u"/usr/bin/xterm"));
  EXPECT_FALSE(OpenTutorialLink(u""));
  EXPECT_EQ(TutorialLink(CPopProCutDialog::kFromProCut, true), g_strProCutHelpOverseas);
  EXPECT_EQ(TutorialLink(CPopProCutDialog::kFromEdgeClipping, false), g_strEdgeClipHelpDomestic);
}

}  // namespace
}  // namespace batch_test
