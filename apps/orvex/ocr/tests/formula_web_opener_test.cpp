// The program's opener of the account pages, in a program that does not link the web engine: the
// engine's module is loaded when the first window runs, resolves what it takes from the program
// against the program, and its window shows the page and answers it through the bridge.
#include <gtest/gtest.h>

#include <win/messages.h>

#include <QApplication>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <fstream>
#include <memory>
#include <string>

#include "formula_web_fixture.h"
#include "foundation/main_window_start.h"
#include "foundation/program_globals.h"
#include "foundation/startup.h"
#include "ocr/formula_net_request.h"
#include "ocr/formula_web_windows.h"

namespace {

using startup_test::WaitUntil;

bool web_engine_loaded() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libQt6WebEngineCore") != std::string::npos) return true;
  }
  return false;
}

// The web view of the account window on the screen, found by its class: this program knows no
// web engine type.
QWidget* shown_web_view() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    for (QWidget* child : window->findChildren<QWidget*>()) {
      if (QLatin1String(child->metaObject()->className()) == QLatin1String("QWebEngineView")) return child;
    }
  }
  return nullptr;
}

class FormulaWebOpenerTest : public FormulaWebFixture {
 protected:
  void SetUp() override {
    g_strLanguageCode = u"eng";
    g_bOverseasDevice = 1;
    main_ = win::create_window([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    g_hMainWnd = main_;
  }
  void TearDown() override {
    g_hMainWnd = nullptr;
    win::destroy_window(main_);
  }

  HWND main_ = nullptr;
};

TEST_F(FormulaWebOpenerTest, TheFirstWindowLoadsTheEngineAndRunsModallyUntilItIsClosed) {
  ASSERT_FALSE(web_engine_loaded());
  const std::unique_ptr<IFormulaWebWindows> windows = MakeFormulaWebWindows();
  ASSERT_NE(windows, nullptr);
  EXPECT_FALSE(windows->IsOpen());
  ASSERT_FALSE(web_engine_loaded()) << "the opener loaded the web engine before a window ran";

  bool open_while_running = false;
  QString answered;
  QImage picture;
  // Inside the modal run: the page answers, a second window is refused at once, then the first
  // is closed.
  QTimer::singleShot(0, [&] {
    open_while_running = windows->IsOpen();
    QWidget* view = nullptr;
    WaitUntil(
        [&] {
          view = shown_web_view();
          return view != nullptr && view->property("title").toString().contains('|');
        },
        kPageWaitMs);
    if (view != nullptr) {
      answered = view->property("title").toString();
      picture = painted_screenshot(view->window(), QStringLiteral("formula_web_login_loaded"));
    }
    windows->Run(nullptr, 3);
    windows->Close();
  });
  windows->Run(nullptr, 1);

  EXPECT_TRUE(web_engine_loaded());
  EXPECT_TRUE(open_while_running);
  EXPECT_FALSE(windows->IsOpen());
  EXPECT_EQ(NetRequestKind, 1);
  EXPECT_EQ(answered, QStringLiteral(R"(C ++ execution complete!|{"lang":"en"})"));
  EXPECT_FALSE(picture.isNull()) << "the log-in page did not paint";
}

}  // namespace
