// CToolFlowUI: tool groups laid left to right that wrap onto further lines where the window is too
// narrow for one, so every tool stays reachable; the flow is as tall as its lines.
#pragma once

#include <dui/containers.h>

#include <vector>

inline constexpr const char* kToolFlowTag = "ToolFlow";

// A child row without a width of its own counts as wide as its shown children; any other child
// without a width is a spring that pushes what follows it to the line's end and wraps with it.
// "linepadding" is the space between lines, "separatorcolor" draws a line between neighbouring
// groups of one line (none beside a spring).
class CToolFlowUI : public dui::CContainerUI {
 public:
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  SIZE EstimateSize(SIZE available) override;
  void SetAttribute(const QString& name, const QString& value) override;
  void DoPaint(QPainter& painter, const RECT& rcPaint) override;

 protected:
  int LayoutChildren(RECT rc) override;

 private:
  struct Item {
    dui::CControlUI* control;
    int width;  // padding included; for a spring, its share of the line
    bool spring;
  };
  using Line = std::vector<Item>;
  std::vector<Line> Arrange(int width, SIZE available) const;
  // The height of each line once its springs share what the line leaves over.
  std::vector<int> LineHeights(std::vector<Line>& lines, int width, SIZE available) const;

  int m_linePadding = 0;
  DWORD m_separatorColor = 0;
  std::vector<RECT> m_separators;
};
