// The web window with the real web engine linked: the bridge from page to program and back, a
// page of another origin refused, screenshots of the pages once painted.
#include <gtest/gtest.h>

#include <dui/window.h>
#include <win/messages.h>

#include <QWebEngineView>

#include <algorithm>
#include <memory>
#include <vector>

#include "formula_web_fixture.h"
#include "foundation/main_window_start.h"
#include "foundation/program_globals.h"
#include "foundation/startup.h"
#include "foundation/program_messages.h"
#include "ocr/formula_net_request.h"
#include "ocr/formula_web_bridge.h"
#include "ocr/formula_web_window.h"

namespace {

using startup_test::WaitUntil;

// Runs the web window with the real engine against the scripted HTTPS server and checks what each
// page is told by the program. A page reports through its title: it stays "waiting" until its cb
// callback runs, then becomes the value jsToNative returned, a '|' and the answer as JSON. Loading
// and answering go on in the background, so the tests open a page by number and then poll the
// title or the log. A bare main window stands behind the global handle and keeps the messages it
// gets in posted_.
class FormulaWebWindowTest : public FormulaWebFixture {
 protected:
  void SetUp() override {
    g_strLanguageCode = u"eng";
    g_bOverseasDevice = 1;
    main_ = win::create_window([this](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
      posted_.push_back(message);
      return 0;
    });
    g_hMainWnd = main_;
  }
  void TearDown() override {
    // The web window goes first, while the main window it may post to still exists; the global
    // handle is cleared before its window is destroyed. window_ is null when a test never got as
    // far as open().
    if (window_) window_->Close();
    window_.reset();
    g_hMainWnd = nullptr;
    win::destroy_window(main_);
  }

  void open(int page) {
    window_ = std::make_unique<CFormulaWebWindow>(QStringLiteral("FormulaWebWindow.xml"), nullptr, page);
    ASSERT_NE(window_->Create(nullptr, QStringLiteral("FormulaWebWindow"), dui::UI_WNDSTYLE_DIALOG, 0), nullptr)
        << window_->GetSkinError().toStdString();
    window_->CenterWindow();
    window_->ShowWindow(true, false);
    // The view is created some time after the window is shown, and title() dereferences it without
    // a check.
    ASSERT_TRUE(WaitUntil([&] { return window_->FormulaWebView() != nullptr; }, kPageWaitMs));
  }
  QString title() { return window_->FormulaWebView()->title(); }
  void screenshot(const QString& name) {
    EXPECT_FALSE(painted_screenshot(window_->GetWidget(), name).isNull()) << name.toStdString();
  }

  HWND main_ = nullptr;
  std::vector<UINT> posted_;
  std::unique_ptr<CFormulaWebWindow> window_;
};

TEST_F(FormulaWebWindowTest, LogInPageAsksForItsLanguageAndGetsTheAnswer) {
  open(1);
  // Only cb writes a '|' into the title, so finding one means the answer has arrived.
  ASSERT_TRUE(WaitUntil([&] { return title() != QStringLiteral("waiting") && title().contains('|'); }, kPageWaitMs))
      << title().toStdString();
  // The program's three-letter code "eng" reaches the page as "en".
  EXPECT_EQ(title(), QStringLiteral(R"(C ++ execution complete!|{"lang":"en"})"));
  screenshot(QStringLiteral("formula_web_login"));
}

TEST_F(FormulaWebWindowTest, RegistrationPageAsksForTheRegion) {
  open(2);
  ASSERT_TRUE(WaitUntil([&] { return title().contains('|'); }, kPageWaitMs)) << title().toStdString();
  EXPECT_EQ(title(), QStringLiteral(R"(C ++ execution complete!|{"overseas":0})"));
  screenshot(QStringLiteral("formula_web_register"));
}

TEST_F(FormulaWebWindowTest, PageOfAnotherOriginGetsNothing) {
  // The depth is a program-wide value, so it gets a known start; the forward must then raise it
  // from 1 to 2.
  WebHistoryDepth = 1;
  open(3);
  screenshot(QStringLiteral("formula_web_person"));
  // The personal page forwards to a page of another origin, whose SAVEUSER is refused.
  ASSERT_TRUE(WaitUntil(
      [&] { return log_text().find("command from an untrusted page refused: https://127.0.0.1") != std::string::npos; },
      kPageWaitMs));
  EXPECT_EQ(WebHistoryDepth, 2);
  // The refused page's cb was never called, so its first title still stands.
  EXPECT_EQ(title(), QStringLiteral("waiting"));
  EXPECT_EQ(std::count(posted_.begin(), posted_.end(), kMsgShowWebBack), 1);
}

}  // namespace
