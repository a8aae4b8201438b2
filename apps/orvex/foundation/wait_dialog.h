// A small modeless window its owner puts over itself during a long job; it closes when the
// owner destroys it or the user presses its close button (code 2).
#pragma once

#include "plain_dialog.h"

class CWaitDialog : public CPlainDialog {
 public:
  // Takes at least 200 ms, as the owners' timing expects.
  explicit CWaitDialog(const QString& skinFile);

  int GetWindowHeight() const;
  // Replaces the background picture by an ARGB colour, for "background" and "TopVerLayout".
  void SetBackgroundColor(DWORD color);
  void Notify(dui::TNotifyUI& msg) override;

 protected:
  QString GetWindowClassName() const override;
  UINT GetClassStyle() const override;
  // The owner deletes the object.
  void OnFinalMessage(HWND hWnd) override;
};
