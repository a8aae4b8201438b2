// Messages, timers, modal loops and workers talking to windows.
#include "test_support.h"

#include <QTest>
#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace dui::test {
namespace {

const char* const kSimple = "<Window size=\"200,100\"><VerticalLayout><Button name=\"b\"/></VerticalLayout></Window>";
// Lies in the range from WM_USER up that is left for private messages, so it does not collide with
// system ones.
constexpr UINT kPing = WM_USER + 1;

TEST(WindowMessages, PostsKeepTheirOrderAndFailOnceTheWindowIsGone) {
  SkinWindow window(QString::fromLatin1(kSimple));
  std::vector<WPARAM> received;
  window.onMessage = [&](UINT msg, WPARAM w, LPARAM, bool& handled) -> LRESULT {
    // Other messages stay unhandled, so the window's own handling still runs for them while it
    // opens and closes.
    handled = msg == kPing;
    if (handled) received.push_back(w);
    return 0;
  };
  ASSERT_TRUE(window.Open());
  // A copy, so that the handle can still be tried after the window is gone.
  const HWND hWnd = window.GetHWND();
  std::thread worker([hWnd] {
    for (WPARAM i = 0; i < 100; ++i) PostMessage(hWnd, kPing, i, 0);
  });
  // Joining without handling events works because a post does not wait for the receiver. All 100
  // messages are in the queue before the first is looked at.
  worker.join();
  // Checks the count before the loop below indexes up to 99.
  ASSERT_TRUE(WaitUntil([&] { return received.size() == 100; }));
  for (WPARAM i = 0; i < 100; ++i) EXPECT_EQ(received[i], i);

  // Sent, not posted: the window is closed and has seen its final message when the call returns,
  // without any waiting here.
  window.SendMessage(WM_CLOSE);
  EXPECT_TRUE(window.finalMessageSeen);
  EXPECT_FALSE(IsWindow(hWnd));
  EXPECT_FALSE(PostMessage(hWnd, kPing, 1, 0));
  // A send to a window that is gone must return 0 at once instead of waiting for an answer.
  EXPECT_EQ(SendMessage(hWnd, kPing, 1, 0), 0);
}

TEST(WindowMessages, SendFromAWorkerBlocksUntilTheUiThreadHandledIt) {
  SkinWindow window(QString::fromLatin1(kSimple));
  std::atomic<bool> handledOnUiThread{false};
  window.onMessage = [&](UINT msg, WPARAM w, LPARAM l, bool& handled) -> LRESULT {
    handled = msg == kPing;
    if (handled) handledOnUiThread = IsUiThread();
    // Adds both parameters so that the answer proves they arrived: 40 and 2 give 42.
    return static_cast<LRESULT>(w + static_cast<WPARAM>(l));
  };
  ASSERT_TRUE(window.Open());
  std::atomic<LRESULT> result{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result = SendMessage(window.GetHWND(), kPing, 40, 2);
    done = true;
  });
  // The sender is answered only while this thread handles messages. A plain join here would leave
  // both threads waiting for each other.
  ASSERT_TRUE(WaitWhilePumping([&] { return done.load(); }, 5000));
  worker.join();
  EXPECT_EQ(result.load(), 42);
  EXPECT_TRUE(handledOnUiThread.load());
}

TEST(WindowMessages, ASendToAWindowThatCloses) {
  auto window = std::make_unique<SkinWindow>(QString::fromLatin1(kSimple));
  ASSERT_TRUE(window->Open());
  const HWND hWnd = window->GetHWND();
  // Starts at -1 so that a 0 at the end can only have come from the send.
  std::atomic<LRESULT> result{-1};
  std::thread worker([&] { result = SendMessage(hWnd, kPing, 1, 0); });
  // Closed before the UI thread looks at the queue: the sender is released with 0.
  window->Close();
  window.reset();
  // No events are handled here, so the join ends only if closing released the sender. If the
  // worker sends after the close, it gets 0 as well.
  worker.join();
  EXPECT_EQ(result.load(), 0);
  // Lets whatever is still queued for the window run after the object has been deleted.
  QTest::qWait(10);
}

