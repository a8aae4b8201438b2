// The short notice over the live-video window after a snapshot; it closes itself half a second after it
// is shown.
#pragma once

#include "foundation/plain_dialog.h"

class CTipWindow : public CPlainDialog {
 public:
  static constexpr UINT kCloseTimer = 911;
  static constexpr UINT kCloseDelayMs = 500;

  explicit CTipWindow(const QString& skinFile);
  ~CTipWindow() override;

  void Notify(dui::TNotifyUI& msg) override;

 protected:
  QString GetWindowClassName() const override;
  UINT GetClassStyle() const override;
  LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
};
