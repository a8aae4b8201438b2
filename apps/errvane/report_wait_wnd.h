// The small window over the report window while the report is packed and sent.
#pragma once

#include <dui/window.h>

class CReportWaitWnd : public dui::WindowImplBase {
 public:
  void InitWindow() override;

 protected:
  QString GetWindowClassName() const override;
  // One skin for every language: its only text is set here.
  QString GetSkinFolder() override;
  QString GetSkinFile() override;
};
