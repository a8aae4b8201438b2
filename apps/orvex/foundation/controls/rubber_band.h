// RubberBandControl: a floating selection rectangle the user moves and resizes with the mouse.
#pragma once

#include <QImage>

#include <dui/control.h>

// lParam of the band's change message: its rectangle was set, a drag step, the button released.
inline constexpr LPARAM kBandRectSet = 0;
inline constexpr LPARAM kBandDragStep = 9;
inline constexpr LPARAM kBandReleased = 14;

// Hit codes: what the mouse is over.
enum BandHit : int {
  kBandHitNone = 0,
  kBandHitTop = 1,
  kBandHitBottom = 2,
  kBandHitLeft = 3,
  kBandHitRight = 4,
  kBandHitTopLeft = 5,
  kBandHitBottomRight = 6,
  kBandHitBottomLeft = 7,
  kBandHitTopRight = 8,
  kBandHitInside = 9,
};

// Edge mask bits of the edge-only mode.
inline constexpr WORD kBandEdgeTop = 1;
inline constexpr WORD kBandEdgeBottom = 2;
inline constexpr WORD kBandEdgeLeft = 4;
inline constexpr WORD kBandEdgeRight = 8;

class RubberBandControl : public dui::CControlUI {
 public:
  void SetPos(RECT rect, bool needInvalidate = true) override;
  void DoEvent(dui::TEventUI& event) override;
  void PaintBkImage(QPainter& painter) override;

  // Change messages (message, this band, cause) are posted there.
  void SetNotifyWindow(HWND window, UINT message);
  // SetPos, then the change message as after a drag.
  void SetBandRect(int left, int top, int right, int bottom);
  // Keeps drags inside rect (else inside the parent's rectangle).
  void SetLimitRect(int left, int top, int right, int bottom);
  void SetMargin(int pixels) { m_nMargin = pixels; }
  void SetEdgeMask(WORD mask) { m_wEdgeMask = mask; }
  void SetEdgeOnlyMode(bool edgeOnly) { m_bEdgeOnly = edgeOnly; }
  bool GetEdgeOnlyMode() const { return m_bEdgeOnly; }
  void SetBandEnabled(bool enabled) { m_bBandEnabled = enabled; }
  bool IsTracking() const { return m_bTracking; }
  // Collapses the band (left and right 0); no message, no repaint.
  void ClearBand();
  // An image stretched over the band; an empty name removes it.
  void SetBkImageFile(const QString& fileName);

  // The hit code under point (sets the cursor as the band shows it).
  int HitTest(POINT point);
  int GetHitCode() const { return m_nHit; }

 private:
  RECT Bounds() const;
  void PostChange(LPARAM cause) const;
  void MoveBy(POINT point);
  void ResizeTo(POINT point);

  POINT m_ptLast{};
  RECT m_rcDragStart{};
  bool m_bTracking = false;
  QImage m_image;
  RECT m_rcImage{};  // left, top, width, height of the image when it was set
  QString m_sImageFile;
  int m_nHit = kBandHitNone;
  int m_nMargin = 0;
  RECT m_rcLimit{};
  bool m_bLimitOn = false;
  HWND m_hNotifyWnd = nullptr;
  UINT m_uNotifyMsg = 0;
  bool m_bEdgeOnly = false;
  WORD m_wEdgeMask = kBandEdgeTop | kBandEdgeBottom | kBandEdgeLeft | kBandEdgeRight;
  bool m_bBandEnabled = true;
};
