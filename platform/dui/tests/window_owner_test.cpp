// Windows opened without an owner belong to the window that opened them: above it, modal over it,
// and never kept above what they open themselves.
#include "test_support.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace dui::test {
namespace {

const char* const kSimple = "<Window size=\"200,100\"><VerticalLayout><Button name=\"b\"/></VerticalLayout></Window>";
constexpr UINT kPing = WM_USER + 1;

// A window that, once initialised and shown, runs `body` from its own message loop and then closes.
class OpenerWindow : public SkinWindow {
 public:
  explicit OpenerWindow(std::function<void(OpenerWindow&)> body) : SkinWindow(QString::fromLatin1(kSimple)) {
    onMessage = [this, body](UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
      handled = msg == kPing;
      if (handled) {
        body(*this);
        Close(IDOK);
      }
      return 0;
    };
  }
  void InitWindow() override { PostMessage(kPing); }
  // Runs modally; false when the window could not be made.
  bool Run(DWORD exStyle = 0) {
    if (!Create(nullptr, QStringLiteral("opener"), UI_WNDSTYLE_DIALOG, exStyle)) return false;
    ShowModal();
    return true;
  }
  int clicks = 0;
  void Notify(TNotifyUI& msg) override {
    if (msg.sType == QLatin1String(DUI_MSGTYPE_CLICK)) ++clicks;
    SkinWindow::Notify(msg);
  }
};

QWindow* HandleOf(CWindowWnd& window) { return window.GetWidget() ? window.GetWidget()->windowHandle() : nullptr; }

// What a window opened from `opener` without an owner must be while it runs modally.
void ExpectOwnedModal(OpenerWindow& opener, QWidget* opened, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_NE(opened, nullptr);
  ASSERT_NE(opened->windowHandle(), nullptr);
  EXPECT_EQ(opened->windowHandle()->transientParent(), HandleOf(opener));
  EXPECT_FALSE(opened->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(QGuiApplication::modalWindow(), opened->windowHandle());
  // The opener takes no clicks while the window it opened waits for an answer.
  const int before = opener.clicks;
  QTest::mouseClick(HandleOf(opener), Qt::LeftButton, {}, CenterOf(opener.Find(QStringLiteral("b"))));
  EXPECT_EQ(opener.clicks, before);
}

// The kinds of window a program opens from a modal window without naming an owner: a message box
// (made visible, above others), a dialog made hidden, and one of Qt's own dialogs.
TEST(WindowOwner, AWindowOpenedWithoutAnOwnerBelongsToTheModalWindowThatOpenedIt) {
  const struct {
    const char* what;
    DWORD style;
    DWORD exStyle;
  } kinds[] = {
      {"a box made visible and topmost", UI_WNDSTYLE_DIALOG | WS_VISIBLE, WS_EX_TOPMOST},
      {"a dialog made hidden", UI_WNDSTYLE_DIALOG, 0},
  };
  for (const auto& kind : kinds) {
    bool checked = false;
    OpenerWindow opener([&](OpenerWindow& self) {
      OpenerWindow opened([&](OpenerWindow&) {
        ExpectOwnedModal(self, opened.GetWidget(), kind.what);
        checked = true;
      });
      ASSERT_NE(opened.Create(nullptr, QStringLiteral("opened"), kind.style, kind.exStyle), nullptr);
      opened.CenterWindow();
      EXPECT_EQ(opened.GetWidget()->frameGeometry().center(), self.GetWidget()->frameGeometry().center())
          << kind.what << " is centred on the window that opened it";
      opened.ShowModal();
    });
    ASSERT_TRUE(opener.Run());
    EXPECT_TRUE(checked) << kind.what;
  }

  bool checked = false;
  OpenerWindow opener([&](OpenerWindow& self) {
    QDialog dialog;
    QTimer::singleShot(0, &dialog, [&] {
      ExpectOwnedModal(self, &dialog, "a dialog of Qt's own");
      checked = true;
      dialog.accept();
    });
    dialog.exec();
  });
  ASSERT_TRUE(opener.Run());
  EXPECT_TRUE(checked);
}

// Nothing runs modally at first: the first window belongs to nobody, is kept above others as asked,
// and has nothing to block.
TEST(WindowOwner, TheFirstWindowBelongsToNobody) {
  bool checked = false;
  OpenerWindow first([&](OpenerWindow& self) {
    EXPECT_EQ(HandleOf(self)->transientParent(), nullptr);
    EXPECT_TRUE(self.GetWidget()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    checked = true;
  });
  ASSERT_TRUE(first.Run(WS_EX_TOPMOST));
  EXPECT_TRUE(checked);
}

// The owner is the opener for stacking and input only: a window it opened may outlive it.
TEST(WindowOwner, AnOwnedWindowOutlivesTheWindowThatOpenedIt) {
  SkinWindow later(QString::fromLatin1(kSimple));
  OpenerWindow opener([&](OpenerWindow&) {
    ASSERT_NE(later.Create(nullptr, QStringLiteral("later"), UI_WNDSTYLE_DIALOG | WS_VISIBLE, 0), nullptr);
  });
  ASSERT_TRUE(opener.Run());
  EXPECT_FALSE(IsWindow(opener.GetHWND()));
  ASSERT_TRUE(IsWindow(later.GetHWND()));
  ASSERT_TRUE(WaitUntil([&] { return later.GetWidget()->isVisible(); }));
  later.Close();
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(later.GetHWND()); }));
}

// A window closing while active leaves its owner active, and so does a chain of owners closing
// before that activation arrives (a tool closing right after its message box): a window manager
// falls back only from a window it saw focused, and with none nothing else would. A window closing
// in the background leaves the user's window as it is.
TEST(WindowOwner, AWindowClosingWhileActiveLeavesItsOwnerActive) {
  SkinWindow main(QString::fromLatin1(kSimple));
  ASSERT_TRUE(main.Open());
  auto tool = std::make_unique<SkinWindow>(QString::fromLatin1(kSimple));
  auto box = std::make_unique<SkinWindow>(QString::fromLatin1(kSimple));
  ASSERT_TRUE(tool->Create(main.GetHWND(), QStringLiteral("tool"), UI_WNDSTYLE_DIALOG, 0));
  tool->ShowWindow(true, true);
  ASSERT_TRUE(box->Create(tool->GetHWND(), QStringLiteral("box"), UI_WNDSTYLE_DIALOG, 0));
  box->ShowWindow(true, true);
  ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == box->GetWidget(); }));
  box.reset();
  tool.reset();
  EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == main.GetWidget(); }));

  SkinWindow other(QString::fromLatin1(kSimple));
  ASSERT_TRUE(other.Create(nullptr, QStringLiteral("other"), UI_WNDSTYLE_FRAME, 0));
  auto background = std::make_unique<SkinWindow>(QString::fromLatin1(kSimple));
  ASSERT_TRUE(background->Create(main.GetHWND(), QStringLiteral("background"), UI_WNDSTYLE_DIALOG, 0));
  background->ShowWindow(true, false);
  other.ShowWindow(true, true);
  ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == other.GetWidget(); }));
  background.reset();
  EXPECT_FALSE(WaitUntil([&] { return QApplication::activeWindow() != other.GetWidget(); }, 300));
}

}  // namespace
}  // namespace dui::test
