// The column, row, page and positioned layouts and how they share the space among their children.
#include <dui/containers.h>

#include "attributes.h"

namespace dui {

namespace {

// One axis of a linear layout: children with a fixed extent keep it, the others share what is left.
struct Axis {
  // Selects which coordinate is the main one: top to bottom when true, left to right when false.
  // LayoutLine works through these accessors and so serves both directions.
  bool vertical;
  LONG Extent(SIZE s) const { return vertical ? s.cy : s.cx; }
  LONG Cross(SIZE s) const { return vertical ? s.cx : s.cy; }
  LONG Before(RECT r) const { return vertical ? r.top : r.left; }
  LONG After(RECT r) const { return vertical ? r.bottom : r.right; }
  LONG CrossBefore(RECT r) const { return vertical ? r.left : r.top; }
  LONG CrossAfter(RECT r) const { return vertical ? r.right : r.bottom; }
  int MinExtent(CControlUI* c) const { return vertical ? c->GetMinHeight() : c->GetMinWidth(); }
  int MaxExtent(CControlUI* c) const { return vertical ? c->GetMaxHeight() : c->GetMaxWidth(); }
  int MinCross(CControlUI* c) const { return vertical ? c->GetMinWidth() : c->GetMinHeight(); }
  int MaxCross(CControlUI* c) const { return vertical ? c->GetMaxWidth() : c->GetMaxHeight(); }
};

// The minimum wins when the limits contradict each other: Clamp(50, 80, 60) gives 80.
int Clamp(int value, int low, int high) { return std::max(low, std::min(value, std::max(low, high))); }

// Where the children sit on each axis when they leave space over: 0 at the start, 1 centred, 2 at the end.
struct LineAlign {
  int main = 0;
  int cross = 0;
};

// With 30 left over the offsets are 0, 15 and 30 for start, centre and end.
int AlignOffset(int align, int leftover) { return align == 1 ? leftover / 2 : align == 2 ? leftover : 0; }

// Runs twice over the children: the first pass adds up the fixed extents and counts the flexible
// ones, the second places them. Hidden children take no room, and floating ones go to placeFloat
// without moving the others.
int LayoutLine(const Axis& axis, RECT rc, int scroll, int childPadding, LineAlign align,
               const std::vector<CControlUI*>& items, const std::function<void(CControlUI*)>& placeFloat) {
  const SIZE available{rc.right - rc.left, rc.bottom - rc.top};
  const int space = axis.Extent(available);
  int adjustables = 0;
  int fixedTotal = 0;
  int counted = 0;
  for (CControlUI* child : items) {
    if (!child->IsOwnVisible() || child->IsFloat()) continue;
    const SIZE sz = child->EstimateSize(available);
    const RECT pad = child->GetPadding();
    fixedTotal += axis.Before(pad) + axis.After(pad);
    // An extent of 0 marks a child as flexible. Its padding still counts as fixed space.
    if (axis.Extent(sz) == 0)
      ++adjustables;
    else
      fixedTotal += Clamp(axis.Extent(sz), axis.MinExtent(child), axis.MaxExtent(child));
    ++counted;
  }
  if (counted > 1) fixedTotal += (counted - 1) * childPadding;
  const bool fills = adjustables > 0;
  // With 301 to fill, one child fixed at 100, two flexible ones and a child padding of 5,
  // fixedTotal is 110. The remaining 191 gives a share of 95 and a remainder of 1.
  const int share = fills ? std::max(0, (space - fixedTotal) / adjustables) : 0;
  int remainder = fills ? std::max(0, space - fixedTotal - share * adjustables) : 0;

  int pos = (axis.vertical ? rc.top : rc.left) - scroll;
  // Alignment applies only when no child stretches, since flexible children take up the leftover
  // themselves.
  if (!fills) pos += AlignOffset(align.main, std::max(0, space - fixedTotal));
  const int crossStart = axis.vertical ? rc.left : rc.top;
  const int crossSpace = axis.Cross(available);
  for (CControlUI* child : items) {
    if (!child->IsOwnVisible()) continue;
    if (child->IsFloat()) {
      placeFloat(child);
      continue;
    }
    // Has to give the same answer as in the first pass. The countdown of adjustables relies on the
    // same children being flexible again.
    const SIZE sz = child->EstimateSize(available);
    const RECT pad = child->GetPadding();
    int extent = axis.Extent(sz);
    if (extent == 0) {
      extent = share;
      // The last flexible child also takes the pixels lost in the division, in the example 96
      // instead of 95, so the line ends flush.
      if (--adjustables == 0) extent += remainder, remainder = 0;
    }
    extent = Clamp(extent, axis.MinExtent(child), axis.MaxExtent(child));
    int cross = axis.Cross(sz);
    // A cross size of 0 means the full width or height of the line less the child's padding,
    // before its limits are applied.
    if (cross == 0) cross = crossSpace - axis.CrossBefore(pad) - axis.CrossAfter(pad);
    cross = Clamp(cross, axis.MinCross(child), axis.MaxCross(child));
    const int start = pos + axis.Before(pad);
    const int crossLeftover = crossSpace - axis.CrossBefore(pad) - axis.CrossAfter(pad) - cross;
    // A child larger than the line has a negative leftover, which is treated as 0, so it starts at
    // the near edge and overflows at the far one.
    const int crossPos = crossStart + axis.CrossBefore(pad) + AlignOffset(align.cross, std::max(0, crossLeftover));
    if (axis.vertical)
      child->SetPos(RECT{crossPos, start, crossPos + cross, start + extent}, false);
    else
      child->SetPos(RECT{start, crossPos, start + extent, crossPos + cross}, false);
    pos = start + extent + axis.After(pad) + childPadding;
  }
  // The length of the content: at least the whole space when children stretch, otherwise what they
  // actually need. Fixed children of 400 in a space of 300 report 400.
  return fills ? std::max(space, fixedTotal) : fixedTotal;
}

}  // namespace

QString CVerticalLayoutUI::GetClass() const { return QStringLiteral("VerticalLayoutUI"); }

void* CVerticalLayoutUI::GetInterface(const QString& name) {
  if (name == u"VerticalLayout") return this;
  return CContainerUI::GetInterface(name);
}

int CVerticalLayoutUI::LayoutChildren(RECT rc) {
  // For a column the vertical alignment is the main axis and the horizontal one the cross axis; a
  // row passes them the other way round.
  return LayoutLine(Axis{true}, rc, GetScrollPos().cy, m_iChildPadding, LineAlign{m_iChildVAlign, m_iChildAlign},
                    m_items, [this](CControlUI* c) { SetFloatPos(c); });
}

QString CHorizontalLayoutUI::GetClass() const { return QStringLiteral("HorizontalLayoutUI"); }

void* CHorizontalLayoutUI::GetInterface(const QString& name) {
  if (name == u"HorizontalLayout") return this;
  return CContainerUI::GetInterface(name);
}

int CHorizontalLayoutUI::LayoutChildren(RECT rc) {
  LayoutLine(Axis{false}, rc, 0, m_iChildPadding, LineAlign{m_iChildAlign, m_iChildVAlign}, m_items,
             [this](CControlUI* c) { SetFloatPos(c); });
  // The length of the row is dropped; the result is the height it was given, and the row is laid
  // out without a scroll offset.
  return rc.bottom - rc.top;
}

QString CTabLayoutUI::GetClass() const { return QStringLiteral("TabLayoutUI"); }

void* CTabLayoutUI::GetInterface(const QString& name) {
  if (name == u"TabLayout") return this;
  return CContainerUI::GetInterface(name);
}

// Goes through AddAt so that the selection is kept up for appended pages too.
bool CTabLayoutUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CTabLayoutUI::AddAt(CControlUI* control, int index) {
  if (!CContainerUI::AddAt(control, index)) return false;
  // The first page becomes the selected one. A page inserted at or before the selection pushes it
  // back, so with page 1 selected an insert at 0 makes it 2 and the same page stays shown.
  if (m_iCurSel < 0) {
    m_iCurSel = index;
  } else if (index <= m_iCurSel) {
    ++m_iCurSel;
  }
  control->SetVisible(GetItemIndex(control) == m_iCurSel);
  return true;
}

bool CTabLayoutUI::Remove(CControlUI* control, bool doNotDestroy) {
  // Looked up before the removal, because afterwards the control is no longer in the list and may
  // be gone.
  const int index = GetItemIndex(control);
  if (index < 0 || !CContainerUI::Remove(control, doNotDestroy)) return false;
  if (m_iCurSel == index) {
    m_iCurSel = -1;
    // The page that moved into the gap is selected, or the new last one: removing page 2 of three
    // selects page 1. Removing a page before the selection only shifts the index.
    if (GetCount() > 0) SelectItem(std::min(index, GetCount() - 1));
  } else if (index < m_iCurSel) {
    --m_iCurSel;
  }
  return true;
}

void CTabLayoutUI::RemoveAll() {
  m_iCurSel = -1;
  CContainerUI::RemoveAll();
}

int CTabLayoutUI::GetCurSel() const { return m_iCurSel; }

bool CTabLayoutUI::SelectItem(int index) {
  // An index out of range changes nothing. This also covers the overload for a control that is not
  // a page, whose index is negative.
  if (index < 0 || index >= GetCount()) return false;
  m_iCurSel = index;
  for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == index);
  NeedUpdate();
  return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* control) { return SelectItem(GetItemIndex(control)); }

void CTabLayoutUI::SetAttribute(const QString& name, const QString& value) {
  if (name == u"selectedid")
    SelectItem(attr::Int(name, value));
  else
    CContainerUI::SetAttribute(name, value);
}

}  // namespace dui
