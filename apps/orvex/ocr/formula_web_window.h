// The web window of the account pages (log-in, registration, personal page): a web view below
// the skin's title bar, the pages' commands reaching the script bridge through a web channel.
#pragma once

#include <QString>

#include <string>

#include "foundation/plain_dialog.h"

class QWebEngineView;
class QWebChannel;

class CFormulaWebWindow : public CPlainDialog {
 public:
  // page: 1 log-in, 2 registration, 3 personal page; sets NetRequestKind to it.
  CFormulaWebWindow(QString skinFile, HWND owner, int page);
  ~CFormulaWebWindow() override;

  // Runs "return ..." in the page while it lies on the web-pages origin; logs the result.
  void NativeToRunJs(const std::string& script);
  void SetWindowTitle(const std::u16string& text);
  void ShowGoBack(bool visible);
  // Steps back while WebHistoryDepth is above 1; at 1 the main window hides the back button.
  void GoBack();
  QWebEngineView* FormulaWebView() const { return m_view; }

 protected:
  void Notify(dui::TNotifyUI& msg) override;
  QString GetWindowClassName() const override;

 private:
  void ShowWebWindow();
  std::string PageUrl() const;

  HWND m_owner;
  int m_page;
  QWebEngineView* m_view = nullptr;
  QWebChannel* m_channel = nullptr;
};
