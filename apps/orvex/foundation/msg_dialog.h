// The program's message box window: icon, text, OK, optional Cancel and an optional check box
// for not asking again.
#pragma once

#include "plain_dialog.h"

class CMsgDialog : public CPlainDialog {
 public:
  // skinFile: "MessageDialog.xml" or "MessageDialogEx.xml".
  explicit CMsgDialog(const QString& skinFile);

  void SetMessage(const QString& message);
  void SetIconKind(int iconKind);
  void SetShowCancel(int showCancel);
  void SetShowOption(int showOption);
  void SetOkText(const QString& text);
  void SetCancelText(const QString& text);
  void SetOptionText(const QString& text);
  // Whether "PromptCheckBox" was selected when the window closed.
  bool IsOptionChecked() const;

  void Notify(dui::TNotifyUI& msg) override;
  // The background image of "MsgIcon" for an icon kind.
  static QString IconImage(int iconKind);

 protected:
  QString GetWindowClassName() const override;
  LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  void InitControls();
  void FitToMessage();
  void OnClick(const QString& name);
  bool IsCheckBoxSelected() const;
  void RememberNotAskingAgain();

  QString m_message;
  QString m_okText;
  QString m_cancelText;
  QString m_optionText;
  int m_iconKind = 0;
  int m_showCancel = 0;
  int m_showOption = 0;
  bool m_optionChecked = false;
};
