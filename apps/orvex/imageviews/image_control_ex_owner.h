// What the main image view asks of the window that holds it.
#pragma once

#include <win/types.h>

class IImageControlExOwner {
 public:
  // Fills rect with the area the view is shown in (the main window's "imgpanel") and returns its
  // size; a view smaller than it paints its page inside the shadow frame.
  virtual SIZE GetImagePanelRect(RECT* rect) = 0;

 protected:
  ~IImageControlExOwner() = default;
};