TEST(WindowMessages, OnlyAShownWindowIsFoundByItsClassName) {
  auto window = std::make_unique<SkinWindow>(QString::fromLatin1(kSimple));
  // The object exists but Create has not run, so there is no shown window to find.
  EXPECT_EQ(FindShownWindow(QStringLiteral("SkinWindow")), nullptr);
  ASSERT_TRUE(window->Open());
  EXPECT_EQ(FindShownWindow(QStringLiteral("SkinWindow")), window.get());
  EXPECT_EQ(FindShownWindow(QStringLiteral("OtherWindow")), nullptr);
  window->ShowWindow(false);
  EXPECT_EQ(FindShownWindow(QStringLiteral("SkinWindow")), nullptr);
  window->ShowWindow(true);
  window->Close();
  window.reset();
  EXPECT_EQ(FindShownWindow(QStringLiteral("SkinWindow")), nullptr);
}

class ModalWindow : public SkinWindow {
 public:
  using SkinWindow::SkinWindow;
  // Never called in this class: a function that is set only tells InitWindow to post kPing. That
  // is why the tests assign an empty lambda.
  std::function<void()> onInit;
  // Posts rather than sends, so that the ping waits for a message loop. In these tests that loop
  // is ShowModal's, and the handler therefore runs while the dialog is modal.
  void InitWindow() override {
    if (onInit) PostMessage(kPing);
  }
};

TEST(WindowMessages, NestedModalLoopsReturnTheirCloseCodes) {
  ModalWindow outer(QString::fromLatin1(kSimple));
  ModalWindow inner(QString::fromLatin1(kSimple));
  UINT innerResult = 0;
  std::vector<QString> order;
  inner.onInit = [] {};
  inner.onMessage = [&](UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
    handled = msg == kPing;
    if (handled) {
      order.push_back(QStringLiteral("inner shown"));
      // The number given to Close is what this window's ShowModal returns, checked as innerResult
      // below.
      inner.Close(7);
    }
    return 0;
  };
  outer.onInit = [] {};
  outer.onMessage = [&](UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
    handled = msg == kPing;
    if (handled) {
      // Created and run inside outer's message handler, so inner's loop is nested in outer's.
      EXPECT_NE(inner.Create(outer.GetHWND(), QStringLiteral("inner"), UI_WNDSTYLE_DIALOG, 0), nullptr);
      inner.CenterWindow();
      // Does not return until inner has closed, so outer.Close below comes after it and the
      // recorded order is fixed.
      innerResult = inner.ShowModal();
      order.push_back(QStringLiteral("inner returned"));
      outer.Close(IDCANCEL);
    }
    return 0;
  };
  ASSERT_NE(outer.Create(nullptr, QStringLiteral("outer"), UI_WNDSTYLE_DIALOG, 0), nullptr);
  EXPECT_EQ(outer.ShowModal(), static_cast<UINT>(IDCANCEL));
  EXPECT_EQ(innerResult, 7u);
  EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("inner shown"), QStringLiteral("inner returned")}));
  EXPECT_TRUE(inner.finalMessageSeen);
}

TEST(WindowMessages, AWindowThatRefusesToCloseKeepsItsLoop) {
  ModalWindow window(QString::fromLatin1(kSimple));
  int closeRequests = 0;
  window.onInit = [] {};
  window.onMessage = [&](UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
    if (msg == kPing) {
      window.Close(3);  // refused below
      // Posted so that the second attempt starts from the loop, after the first one was refused.
      window.PostMessage(kPing + 1);
    } else if (msg == kPing + 1) {
      window.Close(4);  // accepted
    }
    // The count goes up only for WM_CLOSE, because && stops earlier for other messages. The first
    // request makes it 1 and is handled, which refuses the close. The second makes it 2, stays
    // unhandled and goes through, so ShowModal returns 4 and not 3.
    handled = msg == kPing || msg == kPing + 1 || (msg == WM_CLOSE && ++closeRequests == 1);
    return 0;
  };
  ASSERT_NE(window.Create(nullptr, QString(), UI_WNDSTYLE_DIALOG, 0), nullptr);
  EXPECT_EQ(window.ShowModal(), 4u);
  EXPECT_EQ(closeRequests, 2);
}

