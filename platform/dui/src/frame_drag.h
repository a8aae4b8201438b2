// A left press on a frameless window's caption or border: the window manager moves or sizes the
// window only once the pointer has been dragged from it. A move started on the press itself waits
// for a button release, and after a quick click, released before the manager took the pointer, it
// swallowed the user's next click to end.
#pragma once

#include <dui/messages.h>

#include <QPoint>

namespace dui {

class FrameDrag {
 public:
  // A left press at point (global) where the window's hit test gave hit; true when the press is
  // the frame's: the window gets no button messages for it.
  bool Press(LRESULT hit, QPoint point);
  // The pointer at point with the left button held or not: the hit to move or size the window
  // for, once, when the drag has gone far enough from the press; HTNOWHERE otherwise.
  LRESULT Move(QPoint point, bool leftHeld);
  // The left button released: true when it ends a press of the frame's, dragged or not.
  bool Release();

 private:
  LRESULT m_hit = HTNOWHERE;  // of a press not yet dragged
  bool m_frames = false;      // the press was the frame's
  QPoint m_pressed;
};

// Whether a hit test result belongs to the frame: the caption or a sizing border.
bool IsFrameHit(LRESULT hit);

}  // namespace dui
