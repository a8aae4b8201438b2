#pragma once
// The program's one top-level window: page list panel, page view, tool bars; built from skin2.xml.

#include <dui/window.h>

#include <QString>

class MainWindow : public dui::WindowImplBase {
 public:
  // Timer of the deferred layout that follows every size change.
  static constexpr UINT kLayoutTimer = 9526;
  static constexpr UINT kLayoutDelayMs = 50;

  explicit MainWindow(std::u16string languageCode);

  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

 protected:
  QString GetWindowClassName() const override;
  QString GetSkinFolder() override;
  QString GetSkinFile() override;
  LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  std::u16string m_languageCode;
  // 1 while the window is minimised.
  int m_nMinimized = 1;
};
