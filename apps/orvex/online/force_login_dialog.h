// The log-in prompt: the user logs in or registers, or the program closes.
#pragma once

#include "foundation/plain_dialog.h"

class CMsgDialogForceLogin : public CPlainDialog {
 public:
  // skinFile: "MessageDialogForceLogin.xml"; mainWindow gets the log-in request or the close.
  CMsgDialogForceLogin(const QString& skinFile, HWND mainWindow);

  void Notify(dui::TNotifyUI& msg) override;

 protected:
  QString GetWindowClassName() const override;

 private:
  void FitMessageWidth();

  const HWND m_mainWindow;
};