TEST(WindowMessages, EscapeCancelsADialog) {
  ModalWindow dialog(QString::fromLatin1(kSimple));
  dialog.onInit = [] {};
  dialog.onMessage = [&](UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
    handled = msg == kPing;
    // Goes to the QWindow and not to the widget, so the key takes the way a real key press takes
    // through Qt.
    if (handled) QTest::keyClick(dialog.GetWidget()->windowHandle(), Qt::Key_Escape);
    return 0;
  };
  ASSERT_NE(dialog.Create(nullptr, QString(), UI_WNDSTYLE_DIALOG, 0), nullptr);
  EXPECT_EQ(dialog.ShowModal(), static_cast<UINT>(IDCANCEL));
}

TEST(WindowMessages, AWorkerAsksForAModalDialogOnTheUiThread) {
  // 0 means "no answer yet" to the wait below. That works because IDOK and the -1 for a failed
  // Create both differ from 0.
  std::atomic<int> result{0};
  std::atomic<bool> ranOnUiThread{false};
  std::thread worker([&] {
    // Runs the function on the UI thread and hands its result back to the worker, so the dialog is
    // created, shown and destroyed on the thread that owns the windows.
    result = RunModalOnUiThread([&] {
      ranOnUiThread = IsUiThread();
      ModalWindow dialog(QString::fromLatin1(kSimple));
      dialog.onInit = [] {};
      dialog.onMessage = [&](UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
        handled = msg == kPing;
        if (handled) dialog.Close(IDOK);
        return 0;
      };
      if (!dialog.Create(nullptr, QStringLiteral("question"), UI_WNDSTYLE_DIALOG, 0)) return -1;
      // The cast keeps both returns of the lambda int, which its deduced return type requires.
      return static_cast<int>(dialog.ShowModal());
    });
  });
  // The UI thread has to handle events here, or the worker's request would never be run.
  ASSERT_TRUE(WaitWhilePumping([&] { return result.load() != 0; }, 5000));
  worker.join();
  EXPECT_EQ(result.load(), static_cast<int>(IDOK));
  EXPECT_TRUE(ranOnUiThread.load());
}

TEST(WindowMessages, QuitEndsEveryModalLoop) {
  ModalWindow outer(QString::fromLatin1(kSimple));
  ModalWindow inner(QString::fromLatin1(kSimple));
  bool innerReturned = false;
  inner.onInit = [] {};
  inner.onMessage = [&](UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
    handled = msg == kPing;
    // Posted from the inner loop but meant for both: the inner ShowModal has to return, and then
    // the outer one too.
    if (handled) PostQuitMessage(0);
    return 0;
  };
  outer.onInit = [] {};
  outer.onMessage = [&](UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
    handled = msg == kPing;
    if (handled && inner.Create(outer.GetHWND(), QString(), UI_WNDSTYLE_DIALOG, 0)) {
      inner.ShowModal();
      // Reached only if inner's loop has ended. Outer is never closed, so its own return below
      // also depends on the quit.
      innerReturned = true;
    }
    return 0;
  };
  ASSERT_NE(outer.Create(nullptr, QString(), UI_WNDSTYLE_DIALOG, 0), nullptr);
  outer.ShowModal();
  EXPECT_TRUE(innerReturned);
  EXPECT_TRUE(IsWindow(outer.GetHWND()));  // a quit ends loops, it does not destroy windows
}

TEST(WindowMessages, WindowTimersTickUntilKilled) {
  SkinWindow window(QString::fromLatin1(kSimple));
  int ticks = 0;
  window.onMessage = [&](UINT msg, WPARAM w, LPARAM, bool& handled) -> LRESULT {
    handled = msg == WM_TIMER && w == 9526;
    // The timer is killed from inside its own tick, the third one.
    if (handled && ++ticks == 3) KillTimer(window.GetHWND(), 9526);
    return 0;
  };
  ASSERT_TRUE(window.Open());
  ASSERT_TRUE(SetTimer(window.GetHWND(), 9526, 10));
  ASSERT_TRUE(WaitUntil([&] { return ticks == 3; }));
  // Six periods of 10 ms, enough for a timer that was not stopped to add a tick.
  QTest::qWait(60);
  EXPECT_EQ(ticks, 3);
  // False because the handler has already killed this timer.
  EXPECT_FALSE(KillTimer(window.GetHWND(), 9526));
  // A timer needs a window to report to, so a null handle is refused.
  EXPECT_FALSE(SetTimer(nullptr, 1, 10));
}

