// A short text on a picture that plays its entrance effect and closes itself after a few
// seconds (the "copied" tip, for example).
#pragma once

#include <dui/animation.h>
#include <dui/window.h>

class CFlashPopup : public dui::WindowImplBase {
 public:
  static constexpr UINT kCloseTimer = 1;

  // Before the window is created: seconds until it closes, the effect, the picture and the text.
  void SetContent(int delaySeconds, int animationKind, const QString& image, const QString& text);
  void Notify(dui::TNotifyUI& msg) override;
  dui::CControlUI* CreateControl(const QString& className) override;

 protected:
  QString GetWindowClassName() const override;
  QString GetSkinFolder() override;
  QString GetSkinFile() override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  void OnWindowInit();

  QString m_image;
  QString m_text;
  int m_delaySeconds = 4;
  int m_animationKind = 23;
  dui::CAnimLayoutUI* m_pBackground = nullptr;
  dui::CControlUI* m_pText = nullptr;
};
