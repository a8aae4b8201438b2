// The skin-built window base: building from the skin, the caption buttons, frame messages and default keys.
#include <dui/window.h>

#include <QDebug>
#include <QDir>
#include <QWidget>

namespace dui {

// Routes window messages to the behaviour of a window built from a skin. HandleMessage offers keys
// to the paint manager's filters first, then sends known messages to their handler, then tries
// HandleCustomMessage, the paint manager and finally CWindowWnd, stopping at the first stage that
// takes the message. OnCreate connects m_pm to the window and builds the controls, and
// OnFinalMessage takes the registrations back. Clicks return from the controls through Notify to
// OnClick, which closes the window directly or sends itself a system command.
void WindowImplBase::InitWindow() {}

// Takes back what OnCreate registered, so that the paint manager keeps no pointer to this object.
// After a failed skin build only the filter had been added, so RemoveNotifier must accept a
// listener it does not hold.
void WindowImplBase::OnFinalMessage(HWND) {
  m_pm.RemovePreMessageFilter(this);
  m_pm.RemoveNotifier(this);
}

void WindowImplBase::Notify(TNotifyUI& msg) {
  if (msg.sType == QLatin1String(DUI_MSGTYPE_CLICK)) OnClick(msg);
}

void WindowImplBase::OnClick(TNotifyUI& msg) {
  // A notification without a sender gives an empty name, which matches no button below.
  const QString name = msg.pSender ? msg.pSender->GetName() : QString();
  // These names are the contract with the skin: a button gets its caption action by name alone,
  // and case counts. Any other click is ignored here.
  if (name == u"closebtn")
    Close(IDCANCEL);
  else if (name == u"minbtn")
    SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  else if (name == u"maxbtn")
    SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  else if (name == u"restorebtn")
    SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
}

CControlUI* WindowImplBase::CreateControl(const QString&) { return nullptr; }

LRESULT WindowImplBase::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  // Only a key press of Enter or Escape is decided here, and bHandled is written for no other
  // message.
  if (uMsg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
    const LRESULT result = ResponseDefaultKeyEvent(wParam);
    bHandled = result != 0;
    return result;
  }
  return 0;
}

// A nonzero result swallows the key. Escape closes with the same code as closebtn, while Enter
// gives 0 and travels on to the focused control's normal handling.
LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM wParam) {
  if (wParam == VK_ESCAPE) {
    Close(IDCANCEL);
    return 1;
  }
  return 0;
}

CPaintManagerUI& WindowImplBase::GetPaintManager() { return m_pm; }
QString WindowImplBase::GetSkinError() const { return m_sSkinError; }
UINT WindowImplBase::GetClassStyle() const { return 0; }

LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  LRESULT lRes = 0;
  // Filters come before the switch, so a key one of them takes never reaches OnKeyDown or OnChar.
  if ((uMsg == WM_KEYDOWN || uMsg == WM_KEYUP || uMsg == WM_CHAR) && m_pm.PreMessageHandler(uMsg, wParam, lParam, lRes))
    return lRes;
  // Starts as true, so a handler that leaves the flag alone consumes the message; one that wants
  // it passed on must clear it.
  bool bHandled = true;
  switch (uMsg) {
    case WM_CREATE: lRes = OnCreate(uMsg, wParam, lParam, bHandled); break;
    case WM_CLOSE: lRes = OnClose(uMsg, wParam, lParam, bHandled); break;
    case WM_DESTROY: lRes = OnDestroy(uMsg, wParam, lParam, bHandled); break;
    case WM_NCACTIVATE: lRes = OnNcActivate(uMsg, wParam, lParam, bHandled); break;
    case WM_NCCALCSIZE: lRes = OnNcCalcSize(uMsg, wParam, lParam, bHandled); break;
    case WM_NCPAINT: lRes = OnNcPaint(uMsg, wParam, lParam, bHandled); break;
    case WM_NCHITTEST: lRes = OnNcHitTest(uMsg, wParam, lParam, bHandled); break;
    case WM_GETMINMAXINFO: lRes = OnGetMinMaxInfo(uMsg, wParam, lParam, bHandled); break;
    case WM_MOUSEWHEEL: lRes = OnMouseWheel(uMsg, wParam, lParam, bHandled); break;
    case WM_MOUSEHOVER: lRes = OnMouseHover(uMsg, wParam, lParam, bHandled); break;
    case WM_SIZE: lRes = OnSize(uMsg, wParam, lParam, bHandled); break;
    case WM_CHAR: lRes = OnChar(uMsg, wParam, lParam, bHandled); break;
    case WM_SYSCOMMAND: lRes = OnSysCommand(uMsg, wParam, lParam, bHandled); break;
    case WM_KEYDOWN: lRes = OnKeyDown(uMsg, wParam, lParam, bHandled); break;
    case WM_KILLFOCUS: lRes = OnKillFocus(uMsg, wParam, lParam, bHandled); break;
    case WM_SETFOCUS: lRes = OnSetFocus(uMsg, wParam, lParam, bHandled); break;
    case WM_LBUTTONUP: lRes = OnLButtonUp(uMsg, wParam, lParam, bHandled); break;
    case WM_LBUTTONDOWN: lRes = OnLButtonDown(uMsg, wParam, lParam, bHandled); break;
    case WM_MOUSEMOVE: lRes = OnMouseMove(uMsg, wParam, lParam, bHandled); break;
    default: bHandled = false; break;
  }
  if (bHandled) return lRes;
  // Also sees messages a handler above passed on, not just those without a case. The earlier lRes
  // is dropped.
  lRes = HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  if (bHandled) return lRes;
  if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, bool&) {
  m_pm.Init(GetHWND());
  m_pm.AddPreMessageFilter(this);
  // Slashes are unified before the path test, because a backslash is no separator on Unix.
  // "skin\main" becomes "skin/main" and is appended to the instance path, which must therefore end
  // in a separator; an absolute folder is used as it is.
  const QString folder = QString(GetSkinFolder()).replace(u'\\', u'/');
  m_pm.SetResourcePath(QDir::isAbsolutePath(folder) ? folder : CPaintManagerUI::GetInstancePath() + folder);
  CDialogBuilder builder;
  CControlUI* root = builder.Create(GetSkinFile(), this, &m_pm);
  if (!root) {
    // The builder is local, so its message is kept in the window for GetSkinError to give out
    // later.
    m_sSkinError = builder.GetLastErrorMessage();
    qWarning().noquote() << "dui: window" << GetWindowClassName() << "not created:" << m_sSkinError;
    // By the rule for WM_CREATE, -1 makes the creation of the window fail.
    return -1;
  }
  m_pm.AttachDialog(root);
  m_pm.AddNotifier(this);
  const SIZE size = m_pm.GetInitSize();
  // Both sides must be positive; otherwise the window keeps the size it was created with.
  if (size.cx > 0 && size.cy > 0) ResizeClient(size.cx, size.cy);
  // Comes last, so that derived code finds the controls attached and the initial size applied.
  InitWindow();
  return 0;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

// On deactivation 1 lets the change go ahead without the default frame being redrawn; on
// activation the result is ignored. A maximized window passes the message on, and the value
// returned here is dropped.
LRESULT WindowImplBase::OnNcActivate(UINT, WPARAM wParam, LPARAM, bool& bHandled) {
  if (IsMaximized()) bHandled = false;
  return wParam == 0 ? 1 : 0;
}

// Answering 0 as handled leaves the whole window as client area, so the skin draws the frame too.
LRESULT WindowImplBase::OnNcCalcSize(UINT, WPARAM, LPARAM, bool&) { return 0; }
LRESULT WindowImplBase::OnNcPaint(UINT, WPARAM, LPARAM, bool&) { return 0; }

LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, bool&) {
  QWidget* widget = GetWidget();
  if (!widget) return HTCLIENT;
  // The message carries screen coordinates, which are negative on a monitor left of or above the
  // primary one; these macros keep the sign.
  const QPoint local = widget->mapFromGlobal(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
  const POINT pt{local.x(), local.y()};
  const RECT client = m_pm.GetClientRect();
  if (!IsMaximized()) {
    const RECT box = m_pm.GetSizeBox();
    // With a client width of 300 and a box of 4 on each side, x from 0 to 3 is the left border and
    // 296 to 299 the right.
    const bool left = pt.x < client.left + box.left, right = pt.x >= client.right - box.right;
    const bool top = pt.y < client.top + box.top, bottom = pt.y >= client.bottom - box.bottom;
    // Corners are tested before edges, since a corner point satisfies both edge tests.
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
  }
  const RECT caption = m_pm.GetCaptionRect();
  // The caption's left and right are insets from the client's sides, but its top and bottom are
  // plain y values. For {0, 0, 100, 32} in a client 300 wide, the caption covers x 0 to 199 and y
  // 0 to 31.
  if (pt.x >= client.left + caption.left && pt.x < client.right - caption.right && pt.y >= caption.top &&
      pt.y < caption.bottom) {
    CControlUI* control = m_pm.FindControl(pt);
    // Dragging works from the caption's background and texts, not from its interactive controls.
    static const char* const kInteractive[] = {"Button", "Edit", "Combo", "Slider", "List", "ScrollBar"};
    bool interactive = false;
    for (const char* name : kInteractive)
      if (control && control->GetInterface(QString::fromLatin1(name))) interactive = true;
    if (!interactive) return HTCAPTION;
  }
  return HTCLIENT;
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::OnMouseWheel(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::OnMouseHover(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM wParam, LPARAM, bool& bHandled) {
  const SIZE round = m_pm.GetRoundCorner();
  // One positive radius is enough to shape the window. A minimized window is skipped, having no
  // useful size. The message then goes on, so later stages learn the size too.
  if (wParam != SIZE_MINIMIZED && (round.cx > 0 || round.cy > 0)) SetWindowRegion(round);
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::OnChar(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT, WPARAM wParam, LPARAM, bool& bHandled) {
  // The system uses the low four bits of wParam itself, so they are masked off before comparing.
  // Sending WM_CLOSE makes this way of closing pass through OnClose as well.
  if ((wParam & 0xFFF0) == SC_CLOSE) {
    SendMessage(WM_CLOSE, 0, 0);
    return 0;
  }
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::OnKeyDown(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::OnKillFocus(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::OnSetFocus(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::OnLButtonDown(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::OnLButtonUp(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::OnMouseMove(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

}  // namespace dui
