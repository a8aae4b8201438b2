// Wrapping tool groups onto lines.
#include "controls/tool_flow.h"

#include "controls/container_button.h"

#include <QPainter>

#include <algorithm>

namespace {

// As tall as the separators the skins draw between tool groups elsewhere.
constexpr int kSeparatorHeight = 24;

// The upper bound is raised to the minimum when a control's maximum lies below it, because
// std::clamp needs its low bound not above its high one. With minimum 80 and maximum 50, a width
// of 60 gives 80.
int Clamped(int width, const dui::CControlUI& control) {
  return std::clamp(width, control.GetMinWidth(), std::max(control.GetMinWidth(), control.GetMaxWidth()));
}

// The width a child needs: its own, or for a row without one the sum of its shown children.
int NaturalWidth(dui::CControlUI& control, SIZE available) {
  const SIZE own = control.EstimateSize(available);
  // A width of the control's own wins; only a row reporting none is measured through its children.
  if (own.cx > 0) return Clamped(own.cx, control);
  auto* row = dynamic_cast<dui::CHorizontalLayoutUI*>(&control);
  // Arrange takes a width of 0 as the sign of a spring.
  if (row == nullptr) return 0;
  const RECT inset = row->GetInset();
  int width = inset.left + inset.right;
  int shown = 0;
  for (int i = 0; i < row->GetCount(); ++i) {
    dui::CControlUI& child = *row->GetItemAt(i);
    if (!child.IsOwnVisible() || child.IsFloat()) continue;
    const RECT pad = child.GetPadding();
    // The recursion lets rows nested in rows count too. Insets of 4 and 4, two unpadded children
    // 30 and 50 wide and a child padding of 6 give 8 + 80 + 6 = 94.
    width += NaturalWidth(child, available) + pad.left + pad.right;
    ++shown;
  }
  if (shown > 1) width += (shown - 1) * row->GetChildPadding();
  return width;
}

}  // namespace

QString CToolFlowUI::GetClass() const { return QStringLiteral("ToolFlowUI"); }

void* CToolFlowUI::GetInterface(const QString& name) {
  if (name == QLatin1String(kToolFlowTag)) return this;
  return CContainerUI::GetInterface(name);
}

void CToolFlowUI::SetAttribute(const QString& name, const QString& value) {
  if (name == u"linepadding") {
    m_linePadding = value.toInt();
    NeedUpdate();
  } else if (name == u"separatorcolor") {
    m_separatorColor = ParseSkinColor(value);
    Invalidate();
  } else {
    CContainerUI::SetAttribute(name, value);
  }
}

