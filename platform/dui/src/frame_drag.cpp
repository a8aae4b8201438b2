// Caption and border presses that turn into window moves and resizes once dragged.
#include "frame_drag.h"

#include <utility>

#include <QApplication>

namespace dui {

bool IsFrameHit(LRESULT hit) {
  switch (hit) {
    case HTCAPTION:
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTBOTTOM:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT: return true;
    default: return false;
  }
}

bool FrameDrag::Press(LRESULT hit, QPoint point) {
  m_frames = IsFrameHit(hit);
  m_hit = m_frames ? hit : HTNOWHERE;
  m_pressed = point;
  return m_frames;
}

LRESULT FrameDrag::Move(QPoint point, bool leftHeld) {
  if (!leftHeld) m_hit = HTNOWHERE;  // released where the window did not see it
  if (m_hit == HTNOWHERE || (point - m_pressed).manhattanLength() < QApplication::startDragDistance()) return HTNOWHERE;
  // The window manager has the pointer from here on, the release included.
  return std::exchange(m_hit, HTNOWHERE);
}

bool FrameDrag::Release() {
  m_hit = HTNOWHERE;
  return std::exchange(m_frames, false);
}

}  // namespace dui
