// One rectangular selection frame that a host control draws, hit-tests and edits with the mouse.
#pragma once

#include <dui/dui.h>

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

class CFrameControl {
 public:
  enum State : int {
    kNoFrame = 0,
    kWaitingToDraw = 1,
    kShown = 2,
    kMoving = 3,
    kCornerResizing = 4,
    kSideResizing = 5,
  };
  // Draw flags: what Paint adds to the border once the frame is shown.
  static constexpr int kDrawCorners = 1;
  static constexpr int kDrawSides = 2;
  static constexpr int kDrawLabel = 4;
  // Hit flags: what the mouse can take hold of.
  static constexpr int kHitInside = 1;
  static constexpr int kHitCorners = 2;
  static constexpr int kHitSides = 4;

  // Hit kinds: 1 inside, 2 corner (index 1-4: top-left, top-right, bottom-left, bottom-right),
  // 3 side (index 1-4: top, right, bottom, left), 4 edge strip (moves the frame).
  struct Hit {
    std::uint8_t kind = 0;
    std::uint8_t index = 0;
    bool operator==(const Hit&) const = default;
  };

  CFrameControl();
  // State 2 for a rectangle that is not empty, else 0.
  explicit CFrameControl(const RECT& rect);

  void Init();
  void SetState(int state) { m_state = state & 0xFF; }
  int GetState() const { return m_state; }
  void SetDrawFlags(int flags) { m_drawFlags = static_cast<std::uint8_t>(flags); }
  void SetHitFlags(int flags) { m_hitFlags = static_cast<std::uint8_t>(flags); }
  void SetLabelCorner(int corner) { m_labelCorner = static_cast<std::uint8_t>(corner); }
  void SetManager(dui::CPaintManagerUI* manager) { m_manager = manager; }
  void SetDC(QPainter* painter) { m_painter = painter; }
  void SetText(const QString& text) { m_text = text; }
  QString GetText() const { return m_text; }
  void SetLimitRect(int left, int top, int right, int bottom) { m_limit = RECT{left, top, right, bottom}; }
  RECT GetLimitRect() const { return m_limit; }
  RECT GetRect() const { return m_rect; }
  // Empty rectangle, state 1: the next press inside the limit rectangle draws a new frame.
  void Reset();

  // Paints with the painter last set; refreshes the handle rectangles the hit test uses.
  void Paint();
  Hit HitTest(int x, int y) const;
  // Non-zero when the press was taken.
  int OnLButtonDown(int x, int y, int keyState);
  void OnMouseMove(int x, int y, int keyState);
  void OnLButtonUp(int x, int y, int keyState);

  // Paints every frame with painter (host controls keep their frames in a list).
  static void PaintAll(std::vector<CFrameControl>& frames, QPainter& painter);

  // Handle lengths for a frame of this size (what Paint draws).
  static int CornerLength(const RECT& rect);
  static int SideLength(const RECT& rect);

 private:
  void UpdateHitCursor(int x, int y);
  void Drag(int x, int y);
  void DragCorner(int x, int y);
  void DragSide(int x, int y);
  void PaintCorners(const RECT& rect);
  void PaintSides(const RECT& rect);
  void PaintLabel();

  RECT m_rect{};
  int m_state = kNoFrame;
  POINT m_anchor{};
  std::uint8_t m_drawFlags;
  RECT m_limit{};
  QPainter* m_painter = nullptr;
  std::vector<std::pair<RECT, RECT>> m_cornerRects;
  std::vector<RECT> m_sideRects;
  // Look and hit settings: Init gives their defaults.
  int m_minCornerLength;
  std::uint8_t m_hitFlags;
  int m_borderWidth;
  DWORD m_borderColor;
  int m_cornerLineWidth;
  DWORD m_cornerColor;
  int m_sideLineWidth;
  DWORD m_sideColor;
  DWORD m_labelTextColor;
  DWORD m_labelBoxColor;
  SIZE m_labelSize;
  std::uint8_t m_labelCorner;
  dui::CPaintManagerUI* m_manager = nullptr;
  QString m_text;
  Hit m_hit;
  int m_pressed = 0;
};