// Fills lines greedily in child order. Springs count nothing towards a line's width here, so only
// groups can cause a wrap; LineHeights gives the springs their width afterwards.
std::vector<CToolFlowUI::Line> CToolFlowUI::Arrange(int width, SIZE available) const {
  std::vector<Line> lines;
  Line line;
  Line springs;  // waiting for the group they push
  int used = 0;
  for (dui::CControlUI* child : m_items) {
    if (!child->IsOwnVisible() || child->IsFloat()) continue;
    const RECT pad = child->GetPadding();
    const int natural = NaturalWidth(*child, available);
    if (natural == 0) {
      springs.push_back({child, 0, true});
      continue;
    }
    const int needed = natural + pad.left + pad.right;
    // A group wider than the whole flow still gets a line, since an empty line never wraps. With
    // width 200 and child padding 10, groups of 90 and 100 fill the line exactly, and a following
    // 50 starts a new one.
    if (used > 0 && used + m_iChildPadding + needed > width) {
      lines.push_back(std::move(line));
      // A moved-from vector has unspecified contents, so it is cleared before reuse.
      line.clear();
      used = 0;
    }
    used += (used > 0 ? m_iChildPadding : 0) + needed;
    // Held-back springs enter just before their group, after the wrap decision, so they land on
    // the same line as it.
    line.insert(line.end(), springs.begin(), springs.end());
    springs.clear();
    line.push_back({child, needed, false});
  }
  line.insert(line.end(), springs.begin(), springs.end());
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// Besides returning the heights, this writes each spring's width into the lines, so it must run
// after Arrange and before the items are placed.
std::vector<int> CToolFlowUI::LineHeights(std::vector<Line>& lines, int width, SIZE available) const {
  std::vector<int> heights;
  for (Line& line : lines) {
    int used = 0;
    int groups = 0;
    int springs = 0;
    for (const Item& item : line) {
      if (item.spring) {
        ++springs;
      } else {
        used += item.width;
        ++groups;
      }
    }
    if (groups > 1) used += (groups - 1) * m_iChildPadding;
    const int left = std::max(0, width - used);
    int height = 0;
    for (Item& item : line) {
      // The count is at least 1 whenever a spring is met here. The division rounds down: 101 left
      // over for two springs gives 50 each.
      if (item.spring) item.width = left / springs;
      height = std::max<int>(height, item.control->EstimateSize(SIZE{item.width, available.cy}).cy);
    }
    heights.push_back(height);
  }
  return heights;
}

SIZE CToolFlowUI::EstimateSize(SIZE available) {
  const RECT pad = GetPadding();
  const int width =
      (GetFixedWidth() > 0 ? GetFixedWidth() : available.cx - pad.left - pad.right) - m_rcInset.left - m_rcInset.right;
  std::vector<Line> lines = Arrange(width, available);
  const std::vector<int> heights = LineHeights(lines, width, available);
  int height = m_rcInset.top + m_rcInset.bottom;
  for (int h : heights) height += h;
  if (heights.size() > 1) height += static_cast<int>(heights.size() - 1) * m_linePadding;
  return SIZE{GetFixedWidth(), height};
}

int CToolFlowUI::LayoutChildren(RECT rc) {
  const int width = rc.right - rc.left;
  const SIZE available{width, rc.bottom - rc.top};
  std::vector<Line> lines = Arrange(width, available);
  const std::vector<int> heights = LineHeights(lines, width, available);
  // DoPaint draws from this list, so each layout rebuilds it from nothing.
  m_separators.clear();
  int top = rc.top;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    int x = rc.left;
    bool groupBefore = false;
    bool springBefore = false;
    for (const Item& item : lines[l]) {
      dui::CControlUI& control = *item.control;
      const RECT pad = control.GetPadding();
      if (item.spring) {
        control.SetPos(RECT{x, top, x + item.width, top + heights[l]}, false);
        x += item.width;
        springBefore = true;
        continue;
      }
      if (groupBefore) {
        if (!springBefore && m_separatorColor != 0) {
          const int middle = x + m_iChildPadding / 2;
          const int tall = std::min(kSeparatorHeight, heights[l]);
          const int sepTop = top + (heights[l] - tall) / 2;
          m_separators.push_back(RECT{middle, sepTop, middle + 1, sepTop + tall});
        }
        // The gap is added even after a spring, matching the (groups - 1) gaps LineHeights
        // subtracted before sharing out the rest.
        x += m_iChildPadding;
      }
      const int own = item.width - pad.left - pad.right;
      int height = control.EstimateSize(SIZE{own, heights[l]}).cy;
      // A child that reports no height fills the line less its own padding.
      if (height <= 0) height = heights[l] - pad.top - pad.bottom;
      const int y = top + std::max(0, (heights[l] - height) / 2);
      control.SetPos(RECT{x + pad.left, y, x + pad.left + own, y + height}, false);
      x += item.width;
      groupBefore = true;
      springBefore = false;
    }
    top += heights[l] + m_linePadding;
  }
  // The loop also adds a line padding after the last line, which is taken off again here.
  return top - rc.top - (lines.empty() ? 0 : m_linePadding);
}

void CToolFlowUI::DoPaint(QPainter& painter, const RECT& rcPaint) {
  // The base class paints first, so the separators lie on top of what it draws.
  CContainerUI::DoPaint(painter, rcPaint);
  if (m_separatorColor == 0) return;
  for (const RECT& r : m_separators) {
    painter.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), QColor::fromRgba(m_separatorColor));
  }
}
