// What the scan window's result handling asks of the preview strip: one tile per capture.
#pragma once

#include <string>

class ScanStripView {
 public:
  virtual ~ScanStripView() = default;

  virtual int ItemCount() const = 0;
  // Appends a tile showing picture when that file exists, else fallback.
  virtual void AddItem(const std::u16string& fallback, const std::u16string& picture) = 0;
  // Tile index shows picture (appended when index is the count); with the flags its title
  // becomes the file name and its user data the path.
  virtual void UpdateItem(int index, const std::u16string& picture, bool set_title, bool set_user_data) = 0;
  virtual void SetItemTitle(int index, const std::u16string& title) = 0;
  virtual void SetItemUserData(int index, const std::u16string& path) = 0;
  virtual void RemoveItem(int index) = 0;
  // An index that names no tile is ignored.
  virtual void ShowItemLoading(int index, bool show) = 0;
  virtual void ScrollToEnd() = 0;
  virtual void Relayout() = 0;
};
