// CBarcodeWnd: the small window that lists the newest barcodes read from a page or the camera, one
// row per code with a check box and a copy button; copies one code or the checked ones.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "plain_dialog.h"

class CFlashPopup;

class CBarcodeWnd : public CPlainDialog {
 public:
  static constexpr int kRowHeight = 30;
  static constexpr int kRowGap = 5;
  static constexpr std::size_t kMaxCodes = 4;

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

  // Appends the codes the list does not hold yet, keeps the newest kMaxCodes and, when the list
  // changed, rebuilds the rows of an open window.
  void AddBarcodes(std::vector<std::u16string> codes);
  // Adds one row for code at the end of verBarcodeList; nothing when the skin has no list.
  void AddBarcodeRow(const char16_t* code);
  void Notify(dui::TNotifyUI& msg) override;

 protected:
  QString GetWindowClassName() const override;
  UINT GetClassStyle() const override;
  LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  // WM_CLOSE tells the notify window (1412) before the window goes.
  LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  // The owner deletes the object.
  void OnFinalMessage(HWND hWnd) override;

 private:
  void RebuildRows();
  // The checked rows' codes, each followed by "\r\n", in list order.
  QString CheckedCodes() const;
  void EnableOkButton();
  void CopyToClipboard(const QString& text);
  void ShowCopiedTip();

  std::unique_ptr<CFlashPopup> m_copiedTip;
  HWND m_hNotifyWnd = nullptr;
  std::deque<std::u16string> m_codes;
  int m_nTranslucent = 1;
};
