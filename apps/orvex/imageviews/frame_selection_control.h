// FrameSelectionControl: one selection frame drawn, moved, resized and deleted with the mouse
// over a control, with the frame's rectangle also kept relative to an owner control.
#pragma once

#include <dui/dui.h>

#include <vector>

#include "imageviews/frame_control.h"

// The selection frames of the program, in the order they were added.
extern std::vector<CFrameControl> g_vecSelectFrames;

class FrameSelectionControl : public dui::CControlUI {
 public:
  // owner (not owned) must outlive the control. Empties the program's frames.
  explicit FrameSelectionControl(dui::CControlUI* owner);
  ~FrameSelectionControl() override;

  UINT GetControlFlags() const override;
  void DoInit() override;
  void DoEvent(dui::TEventUI& event) override;
  void PaintBkImage(QPainter& painter) override;

  // The frame's rectangle from the owner's top-left, at least 2 pixels wide and high.
  void GetOwnerRelativeRect(const CFrameControl& frame, RECT& rect) const;
  const std::vector<RECT>& GetOwnerRelativeRects() const { return m_ownerRects; }

 private:
  void OnDoubleClick(POINT point);
  void OnButtonDown(POINT point, UINT keyState);
  void OnButtonUp(POINT point, UINT keyState);
  void OnMouseMove(POINT point, UINT keyState);

  dui::CControlUI* m_pOwner;
  int m_nSelected = -1;
  std::vector<RECT> m_ownerRects;
};
