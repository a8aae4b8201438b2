// The video grabber's drawing surface over a host window.
#include "scanning/video_surface.h"

#include <win/native_surface.h>

// Puts a child window over part of the host for video drawing, while mouse input still ends up at
// the host. The first successful Place creates the child and registers its render target, size and
// mouse functions under the host's handle; later calls just move it. Mouse messages go from the
// child to the host, shifted by the offset Place last set.
class VideoSurface::Window : public dui::CWindowWnd {
 public:
  explicit Window(HWND host) : m_host(host) {}
  void SetOffset(POINT offset) { m_offset = offset; }

 protected:
  QString GetWindowClassName() const override { return QStringLiteral("VideoSurface"); }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    switch (uMsg) {
      case dui::WM_LBUTTONDOWN:
      case dui::WM_LBUTTONUP:
      case dui::WM_LBUTTONDBLCLK:
      case dui::WM_RBUTTONDOWN:
      case dui::WM_MOUSEMOVE:
        // With the surface at (100, 50), a click at (10, 20) in the child reaches the host as
        // (110, 70).
        return dui::SendMessage(
            m_host, uMsg, wParam,
            dui::MAKELPARAM(dui::GET_X_LPARAM(lParam) + m_offset.x, dui::GET_Y_LPARAM(lParam) + m_offset.y));
      // Wheel messages carry screen coordinates, so no offset is added.
      case dui::WM_MOUSEWHEEL: return dui::SendMessage(m_host, uMsg, wParam, lParam);
      default: return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
  }

 private:
  HWND m_host;
  POINT m_offset{};
};

VideoSurface::VideoSurface(HWND host) : m_host(host) {}

VideoSurface::~VideoSurface() {
  // The entry's functions hold the child's handle, so the entry is cleared before the members, and
  // the child with them, are destroyed.
  if (m_window) win::clear_native_surface(m_host);
}

bool VideoSurface::Place(const RECT& rect) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0 || !dui::IsWindow(m_host)) return false;
  if (!m_window) {
    // Kept local until Create succeeds: after a failure m_window stays null and the next Place
    // tries again.
    auto window = std::make_unique<Window>(m_host);
    if (!window->Create(m_host, QString(), dui::WS_CHILD | dui::WS_VISIBLE, 0, rect.left, rect.top, width, height))
      return false;
    m_window = std::move(window);
    const HWND child = m_window->GetHWND();
    win::NativeSurface entry;
    entry.render_target = win::render_target_of(child);
    entry.client_size = [child] {
      SIZE size{};
      win::get_client_size(child, size);
      return size;
    };
    entry.capture_mouse = [child] { win::capture_mouse(child); };
    entry.release_mouse = [child] { win::release_mouse(child); };
    entry.set_cursor_position = [child](POINT point) { win::set_cursor_position(child, point); };
    win::set_native_surface(m_host, std::move(entry));
  }
  m_rect = rect;
  m_window->SetWindowPos(rect.left, rect.top, width, height);
  m_window->SetOffset(POINT{rect.left, rect.top});
  return true;
}

void VideoSurface::Show(bool show) {
  if (m_window) m_window->ShowWindow(show, false);
}

RECT VideoSurface::DrawRect() const { return RECT{0, 0, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top}; }

QWidget* VideoSurface::Widget() const { return m_window ? m_window->GetWidget() : nullptr; }
