// Window handles, message numbers and the functions that deliver messages to windows.
// Delivery is platform/win's message layer; the window library runs it on Qt's event loop.
#pragma once
#include <dui/types.h>

#include <win/messages.h>

namespace dui {

using ::HWND;

// Messages win/types.h names, and the further ones windows of the library receive.
using ::WM_CHAR;
using ::WM_CLOSE;
using ::WM_CREATE;
using ::WM_DESTROY;
using ::WM_KEYDOWN;
using ::WM_KEYUP;
using ::WM_KILLFOCUS;
using ::WM_LBUTTONDBLCLK;
using ::WM_LBUTTONDOWN;
using ::WM_LBUTTONUP;
using ::WM_MOUSEMOVE;
using ::WM_MOUSEWHEEL;
using ::WM_MOVE;
using ::WM_NCHITTEST;
using ::WM_NULL;
using ::WM_PAINT;
using ::WM_QUIT;
using ::WM_RBUTTONDOWN;
using ::WM_RBUTTONUP;
using ::WM_SETFOCUS;
using ::WM_SIZE;
using ::WM_SYSCOMMAND;
using ::WM_SYSKEYDOWN;
using ::WM_TIMER;
using ::WM_USER;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
inline constexpr UINT WM_MOUSEHOVER = 0x02A1;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;

// What WM_GETMINMAXINFO carries (lParam points to it): the maximised place, relative to the
// monitor's top left, and size, and the limits of resizing.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

inline constexpr WPARAM SC_SIZE = 0xF000;
inline constexpr WPARAM SC_MOVE = 0xF010;
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_RESTORE = 0xF120;
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;
inline constexpr LRESULT HTLEFT = 10;
inline constexpr LRESULT HTRIGHT = 11;
inline constexpr LRESULT HTTOP = 12;
inline constexpr LRESULT HTTOPLEFT = 13;
inline constexpr LRESULT HTTOPRIGHT = 14;
inline constexpr LRESULT HTBOTTOM = 15;
inline constexpr LRESULT HTBOTTOMLEFT = 16;
inline constexpr LRESULT HTBOTTOMRIGHT = 17;
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;
inline constexpr UINT IDOK = 1;
inline constexpr UINT IDCANCEL = 2;

// Virtual-key codes carried by key messages and key events (and the mouse buttons for IsKeyDown).
inline constexpr WPARAM VK_LBUTTON = 0x01;
inline constexpr WPARAM VK_RBUTTON = 0x02;
using ::VK_BACK;
using ::VK_CONTROL;
using ::VK_DELETE;
using ::VK_DOWN;
using ::VK_END;
using ::VK_ESCAPE;
using ::VK_HOME;
using ::VK_LEFT;
using ::VK_MENU;
using ::VK_NEXT;
using ::VK_PRIOR;
using ::VK_RETURN;
using ::VK_RIGHT;
using ::VK_SHIFT;
using ::VK_SPACE;
using ::VK_TAB;
using ::VK_UP;
inline constexpr WPARAM VK_INSERT = 0x2D;
inline constexpr WPARAM VK_F1 = 0x70;
inline constexpr WPARAM VK_F12 = 0x7B;

using ::GET_WHEEL_DELTA_WPARAM;
using ::GET_X_LPARAM;
using ::GET_Y_LPARAM;
inline LPARAM MAKELPARAM(int low, int high) {
  return static_cast<LPARAM>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(low)) |
                             (static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16));
}

// The Windows names for the message layer's delivery, as the windows' code calls them.
inline bool PostMessage(HWND hWnd, UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return win::post_message(hWnd, uMsg, wParam, lParam);
}
inline LRESULT SendMessage(HWND hWnd, UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return win::send_message(hWnd, uMsg, wParam, lParam);
}
inline bool IsWindow(HWND hWnd) { return win::is_window(hWnd); }
inline bool SetTimer(HWND hWnd, UINT id, UINT elapseMs) { return win::set_timer(hWnd, id, elapseMs) != 0; }
inline bool KillTimer(HWND hWnd, UINT id) { return win::kill_timer(hWnd, id); }
inline void PostQuitMessage(int exitCode) { win::post_quit_message(exitCode); }

}  // namespace dui
