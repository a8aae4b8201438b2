// An export window that tells the tests when it has initialised and with what code it closed.
#pragma once

#include <dui/types.h>

template <class Window>
class ObservedWindow : public Window {
 public:
  using Window::Window;
  void Notify(dui::TNotifyUI& msg) override {
    Window::Notify(msg);
    if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) initialised = true;
  }
  int closed = -1;
  bool initialised = false;

 protected:
  LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
    if (uMsg == dui::WM_CLOSE) closed = static_cast<int>(wParam);
    return Window::HandleDialogMessage(uMsg, wParam, lParam, bHandled);
  }
};