class TimerControl : public CControlUI {
 public:
  void DoEvent(TEventUI& event) override {
    if (event.Type == UIEVENT_TIMER) {
      // wParam carries the id given to SetTimer, which tells a control's timers apart.
      ids.push_back(event.wParam);
      // Stops after two ticks from within the event, so a third id in the list would mean that the
      // kill had no effect.
      if (ids.size() == 2) m_pManager->KillTimer(this, 1500);
      return;
    }
    CControlUI::DoEvent(event);
  }
  std::vector<WPARAM> ids;
};

TEST(WindowMessages, ControlTimersReachTheirControlAndDieWithIt) {
  SkinWindow window(QStringLiteral(
      "<Window size=\"100,100\"><VerticalLayout name=\"host\"><Ticker name=\"t\"/></VerticalLayout></Window>"));
  window.factory = [](const QString& name) -> CControlUI* { return name == u"Ticker" ? new TimerControl : nullptr; };
  ASSERT_TRUE(window.Open());
  // The cast relies on the factory above, which makes a TimerControl for the Ticker tag.
  auto* ticker = static_cast<TimerControl*>(window.Find(QStringLiteral("t")));
  CPaintManagerUI& pm = window.GetPaintManager();
  ASSERT_TRUE(pm.SetTimer(ticker, 1500, 5));
  ASSERT_TRUE(WaitUntil([&] { return ticker->ids.size() == 2; }));
  // Six periods of 5 ms, time for a third tick to show up if the timer were still running.
  QTest::qWait(30);
  EXPECT_EQ(ticker->ids, (std::vector<WPARAM>{1500, 1500}));

  // Removing a control with a running timer stops the timer.
  ASSERT_TRUE(pm.SetTimer(ticker, 7, 5));
  static_cast<CContainerUI*>(window.Find(QStringLiteral("host")))->Remove(ticker);
  QTest::qWait(30);
  // False means that the removal had already taken the timer away.
  EXPECT_FALSE(pm.KillTimer(ticker, 7));
}

TEST(WindowMessages, WaitingForAThreadKeepsTheWindowResponsive) {
  SkinWindow window(QString::fromLatin1(kSimple));
  std::atomic<int> pings{0};
  window.onMessage = [&](UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
    handled = msg == kPing;
    if (handled) ++pings;
    return 0;
  };
  ASSERT_TRUE(window.Open());
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    // The worker needs the UI thread twice before it can finish.
    SendMessage(window.GetHWND(), kPing, 0, 0);
    SendMessage(window.GetHWND(), kPing, 0, 0);
    finished = true;
  });
  // Each SendMessage blocks the worker until the window has answered, so waiting without handling
  // messages would never see finished become true.
  EXPECT_TRUE(WaitWhilePumping([&] { return finished.load(); }, 5000));
  worker.join();
  EXPECT_EQ(pings.load(), 2);
  // A condition that never holds ends with the timeout, reported as false.
  EXPECT_FALSE(WaitWhilePumping([] { return false; }, 20));
}

// A handler that waits for a worker (the start-up splash does, from its timer) still sees its
// window's timers.
TEST(WindowMessages, TimersFireWhileAHandlerWaits) {
  SkinWindow window(QString::fromLatin1(kSimple));
  constexpr UINT_PTR kWaitTimer = 1, kProbeTimer = 2;
  int probes = 0;
  window.onMessage = [&](UINT msg, WPARAM w, LPARAM, bool& handled) -> LRESULT {
    handled = msg == WM_TIMER;
    if (msg == WM_TIMER && w == kProbeTimer) ++probes;
    if (msg == WM_TIMER && w == kWaitTimer) {
      // Killed before the wait, because timers keep firing during it: this one would enter the
      // same branch again every 10 ms.
      KillTimer(window.GetHWND(), kWaitTimer);
      // Never fulfilled, so it handles events for the full 300 ms inside this handler. The probe
      // ticks have to arrive during that time.
      WaitWhilePumping([] { return false; }, 300);
      window.Close(IDOK);
    }
    return 0;
  };
  ASSERT_TRUE(window.Open());
  SetTimer(window.GetHWND(), kWaitTimer, 10);
  SetTimer(window.GetHWND(), kProbeTimer, 20);
  EXPECT_EQ(window.ShowModal(), IDOK);
  // 300 ms at 20 ms a tick would give about 15 probes. Asking for 8 leaves room for a busy
  // machine.
  EXPECT_GE(probes, 8);
}

