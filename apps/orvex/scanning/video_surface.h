// VideoSurface: the child window the video grabber draws into, laid over part of a host window.
// The host stays the grabber's window (the frames come to it): while the surface exists the host's
// native-surface entry names this window's render target, and the mouse over the video goes on to
// the host in the host's own coordinates.
#pragma once

#include <dui/window.h>

#include <memory>

class QWidget;

class VideoSurface {
 public:
  explicit VideoSurface(HWND host);
  ~VideoSurface();
  VideoSurface(const VideoSurface&) = delete;
  VideoSurface& operator=(const VideoSurface&) = delete;

  // Lays the surface over rect of the host's client area, making it on first use; false when it
  // cannot be made (an empty rect, a host gone).
  bool Place(const RECT& rect);
  void Show(bool show);
  // Where the grabber draws: the whole surface, in the surface's own coordinates.
  RECT DrawRect() const;
  // Null until placed.
  QWidget* Widget() const;

 private:
  class Window;
  HWND m_host;
  RECT m_rect{};
  std::unique_ptr<Window> m_window;
};
