// Windows: a plain window with its own message handler, and the skin-built window base.
#pragma once
#include <dui/dialog_builder.h>
#include <dui/messages.h>
#include <dui/paint_manager.h>

#include <QRect>

#include <optional>

class QWidget;

namespace dui {

class WindowHost;

// Window styles understood by Create; every window draws its own frame from its skin.
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD UI_WNDSTYLE_FRAME =
    WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD UI_WNDSTYLE_DIALOG = WS_POPUP | WS_CAPTION | WS_SYSMENU;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;
inline constexpr DWORD UI_WNDSTYLE_EX_FRAME = 0x00000100;
inline constexpr DWORD UI_WNDSTYLE_EX_DIALOG = WS_EX_TOOLWINDOW;
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// Place, size and visibility of any window of the calling thread by its handle, for code that
// holds a handle rather than the window object; an unknown handle gives an empty rectangle
// and false.
RECT GetWindowRect(HWND hWnd);
bool SetWindowPos(HWND hWnd, int x, int y, int cx, int cy);
bool ShowWindow(HWND hWnd, bool show);

class CWindowWnd;
// The shown top-level window of the library with this class name (GetWindowClassName), as
// Windows' FindWindow finds one by class; null when none is shown.
CWindowWnd* FindShownWindow(const QString& className);

class CWindowWnd {
 public:
  CWindowWnd();
  virtual ~CWindowWnd();
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;

  HWND GetHWND() const;
  operator HWND() const;
  QWidget* GetWidget() const;

  // Creates the window and runs WM_CREATE; null when the window refused to be created.
  HWND Create(HWND parent, const QString& name, DWORD style, DWORD exStyle, int x = CW_USEDEFAULT,
              int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT);
  HWND Create(HWND parent, const QString& name, DWORD style, DWORD exStyle, const RECT& rc);
  void ShowWindow(bool show = true, bool takeFocus = true);
  // Runs a nested loop until the window is destroyed; returns the code given to Close
  // (UINT(-1) when the loop ended otherwise, by a quit).
  UINT ShowModal();
  // Asks the window to close (posts WM_CLOSE with the code in wParam).
  void Close(UINT ret = IDOK);
  void CenterWindow();
  void ResizeClient(int cx = -1, int cy = -1);
  void FullScreen(bool full = true);
  void Minimize();
  // Asks the window for its maximised place and size (WM_GETMINMAXINFO) and takes them; the work area
  // is asked of the window manager, as its maximised state.
  void Maximize();
  void Restore();
  bool IsMaximized() const;
  RECT GetWindowRect() const;
  void SetWindowPos(int x, int y, int cx, int cy);
  void SetWindowRegion(SIZE roundCorner);
  void SetWindowText(const QString& text);
  // Makes a popup what every child window is: a surface a renderer draws into, which Qt no
  // longer paints, registered with its native window as the render target.
  void BecomeRenderSurface();
  LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
  bool PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);

  // The window procedure: every message reaches the window through here.
  LRESULT Dispatch(UINT uMsg, WPARAM wParam, LPARAM lParam);

 protected:
  virtual QString GetWindowClassName() const = 0;
  virtual UINT GetClassStyle() const;
  virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
  // The default processing of a message nobody handled.
  LRESULT DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam);
  virtual void OnFinalMessage(HWND hWnd);

 private:
  friend class WindowHost;
  void DestroyWindow(UINT closeCode);
  void ReleaseWidget();
  // The widget went away with the window that owns it: this window is destroyed as well.
  void HostDeleted();
  HWND m_hWnd = nullptr;
  QWidget* m_widget = nullptr;
  // The place to go back to while the window is maximised; empty otherwise.
  std::optional<QRect> m_restoreGeometry;
  // What the message layer calls; cleared when this object goes away before its window.
  std::shared_ptr<CWindowWnd*> m_procedureTarget;
};

class WindowImplBase : public CWindowWnd, public INotifyUI, public IMessageFilterUI, public IDialogBuilderCallback {
 public:
  virtual void InitWindow();
  void OnFinalMessage(HWND hWnd) override;
  void Notify(TNotifyUI& msg) override;
  CControlUI* CreateControl(const QString& className) override;
  LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  CPaintManagerUI& GetPaintManager();
  // Why the skin could not be built, when Create returned null.
  QString GetSkinError() const;

 protected:
  virtual QString GetSkinFolder() = 0;
  virtual QString GetSkinFile() = 0;
  UINT GetClassStyle() const override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT ResponseDefaultKeyEvent(WPARAM wParam);
  virtual void OnClick(TNotifyUI& msg);

  virtual LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnNcActivate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnNcCalcSize(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnNcPaint(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnMouseHover(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnChar(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnKeyDown(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnKillFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnSetFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnLButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnLButtonUp(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnMouseMove(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);

  CPaintManagerUI m_pm;

 private:
  QString m_sSkinError;
};

}  // namespace dui