// Maximising asks the window where to go (WM_GETMINMAXINFO, relative to the monitor); restoring
// goes back to where it was.
TEST(WindowMessages, MaximiseTakesThePlaceTheWindowAsksFor) {
  SkinWindow window(QString::fromLatin1(kSimple));
  int asked = 0;
  std::vector<WPARAM> sizeKinds;
  window.onMessage = [&](UINT msg, WPARAM w, LPARAM l, bool& handled) -> LRESULT {
    // Left false even for WM_GETMINMAXINFO: the answer is what is written into the structure, not
    // the handled flag.
    handled = false;
    if (msg == WM_SIZE) sizeKinds.push_back(w);
    if (msg != WM_GETMINMAXINFO) return 0;
    ++asked;
    // LPARAM carries the address of the sender's structure, so writing through it changes what the
    // sender reads afterwards.
    auto* info = reinterpret_cast<MINMAXINFO*>(l);
    info->ptMaxPosition = {40, 30};
    info->ptMaxSize = {500, 400};
    return 0;
  };
  ASSERT_TRUE(window.Open());
  // Gives the window a known place, which the restore at the end has to bring back exactly.
  window.SetWindowPos(10, 20, 200, 100);
  const QRect monitor = window.GetWidget()->screen()->geometry();
  window.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  // Exactly one, so neither opening nor moving the window may ask.
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(window.IsMaximized());
  // The position asked for counts from the monitor's corner: on a monitor whose left edge is at
  // 1920, 40 becomes 1960. The size is used as given.
  EXPECT_EQ(window.GetWidget()->geometry(), QRect(monitor.left() + 40, monitor.top() + 30, 500, 400));
  ASSERT_FALSE(sizeKinds.empty());
  EXPECT_EQ(sizeKinds.back(), SIZE_MAXIMIZED);
  window.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(window.IsMaximized());
  EXPECT_EQ(window.GetWidget()->geometry(), QRect(10, 20, 200, 100));
  EXPECT_EQ(sizeKinds.back(), SIZE_RESTORED);
}

class ActivationWindow : public SkinWindow {
 public:
  using SkinWindow::SkinWindow;
  std::vector<WPARAM> activations;

 protected:
  // Records wParam, 1 for becoming active and 0 for losing it, and then lets the base class do its
  // normal work.
  LRESULT OnNcActivate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
    activations.push_back(wParam);
    return SkinWindow::OnNcActivate(uMsg, wParam, lParam, bHandled);
  }
};

TEST(WindowMessages, ActivationReachesTheWindowAsNcActivate) {
  ActivationWindow window(QString::fromLatin1(kSimple));
  ASSERT_TRUE(window.Open());
  QApplication::setActiveWindow(window.GetWidget());
  ASSERT_TRUE(WaitUntil([&] { return !window.activations.empty() && window.activations.back() == 1; }));
  SkinWindow other(QString::fromLatin1(kSimple));
  ASSERT_TRUE(other.Open());
  // Making another window active must tell the first one that it no longer is.
  QApplication::setActiveWindow(other.GetWidget());
  EXPECT_TRUE(WaitUntil([&] { return window.activations.back() == 0; }));
}

QStringList g_focusWarnings;

// Picks the warning by a piece of Qt's own text, so a change of that wording would make the popup
// check pass without testing anything.
void CollectFocusWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtWarningMsg && text.contains(QLatin1String("WindowDoesNotAcceptFocus"))) g_focusWarnings.append(text);
}

// Shown and asked for the focus, a window that takes none (a popup panel) appears without asking
// to be activated, which Qt refuses with a warning; any other window becomes the active one.
TEST(WindowMessages, OnlyAWindowThatTakesTheFocusIsActivatedWhenShown) {
  SkinWindow popup(QString::fromLatin1(kSimple));
  ASSERT_TRUE(popup.Create(nullptr, QString(), WS_POPUP, WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST));
  g_focusWarnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler(CollectFocusWarning);
  popup.ShowWindow(true, true);
  // The collector is in place only for the one call under test, and is removed before the checks.
  qInstallMessageHandler(previous);
  EXPECT_TRUE(popup.GetWidget()->isVisible());
  EXPECT_TRUE(g_focusWarnings.isEmpty()) << g_focusWarnings.join(u'\n').toStdString();

  SkinWindow other(QString::fromLatin1(kSimple));
  ASSERT_TRUE(other.Create(nullptr, QString(), UI_WNDSTYLE_FRAME, 0));
  other.ShowWindow(true, true);
  EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == other.GetWidget(); }));
}

