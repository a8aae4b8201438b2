// The scan window's strip control seen through what the result handling asks of it.
#pragma once

#include "scanning/scan_strip_view.h"

class CMyDuiPreviewListUI;

class PreviewStripView : public ScanStripView {
 public:
  // strip is borrowed from the window's control tree; null until the skin is built.
  void Attach(CMyDuiPreviewListUI* strip) { strip_ = strip; }

  int ItemCount() const override;
  void AddItem(const std::u16string& fallback, const std::u16string& picture) override;
  void UpdateItem(int index, const std::u16string& picture, bool set_title, bool set_user_data) override;
  void SetItemTitle(int index, const std::u16string& title) override;
  void SetItemUserData(int index, const std::u16string& path) override;
  void RemoveItem(int index) override;
  void ShowItemLoading(int index, bool show) override;
  void ScrollToEnd() override;
  void Relayout() override;

 private:
  CMyDuiPreviewListUI* strip_ = nullptr;
};
