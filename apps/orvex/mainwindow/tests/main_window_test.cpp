// The main window's shell: built from its skin in every language folder, the controls the code
// needs, full-screen sizing, right clicks, the caption rule and the close path.
#include "main_window.h"
#include "translate_xml.h"
#include "window_test_support.h"

#include <dui/basic_controls.h>
#include <dui/containers.h>
#include <dui/find_control.h>
#include <dui/runtime.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using startup_test::SaveScreenshot;
using startup_test::WaitUntil;

// Exposes the window procedure's results for the hit test.
class TestMainWindow : public MainWindow {
 public:
  using MainWindow::MainWindow;
  LRESULT HitTest(QPoint local) {
    const QPoint global = GetWidget()->mapToGlobal(local);
    return Dispatch(dui::WM_NCHITTEST, 0, dui::MAKELPARAM(global.x(), global.y()));
  }
};

HWND Open(TestMainWindow& window) {
  const HWND hwnd = window.Create(nullptr, QStringLiteral("Tavo Orvex"), dui::UI_WNDSTYLE_FRAME, 0);
  EXPECT_NE(hwnd, nullptr) << window.GetSkinError().toStdString();
  if (hwnd) window.CenterWindow();
  return hwnd;
}

QPoint CentreOf(dui::CControlUI* control) {
  const RECT pos = control->GetPos();
  return {(pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2};
}

TEST(MainWindow, EveryLanguageSkinHasTheControlsTheCodeUses) {
  for (const char16_t* language : {u"", u"eng", u"rus", u"jpn", u"zho"}) {
    SCOPED_TRACE(QString::fromStdU16String(language).toStdString());
    TestMainWindow window{std::u16string(language)};
    if (!Open(window)) continue;
    const dui::CPaintManagerUI& pm = window.GetPaintManager();
    EXPECT_NE(dui::FindControlAs<dui::CHorizontalLayoutUI>(pm, u"horTitle"), nullptr);
    EXPECT_NE(dui::FindControlAs<dui::CVerticalLayoutUI>(pm, u"background"), nullptr);
    EXPECT_NE(dui::FindControlAs<dui::CVerticalLayoutUI>(pm, u"TelescopicMenu"), nullptr);
    EXPECT_NE(dui::FindControlAs<dui::CContainerUI>(pm, u"pic_list"), nullptr);
    EXPECT_NE(dui::FindControlAs<dui::CVerticalLayoutUI>(pm, u"imgpanel"), nullptr);
    EXPECT_NE(dui::FindControlAs<dui::CVerticalLayoutUI>(pm, u"ToolBar1rowTemp"), nullptr);
    EXPECT_NE(dui::FindControlAs<dui::CButtonUI>(pm, u"AddFile"), nullptr);
    EXPECT_NE(dui::FindControlAs<dui::CTextUI>(pm, u"ScannerListTip"), nullptr);
    EXPECT_NE(dui::FindControlAs<dui::CButtonUI>(pm, u"closebtn"), nullptr);
    window.SendMessage(dui::WM_CLOSE);
  }
}

TEST(MainWindow, ShowsFullScreenAndCloseEndsTheLoop) {
  TestMainWindow window{u""};
  if (!Open(window)) return;
  window.ShowWindow(true, true);
  // The size handler turns any restore or resize into full screen.
  ASSERT_TRUE(WaitUntil([&] { return window.GetWidget()->isFullScreen(); }));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  ASSERT_TRUE(WaitUntil([&] { return window.GetWidget()->size() == screen.size(); }));
  WaitUntil([] { return false; }, 200);
  SaveScreenshot(window, QStringLiteral("main_window_empty"), QStringLiteral("mainwindow"));

  const dui::CPaintManagerUI& pm = window.GetPaintManager();
  dui::CControlUI* title = pm.FindControl(QStringLiteral("labelTitle"));
  dui::CControlUI* close = pm.FindControl(QStringLiteral("closebtn"));
  dui::CControlUI* add = pm.FindControl(QStringLiteral("AddFile"));
  ASSERT_TRUE(title && close && add);
  EXPECT_EQ(window.HitTest(CentreOf(title)), dui::HTCAPTION);
  EXPECT_EQ(window.HitTest(CentreOf(close)), dui::HTCLIENT);
  EXPECT_EQ(window.HitTest(CentreOf(add)), dui::HTCLIENT);  // below the caption band

  const QPoint addCentre = CentreOf(add);
  const LPARAM at = dui::MAKELPARAM(addCentre.x(), addCentre.y());
  EXPECT_EQ(window.Dispatch(dui::WM_RBUTTONDOWN, 0, at), 0);
  EXPECT_EQ(window.Dispatch(dui::WM_RBUTTONUP, 0, at), 0);

  dui::PostMessage(window.GetHWND(), dui::WM_CLOSE);
  window.ShowModal();
  EXPECT_FALSE(dui::IsWindow(window.GetHWND()));
}

// With the English interface the empty state's texts are translated.
TEST(MainWindow, EnglishInterfaceTranslatesTheEmptyState) {
  const auto map = CTranslateXml::GetInstance()->ReadTranslateMap(
      (startup_test::ProgramFolder() + QStringLiteral("skin/Language/translate_eng.xml")).toStdU16String());
  dui::CPaintManagerUI::SetTranslateMap(map.get());
  TestMainWindow window{u"eng"};
  if (Open(window)) {
    window.ShowWindow(true, true);
    ASSERT_TRUE(WaitUntil([&] { return window.GetWidget()->isFullScreen(); }));
    WaitUntil([] { return false; }, 200);
    const dui::CPaintManagerUI& pm = window.GetPaintManager();
    EXPECT_EQ(pm.FindControl(QStringLiteral("AddFile"))->GetText(), QStringLiteral("Add files"));
    EXPECT_EQ(pm.FindControl(QStringLiteral("ScannerListTip"))->GetText(),
              QStringLiteral("No camera found. Connect a camera to scan."));
    SaveScreenshot(window, QStringLiteral("main_window_empty_eng"), QStringLiteral("mainwindow"));
    window.SendMessage(dui::WM_CLOSE);
  }
  dui::CPaintManagerUI::SetTranslateMap(nullptr);
}

}  // namespace