// A window with an owner is of a kind X11 window managers keep above the owner (the scan window's
// camera picture is such a popup over a full-screen window); one without stays a plain window. An
// owned window that is no tool window may still fill the screen, which managers refuse tool windows.
TEST(WindowMessages, AnOwnedWindowStaysAboveItsOwner) {
  SkinWindow owner(QString::fromLatin1(kSimple));
  ASSERT_TRUE(owner.Open());
  const struct {
    const char* what;
    bool owned;
    DWORD style, exStyle;
    Qt::WindowType type;
  } cases[] = {
      {"owned popup", true, WS_POPUP, 0, Qt::Dialog},
      {"owned dialog", true, UI_WNDSTYLE_DIALOG, 0x100, Qt::Dialog},
      {"owned tool window", true, WS_POPUP, WS_EX_TOOLWINDOW, Qt::Tool},
      {"unowned frame", false, UI_WNDSTYLE_FRAME, 0, Qt::Window},
      {"unowned tool window", false, WS_POPUP, WS_EX_TOOLWINDOW, Qt::Tool},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SkinWindow window(QString::fromLatin1(kSimple));
    // WS_VISIBLE is added to each style, so the window appears without a call to ShowWindow.
    ASSERT_TRUE(window.Create(c.owned ? owner.GetHWND() : nullptr, QString(), c.style | WS_VISIBLE, c.exStyle));
    // A window made visible shows once the thread is back in its loop.
    ASSERT_TRUE(WaitUntil([&] { return window.GetWidget()->isVisible(); }));
    // The QWindow behind a widget exists only once the native window has been made, so it is
    // fetched after the wait.
    const QWindow* shown = window.GetWidget()->windowHandle();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->type(), c.type);
    // The transient parent is what X11 window managers go by to keep a window above its owner.
    // Without an owner it has to stay null.
    EXPECT_EQ(shown->transientParent(), c.owned ? owner.GetWidget()->windowHandle() : nullptr);
  }
}

TEST(WindowMessages, SystemCloseAndCloseButtonEndInWmClose) {
  SkinWindow window(
      QStringLiteral("<Window size=\"200,100\"><VerticalLayout><Button name=\"closebtn\"/></VerticalLayout></Window>"));
  int closes = 0;
  window.onMessage = [&](UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
    // Counts only WM_CLOSE. The first request is handled, which keeps the window open, and the
    // second is left to the default, which destroys it.
    handled = msg == WM_CLOSE && ++closes == 1;
    return 0;
  };
  ASSERT_TRUE(window.Open());
  window.GetWidget()->close();  // the desktop's close request: handled (kept open) the first time
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(IsWindow(window.GetHWND()));
  // The test attaches nothing to this button: its name alone makes the window class close the
  // window.
  Click(window, window.Find(QStringLiteral("closebtn")));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(window.GetHWND()); }));
  EXPECT_EQ(closes, 2);
}

class PaintCounter : public CControlUI {
 public:
  // Counts instead of drawing, so the number rises by one each time this paint step is reached.
  void PaintStatusImage(QPainter&) override { ++paints; }
  int paints = 0;
};

TEST(WindowMessages, ASentPaintRepaintsAtOnce) {
  SkinWindow window(QStringLiteral("<Window size=\"100,100\"><Counter name=\"c\"/></Window>"));
  window.factory = [](const QString& name) -> CControlUI* { return name == u"Counter" ? new PaintCounter : nullptr; };
  ASSERT_TRUE(window.Open());
  auto* counter = static_cast<PaintCounter*>(window.Find(QStringLiteral("c")));
  // Opening may already have painted any number of times, so only the difference counts.
  const int before = counter->paints;
  window.SendMessage(WM_PAINT);
  // Checked without handling events in between, so the repaint must have happened inside the send,
  // and just once.
  EXPECT_EQ(counter->paints, before + 1);
}

