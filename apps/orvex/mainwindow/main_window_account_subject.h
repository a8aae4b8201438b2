// The account and formula subjects of the program's main window: the OCR area's account service,
// the web window of the account pages when the program has one, and the formula task window.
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

class ProgramFormula : public IFormulaSubject {
 public:
  bool IsScannerConnected() override;
  std::u16string NextDocumentPath() override;
  void RunTask(HWND owner, const std::u16string& image, const std::u16string& document,
               std::vector<RECT> regions) override;
};
