// The start-mode chooser: start with scanning or with live video.
#pragma once

#include <dui/window.h>

#include <string>

// 1 once the chooser's video choice was made; the main window reads it.
extern int g_nVideoStartMode;

class SetupWindow : public dui::WindowImplBase {
 public:
  explicit SetupWindow(std::u16string languageCode);
  void Notify(dui::TNotifyUI& msg) override;

 protected:
  QString GetWindowClassName() const override;
  QString GetSkinFolder() override;
  QString GetSkinFile() override;

 private:
  void FitCheckBox();
  void OnClick(const QString& name);

  std::u16string m_languageCode;
};
