// The web window under Xvfb with the real web engine: pages of the scripted HTTPS server (its CA
// trusted through an NSS database in the test HOME), the bridge from page to program and back,
// a page of another origin refused, screenshots of the pages once painted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <window_test_support.h>

#include <dui/window.h>
#include <win/messages.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "formula_service_fixture.h"
#include "foundation/main_window_start.h"
#include "foundation/program_globals.h"
#include "foundation/program_messages.h"
#include "foundation/startup.h"
#include "ocr/formula_web_bridge.h"
#include "ocr/formula_net_request.h"
#include "ocr/formula_web_window.h"
#include "ocr/formula_web_windows.h"

namespace {

namespace fs = std::filesystem;
using startup_test::WaitUntil;

constexpr int kPageWaitMs = 120000;

// The web engine wants shared GL contexts set before the application exists.
[[maybe_unused]] const bool kSharedContexts = [] {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  return true;
}();

// A page whose tavo.cb shows, as its title, what jsToNative returned and the answer it got.
std::string bridge_page(const std::string& heading, const std::string& command) {
  return "<!doctype html><html><head><meta charset=\"utf-8\"><title>waiting</title></head>"
         "<body style=\"font: 24px sans-serif; color: #202020\"><h1>" +
         heading +
         "</h1><script>var first = '';"
         "window.tavo = { cb: function (a) { document.title = first + '|' + JSON.stringify(a); return 1; } };"
         "first = jsToNative(JSON.stringify(" +
         command + "));</script></body></html>";
}

class FormulaWebWindowTest : public FormulaServiceFixture {
 protected:
  static void SetUpTestSuite() {
    SetUpService("formula-web");
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    const fs::path nss = folder_ / "home" / ".pki" / "nssdb";
    fs::create_directories(nss);
    const std::string database = "sql:" + nss.string();
    ASSERT_EQ(std::system(("certutil -d " + database + " -N --empty-password").c_str()), 0);
    ASSERT_EQ(
        std::system(
            ("certutil -d " + database + " -A -t C,, -n orvex-test-ca -i " + certificates_->ca().string()).c_str()),
        0);
    write_ini("WebPages = " + server_->base() + "/files/\nProbeAddress = " + server_->base() + "/status/200");
    const fs::path files = server_->folder() / "files";
    fs::create_directories(files);
    std::ofstream(files / "login") << bridge_page("Log in", "{tagname: 'LANG', callback: 'cb'}");
    std::ofstream(files / "register") << bridge_page("Register", "{tagname: 'OVERSEAS', callback: 'cb'}");
    std::ofstream(files / "person") << bridge_page(
        "My account", "{tagname: 'FORWARD', param: {url: 'https://127.0.0.1:" + std::to_string(server_->port()) +
                          "/files/other', type: 'h5'}}");
    std::ofstream(files / "other") << bridge_page("Other origin", "{tagname: 'SAVEUSER', callback: 'cb'}");
  }
  static void TearDownTestSuite() { TearDownService(); }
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
    ASSERT_TRUE(WaitUntil([&] { return window_->FormulaWebView() != nullptr; }, kPageWaitMs));
  }
  QString title() { return window_->FormulaWebView()->title(); }

  // The window once the view has painted something besides white.
  void screenshot(const QString& name) {
    QImage picture;
    const bool painted = WaitUntil(
        [&] {
          if (!window_->FormulaWebView()->isVisible()) return false;
          picture = window_->GetWidget()->grab().toImage();
          for (int y = 45; y < picture.height(); y += 3) {
            for (int x = 5; x < picture.width(); x += 3) {
              if (qGray(picture.pixel(x, y)) < 128) return true;
            }
          }
          return false;
        },
        kPageWaitMs);
    EXPECT_TRUE(painted) << name.toStdString();
    QDir().mkpath(QStringLiteral("screenshots/ocr"));
    ASSERT_TRUE(picture.save(QStringLiteral("screenshots/ocr/") + name + QStringLiteral(".png")));
  }

  HWND main_ = nullptr;
  std::vector<UINT> posted_;
  std::unique_ptr<CFormulaWebWindow> window_;
};

TEST_F(FormulaWebWindowTest, LogInPageAsksForItsLanguageAndGetsTheAnswer) {
  open(1);
  ASSERT_TRUE(WaitUntil([&] { return title() != QStringLiteral("waiting") && title().contains('|'); }, kPageWaitMs))
      << title().toStdString();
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
  WebHistoryDepth = 1;
  open(3);
  screenshot(QStringLiteral("formula_web_person"));
  // The personal page forwards to a page of another origin, whose SAVEUSER is refused.
  ASSERT_TRUE(WaitUntil(
      [&] { return log_text().find("command from an untrusted page refused: https://127.0.0.1") != std::string::npos; },
      kPageWaitMs));
  EXPECT_EQ(WebHistoryDepth, 2);
  EXPECT_EQ(title(), QStringLiteral("waiting"));
  EXPECT_EQ(std::count(posted_.begin(), posted_.end(), kMsgShowWebBack), 1);
}

TEST_F(FormulaWebWindowTest, OpenerRunsOneModalWindowUntilItIsClosed) {
  const std::unique_ptr<IFormulaWebWindows> windows = MakeFormulaWebWindows();
  ASSERT_NE(windows, nullptr);
  EXPECT_FALSE(windows->IsOpen());
  bool open_while_running = false;
  // Inside the modal run: a second window is refused at once, then the first is closed.
  QTimer::singleShot(500, [&] {
    open_while_running = windows->IsOpen();
    windows->Run(nullptr, 3);
    windows->Close();
  });
  windows->Run(nullptr, 1);
  EXPECT_TRUE(open_while_running);
  EXPECT_FALSE(windows->IsOpen());
  EXPECT_EQ(NetRequestKind, 1);
}

}  // namespace
