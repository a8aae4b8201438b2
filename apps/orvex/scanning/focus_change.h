// The small popup over the camera preview while a camera with "YHW" firmware focuses. Its opener
// polls the focus and closes it; the user may close it with its close button.
#pragma once

#include <memory>

#include "foundation/plain_dialog.h"

class CFocusChange : public CPlainDialog {
 public:
  // The popup's own timer; nothing starts it, closing stops it.
  static constexpr UINT kRingTimer = 100;

  // Takes at least 200 ms, as the openers' timing expects.
  explicit CFocusChange(const QString& skinFile);

  void StopRing();
  void Notify(dui::TNotifyUI& msg) override;

 protected:
  QString GetWindowClassName() const override;
  UINT GetClassStyle() const override;
  LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  // The opener deletes the object.
  void OnFinalMessage(HWND hWnd) override;
};

// Opens "FocusChange.xml" centred over the camera's preview window, closing the popup held first,
// so at most one exists.
void OpenFocusChange(std::unique_ptr<CFocusChange>& popup, HWND previewWindow);
// Stops, closes and deletes the popup held; nothing when none is.
void CloseFocusChange(std::unique_ptr<CFocusChange>& popup);
