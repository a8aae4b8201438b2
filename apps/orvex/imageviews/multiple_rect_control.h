// Several numbered selection frames over the page in the main view, drawn, moved, resized and
// deleted with the mouse and read back in image pixels.
#pragma once

#include <dui/dui.h>

#include <vector>

#include "imageviews/frame_control.h"

class CMultipleRectControl : public dui::CControlUI {
 public:
  CMultipleRectControl();

  QString GetClass() const override;
  void* GetInterface(const QString& name) override;

  void SetMaxRectCount(int count) { m_maxCount = count; }
  // Inactive: the frames stay visible but the mouse does not change them.
  void SetActive(int active) { m_active = active != 0; }
  void ClearRects();
  // The frames in image pixels: moved to the control's top-left, divided by scale (the view's
  // pixels per image pixel). Nothing for a scale of (nearly) zero.
  void GetRects(std::vector<RECT>& rects, float scale) const;
  int GetRectCount() const { return static_cast<int>(m_frames.size()); }
  // The frame's label, for the host and tests.
  QString GetLabel(int index) const;

  void SetPos(RECT rc, bool needInvalidate = true) override;
  void DoEvent(dui::TEventUI& event) override;
  void PaintBkImage(QPainter& painter) override;

 private:
  void OnDoubleClick(POINT point);
  void OnButtonDown(POINT point, UINT keyState);
  void OnButtonUp(POINT point, UINT keyState);
  void OnMouseMove(POINT point, UINT keyState);
  CFrameControl& AddFrame(int drawFlags, int hitFlags, int labelCorner);
  void GiveLimitWhenUnset(CFrameControl& frame);
  void Renumber();

  std::vector<CFrameControl> m_frames;
  int m_maxCount = 1;
  int m_selected = -1;
  int m_hitFlags = 7;
  int m_drawFlags = 7;
  int m_labelCorner = 1;
  bool m_active = true;
};
