#pragma once
// CBarcodeWnd: the small window that lists the barcodes read from a page, one row per code with a
// check box and a copy button. Its code list and events belong to the scanning windows.

#include <deque>
#include <string>

#include "plain_dialog.h"

class CBarcodeWnd : public CPlainDialog {
 public:
  static constexpr int kRowHeight = 30;
  static constexpr int kRowGap = 5;

  CBarcodeWnd();
  ~CBarcodeWnd() override;

  // Before the window is created: the window told (1412) when this one closes, which also owns
  // the clipboard while codes are copied.
  void SetNotifyWindow(HWND window) { m_hNotifyWnd = window; }
  HWND GetNotifyWindow() const { return m_hNotifyWnd; }
  // 1 keeps the skin's transparency; 0 makes the window opaque when it is created.
  void SetTranslucent(int translucent) { m_nTranslucent = translucent; }
  int GetTranslucent() const { return m_nTranslucent; }
  // The codes shown, oldest first.
  std::deque<std::u16string>& Codes() { return m_codes; }

  // Adds one row for code at the end of verBarcodeList; nothing when the skin has no list.
  void AddBarcodeRow(const char16_t* code);
  void Notify(dui::TNotifyUI& msg) override;

 protected:
  QString GetWindowClassName() const override;
  UINT GetClassStyle() const override;
  LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  // The owner deletes the object.
  void OnFinalMessage(HWND hWnd) override;

 private:
  HWND m_hNotifyWnd = nullptr;
  std::deque<std::u16string> m_codes;
  int m_nTranslucent = 1;
};