TEST(WindowMessages, CaptionAndBordersDragAndSizeTheFramelessWindow) {
  SkinWindow window(QStringLiteral(R"(<Window size="300,200" caption="0,0,0,40" sizebox="4,4,4,4">
      <VerticalLayout><HorizontalLayout height="40"><Label name="title" width="200"/><Button name="closebtn"/></HorizontalLayout>
      <Control/></VerticalLayout></Window>)"));
  ASSERT_TRUE(window.Open());
  QWidget* widget = window.GetWidget();
  // WM_NCHITTEST takes screen coordinates packed into one LPARAM, so the window position is
  // converted first.
  auto hit = [&](int x, int y) {
    const QPoint global = widget->mapToGlobal(QPoint(x, y));
    return window.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(global.x(), global.y()));
  };
  EXPECT_EQ(hit(100, 20), HTCAPTION);  // the title drags the window
  // The title is 200 wide and the button takes the rest of the row, so x = 250 is on the button
  // although y = 20 lies within the caption.
  EXPECT_EQ(hit(250, 20), HTCLIENT);   // its buttons stay buttons
  EXPECT_EQ(hit(100, 100), HTCLIENT);
  EXPECT_EQ(hit(1, 100), HTLEFT);
  // The window is 300 by 200 with borders of 4, so the edges start at 296 and 196. The point
  // 298,198 lies in both, which makes it the corner.
  EXPECT_EQ(hit(298, 198), HTBOTTOMRIGHT);
  // y = 1 is in the caption as well as in the top border, and the border has to win.
  EXPECT_EQ(hit(150, 1), HTTOP);
}

TEST(WindowMessages, AWorkerThreadsOwnWindowRunsOnItsOwnLoop) {
  // With the Qt loop installed for the UI thread, other threads keep the plain loop.
  std::atomic<HWND> workerWindow{nullptr};
  std::atomic<bool> ranOnWorker{false};
  std::thread worker([&] {
    // Remembered so that the message handler can tell whether it runs on the thread that made the
    // window.
    const auto id = std::this_thread::get_id();
    workerWindow = win::create_window([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
      if (msg == kPing) {
        ranOnWorker = std::this_thread::get_id() == id;
        // Ends run_message_loop below, which lets the worker finish. Without it the join would not
        // return.
        win::post_quit_message(0);
      }
      return 0;
    });
    win::run_message_loop();
    // Destroyed by the thread that created it, after its loop has ended.
    win::destroy_window(workerWindow);
  });
  // The handle is set by the worker, so this thread has to wait for it before it can post.
  ASSERT_TRUE(WaitUntil([&] { return workerWindow.load() != nullptr; }));
  EXPECT_TRUE(PostMessage(workerWindow, kPing, 0, 0));
  worker.join();
  EXPECT_TRUE(ranOnWorker.load());
}

TEST(WindowMessages, KeyboardFiltersSeeKeysBeforeTheWindow) {
  SkinWindow window(QString::fromLatin1(kSimple));
  std::vector<WPARAM> windowKeys;
  window.onMessage = [&](UINT msg, WPARAM w, LPARAM, bool& handled) -> LRESULT {
    if (msg == WM_KEYDOWN) windowKeys.push_back(w);
    // Only looks on: false lets the window treat the keys as usual.
    handled = false;
    return 0;
  };
  ASSERT_TRUE(window.Open());
  std::vector<WPARAM> filtered;
  const auto id = win::install_keyboard_filter([&](UINT msg, WPARAM key, LPARAM) {
    if (msg == WM_KEYDOWN) filtered.push_back(key);
    // True keeps the key from the window, so A is seen by the filter alone while B goes on.
    return key == 'A';  // swallowed
  });
  QTest::keyClick(window.GetWidget()->windowHandle(), Qt::Key_A);
  QTest::keyClick(window.GetWidget()->windowHandle(), Qt::Key_B);
  // Removed before the third key, so C reaches the window but not the filter. This also keeps the
  // filter, which refers to a local list, from outliving the test.
  win::remove_keyboard_filter(id);
  QTest::keyClick(window.GetWidget()->windowHandle(), Qt::Key_C);
  EXPECT_EQ(filtered, (std::vector<WPARAM>{'A', 'B'}));
  EXPECT_EQ(windowKeys, (std::vector<WPARAM>{'B', 'C'}));
}

}  // namespace
}  // namespace dui::test
