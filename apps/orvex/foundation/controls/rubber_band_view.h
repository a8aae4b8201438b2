// What a view that owns a rubber band offers the band and the cut-line layout over it.
#pragma once

#include <dui/control.h>

class RubberBandControl;

// A view returns itself as this interface from GetInterface(kRubberBandViewInterface).
inline constexpr const char* kRubberBandViewInterface = "RubberBandView";

class IRubberBandView {
 public:
  // The view's own control (its rectangle bounds the band's edges).
  virtual dui::CControlUI* GetViewControl() = 0;
  // The band of the view's cut rectangle; null when it has none.
  virtual RubberBandControl* GetRubberBand() = 0;
  // The user changed the band (told when the band has no notify window).
  virtual void MarkSelectionChanged() = 0;

 protected:
  ~IRubberBandView() = default;
};
