// The aspect popup of the live-video window: "4to3" or "16to9" under the clicked aspect button. It
// closes on a choice or when it loses the activation, and posts 1414 to its parent with 1 (4:3),
// 2 (16:9) or 0 (none).
#pragma once

#include "foundation/plain_dialog.h"

class CVideoAspectPopup : public CPlainDialog {
 public:
  static constexpr UINT kAspectChosen = 1414;

  explicit CVideoAspectPopup(HWND parent);
  // Opens the popup below the button's rectangle (client coordinates of the parent window).
  bool Open(QWidget* parentWidget, RECT button);
  void Notify(dui::TNotifyUI& msg) override;

 protected:
  QString GetWindowClassName() const override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hWnd) override;

 private:
  HWND m_parent;
  WPARAM m_choice = 0;
};
