// The account subject of the program's main window: the OCR area's account service and the web
// window of the account pages, when the program has one.
#pragma once

#include "main_window_subjects.h"

class IFormulaWebWindows;

class ProgramAccount : public IAccountSubject {
 public:
  // web: null when the program has no web engine; the pages then do not open.
  explicit ProgramAccount(IFormulaWebWindows* web) : m_web(web) {}
  bool IsLoggedIn() const override;
  bool IsNetworkAvailable() override;
  void RequestUserInfo() override;
  UserInfo FetchUserInfo() override;
  bool IsWebWindowOpen() const override;
  void CloseWebWindow() override;
  void RunWebWindow(HWND owner, int page) override;
  void RunPendingScript() override;
  void ShowWebBack(bool show) override;
  void WebGoBack() override;
  void SetWebTitleFromPending() override;

 private:
  IFormulaWebWindows* m_web;
};
