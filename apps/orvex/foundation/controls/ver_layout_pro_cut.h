// CVerLayoutUIProCut: a vertical layout that draws dashed cut lines over its image view and lets
// the user drag them to move the edges of the view's band.
#pragma once

#include <QImage>
#include <QPen>
#include <map>
#include <optional>
#include <vector>

#include <dui/containers.h>

#include "controls/rubber_band_view.h"

inline constexpr const char* kVerLayoutUIProCutTag = "VerLayoutUIProCut";

// Line kinds: which edge of the band a line moves.
inline constexpr BYTE kCutLineTop = 1;
inline constexpr BYTE kCutLineBottom = 2;
inline constexpr BYTE kCutLineLeft = 4;
inline constexpr BYTE kCutLineRight = 8;

class CVerLayoutUIProCut : public dui::CVerticalLayoutUI {
 public:
  CVerLayoutUIProCut();
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  void DoEvent(dui::TEventUI& event) override;
  void DoPaint(QPainter& painter, const RECT& rcPaint) override;

  void SetImageControl(IRubberBandView* view) { m_pImageView = view; }
  // lines[i] runs from (left, top) to (right, bottom); kinds[i] says which band edge it moves.
  // The pen is made from brush with the dash pattern and width. Nothing changes when count and
  // every line equal what is held.
  void SetCutLines(const RECT* lines, const BYTE* kinds, const QBrush* brush, int count, int dashCount,
                   const DWORD* dashes, int width);
  // Removes the drawn lines; their drag areas stay.
  void ClearCutLines();
  void ShowCenterMark(bool show);

  const std::vector<RECT>& GetCutLines() const { return m_lines; }
  const std::optional<QPen>& GetPen() const { return m_pen; }
  int GetDragKind() const { return m_nDragKind; }

 private:
  int HitTest(POINT point);
  void DragTo(POINT point);

  std::vector<RECT> m_lines;
  std::map<BYTE, RECT> m_hitAreas;
  std::optional<QPen> m_pen;
  int m_nPenWidth = 1;
  IRubberBandView* m_pImageView = nullptr;
  int m_nDragKind = 0;
  bool m_bShowCenterMark = false;
  QImage m_centerMark;
};
