// Containers: owning, adding and removing children, the inset and padding, scroll bars and hit tests.
#include <dui/containers.h>
#include <dui/paint_manager.h>

#include "attributes.h"

#include <QPainter>

namespace dui {

namespace {
// A container keeps its children in m_items, in an order that serves layout, painting and hit
// tests, and deletes removed ones while m_bAutoDestroy is set. Children it lets go alive are
// reaped from the paint manager together with everything below them. SetPos drives layout: it
// stores the rectangle, places the children inside ContentRect and gives the content height to
// ProcessScrollBar, which may show or hide the bar and lay out once more. The scroll bar is held
// apart from m_items, so code that walks the children has to handle it separately.
void ReapSubtree(CPaintManagerUI* manager, CControlUI* control) {
  if (!manager) return;
  control->FindControlIf([manager](CControlUI* c) {
    manager->ReapObjects(c);
    return false;
  });
}
}  // namespace

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
  RemoveAll();
  delete m_pVerticalScrollBar;
}

QString CContainerUI::GetClass() const { return QStringLiteral("ContainerUI"); }

void* CContainerUI::GetInterface(const QString& name) {
  if (name == u"Container") return this;
  return CControlUI::GetInterface(name);
}

CControlUI* CContainerUI::GetItemAt(int index) const {
  if (index < 0 || index >= static_cast<int>(m_items.size())) return nullptr;
  return m_items[index];
}

int CContainerUI::GetItemIndex(CControlUI* control) const {
  const auto it = std::find(m_items.begin(), m_items.end(), control);
  return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

// index is the final position, counted after the control has been taken out: moving A to 2 in
// A,B,C,D gives B,C,A,D. The count itself is therefore out of range here, unlike in AddAt.
bool CContainerUI::SetItemIndex(CControlUI* control, int index) {
  const int old = GetItemIndex(control);
  if (old < 0 || index < 0 || index >= GetCount()) return false;
  m_items.erase(m_items.begin() + old);
  m_items.insert(m_items.begin() + index, control);
  NeedUpdate();
  return true;
}

int CContainerUI::GetCount() const { return static_cast<int>(m_items.size()); }

bool CContainerUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

// An index equal to the count appends. On false nothing was stored and the control remains the
// caller's; on success the container deletes it later if auto-destroy is on.
bool CContainerUI::AddAt(CControlUI* control, int index) {
  if (!control || index < 0 || index > GetCount()) return false;
  m_items.insert(m_items.begin() + index, control);
  // Without a manager only the parent is recorded; SetManager passes the manager down once the
  // container gets one.
  if (m_pManager)
    m_pManager->InitControls(control, this);
  else
    control->SetManager(nullptr, this, false);
  control->SetInternVisible(IsVisible());
  NeedUpdate();
  return true;
}

bool CContainerUI::Remove(CControlUI* control, bool doNotDestroy) {
  const int index = GetItemIndex(control);
  return index >= 0 && RemoveAt(index, doNotDestroy);
}

bool CContainerUI::RemoveAt(int index, bool doNotDestroy) {
  CControlUI* control = GetItemAt(index);
  if (!control) return false;
  // Taken out of the list before it is deleted, so the container never holds a pointer to a
  // destroyed child.
  m_items.erase(m_items.begin() + index);
  if (m_bAutoDestroy && !doNotDestroy)
    delete control;
  else
    ReapSubtree(m_pManager, control);
  NeedUpdate();
  return true;
}

void CContainerUI::RemoveAll() {
  std::vector<CControlUI*> items;
  // The list is emptied first, so anything that looks at the container while the children are
  // being deleted finds no half-destroyed entries.
  items.swap(m_items);
  for (CControlUI* control : items) {
    if (m_bAutoDestroy)
      delete control;
    else
      ReapSubtree(m_pManager, control);
  }
  NeedUpdate();
}

bool CContainerUI::IsAutoDestroy() const { return m_bAutoDestroy; }
void CContainerUI::SetAutoDestroy(bool autoDestroy) { m_bAutoDestroy = autoDestroy; }

// Searches the children and everything below them, but not the container itself. When a name
// occurs twice, the first in depth-first order wins.
CControlUI* CContainerUI::FindSubControl(const QString& name) {
  for (CControlUI* child : m_items) {
    CControlUI* found = child->FindControlIf([&name](CControlUI* c) { return c->GetName() == name; });
    if (found) return found;
  }
  return nullptr;
}

RECT CContainerUI::GetInset() const { return m_rcInset; }
void CContainerUI::SetInset(RECT inset) {
  m_rcInset = inset;
  NeedUpdate();
}
int CContainerUI::GetChildPadding() const { return m_iChildPadding; }
void CContainerUI::SetChildPadding(int padding) {
  m_iChildPadding = padding;
  NeedUpdate();
}

void CContainerUI::SetVisible(bool visible) {
  CControlUI::SetVisible(visible);
  // Children get the container's resulting visibility, not the argument, so they follow whatever
  // the base class made of the request.
  for (CControlUI* child : m_items) child->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool visible) {
  CControlUI::SetInternVisible(visible);
  for (CControlUI* child : m_items) child->SetInternVisible(IsVisible());
}

void CContainerUI::SetEnabled(bool enabled) {
  CControlUI::SetEnabled(enabled);
  // The argument goes to each child as it is, so enabling the container also enables children that
  // had been disabled one by one.
  for (CControlUI* child : m_items) child->SetEnabled(enabled);
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  for (CControlUI* child : m_items) child->SetManager(manager, this, init);
  if (m_pVerticalScrollBar) m_pVerticalScrollBar->SetManager(manager, this, init);
  CControlUI::SetManager(manager, parent, init);
}

// The area left for children. An item of 0,0,200,100 with an inset of 10 on each side gives
// 10,10,190,90; a visible bar 12 wide moves the right edge to 178.
RECT CContainerUI::ContentRect() const {
  RECT rc{m_rcItem.left + m_rcInset.left, m_rcItem.top + m_rcInset.top, m_rcItem.right - m_rcInset.right,
          m_rcItem.bottom - m_rcInset.bottom};
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) rc.right -= m_pVerticalScrollBar->GetFixedWidth();
  return rc;
}

void CContainerUI::SetPos(RECT rc, bool needInvalidate) {
  CControlUI::SetPos(rc, needInvalidate);
  const int contentHeight = LayoutChildren(ContentRect());
  ProcessScrollBar(rc, contentHeight);
}

// Floating children are placed from the container's corner, ignoring inset and scroll position:
// with the container at 100,50, an offset of 10,20 puts the child at 110,70.
void CContainerUI::SetFloatPos(CControlUI* child) {
  const SIZE xy = child->GetFixedXY();
  const LONG left = m_rcItem.left + xy.cx;
  const LONG top = m_rcItem.top + xy.cy;
  child->SetPos(RECT{left, top, left + child->GetFixedWidth(), top + child->GetFixedHeight()}, false);
}

int CContainerUI::LayoutChildren(RECT rc) {
  // A plain container stacks every child over its whole area.
  for (CControlUI* child : m_items) {
    if (!child->IsOwnVisible()) continue;
    if (child->IsFloat()) {
      SetFloatPos(child);
      continue;
    }
    const RECT pad = child->GetPadding();
    child->SetPos(RECT{rc.left + pad.left, rc.top + pad.top, rc.right - pad.right, rc.bottom - pad.bottom}, false);
  }
  // Same height as the view, so ProcessScrollBar computes a range of 0 and a plain container keeps
  // its bar hidden.
  return rc.bottom - rc.top;
}

void CContainerUI::ProcessScrollBar(RECT rc, int contentHeight) {
  // The flag marks a layout started from here or from SetScrollPos. Without it, showing the bar
  // could change the content height, hide the bar again and recurse without end.
  if (!m_pVerticalScrollBar || m_bScrollProcess) return;
  const RECT content = ContentRect();
  const int viewHeight = content.bottom - content.top;
  // The part that does not fit: content 250 high in a view of 100 gives a range of 150.
  const int range = std::max(0, contentHeight - viewHeight);
  const bool wasVisible = m_pVerticalScrollBar->IsOwnVisible();
  const bool needed = range > 0;
  m_pVerticalScrollBar->SetScrollRange(range);
  const int width = m_pVerticalScrollBar->GetFixedWidth();
  m_pVerticalScrollBar->SetPos(RECT{rc.right - m_rcInset.right - width, rc.top + m_rcInset.top,
                                    rc.right - m_rcInset.right, rc.bottom - m_rcInset.bottom},
                               false);
  if (needed != wasVisible) {
    m_pVerticalScrollBar->SetVisible(needed);
    m_bScrollProcess = true;
    // Showing or hiding the bar changes the width of ContentRect, so the children have to be laid
    // out again.
    SetPos(m_rcItem, false);
    m_bScrollProcess = false;
  }
}

void CContainerUI::EnableScrollBar(bool enableVertical) {
  if (enableVertical && !m_pVerticalScrollBar) {
    m_pVerticalScrollBar = new CScrollBarUI;
    m_pVerticalScrollBar->SetOwner(this);
    // Hidden until ProcessScrollBar finds something to scroll, so no width is reserved for it
    // before then.
    m_pVerticalScrollBar->SetVisible(false);
    m_pVerticalScrollBar->SetManager(m_pManager, this, m_pManager != nullptr);
  } else if (!enableVertical && m_pVerticalScrollBar) {
    delete m_pVerticalScrollBar;
    m_pVerticalScrollBar = nullptr;
  }
  NeedUpdate();
}

CScrollBarUI* CContainerUI::GetVerticalScrollBar() const { return m_pVerticalScrollBar; }

SIZE CContainerUI::GetScrollPos() const {
  return SIZE{0, m_pVerticalScrollBar ? m_pVerticalScrollBar->GetScrollPos() : 0};
}

SIZE CContainerUI::GetScrollRange() const {
  return SIZE{0, m_pVerticalScrollBar ? m_pVerticalScrollBar->GetScrollRange() : 0};
}

void CContainerUI::SetScrollPos(SIZE pos) {
  if (!m_pVerticalScrollBar) return;
  const int old = m_pVerticalScrollBar->GetScrollPos();
  m_pVerticalScrollBar->SetScrollPos(pos.cy);
  // The position is read back from the bar because the bar has the last word on it; if it did not
  // move, the layout is skipped.
  if (m_pVerticalScrollBar->GetScrollPos() == old) return;
  // Scrolling only moves the content, so the flag keeps SetPos from working out the range and the
  // bar's visibility again.
  m_bScrollProcess = true;
  SetPos(m_rcItem, false);
  m_bScrollProcess = false;
  Invalidate();
}

void CContainerUI::LineUp() {
  if (m_pVerticalScrollBar) SetScrollPos(SIZE{0, GetScrollPos().cy - m_pVerticalScrollBar->GetLineSize()});
}
void CContainerUI::LineDown() {
  if (m_pVerticalScrollBar) SetScrollPos(SIZE{0, GetScrollPos().cy + m_pVerticalScrollBar->GetLineSize()});
}
// A page is the height of the view: from 150 with a view of 100 this goes to 50. Without a bar
// SetScrollPos returns at once, so no check is needed here.
void CContainerUI::PageUp() { SetScrollPos(SIZE{0, GetScrollPos().cy - (ContentRect().bottom - ContentRect().top)}); }
void CContainerUI::PageDown() { SetScrollPos(SIZE{0, GetScrollPos().cy + (ContentRect().bottom - ContentRect().top)}); }
void CContainerUI::HomeUp() { SetScrollPos(SIZE{0, 0}); }
void CContainerUI::EndDown() { SetScrollPos(SIZE{0, GetScrollRange().cy}); }

void CContainerUI::DoEvent(TEventUI& event) {
  // With no usable bar the wheel event goes on to the base class instead of being swallowed.
  if (event.Type == UIEVENT_SCROLLWHEEL && m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible() &&
      m_pVerticalScrollBar->IsEnabled()) {
    if (event.wParam == 0)
      LineUp();
    else
      LineDown();
    return;
  }
  CControlUI::DoEvent(event);
}

void CContainerUI::SetAttribute(const QString& name, const QString& value) {
  if (name == u"inset") {
    SetInset(attr::Rect(name, value));
  } else if (name == u"childpadding") {
    SetChildPadding(attr::Int(name, value));
  } else if (name == u"childalign") {
    // Stored as 0, 1 or 2 for left, center and right; an unknown word is reported and counts as
    // left.
    m_iChildAlign = value == u"center" ? 1 : value == u"right" ? 2 : 0;
    if (value != u"left" && value != u"center" && value != u"right")
      attr::ReportBadValue(name, value, "left, center or right");
    NeedUpdate();
  } else if (name == u"childvalign") {
    m_iChildVAlign = value == u"vcenter" ? 1 : value == u"bottom" ? 2 : 0;
    if (value != u"top" && value != u"vcenter" && value != u"bottom")
      attr::ReportBadValue(name, value, "top, vcenter or bottom");
    NeedUpdate();
  } else if (name == u"vscrollbar") {
    EnableScrollBar(attr::Bool(name, value));
  } else if (name == u"vscrollbarstyle") {
    // Creates the bar if there is none, since the next line needs one. A bar that already exists
    // is kept.
    EnableScrollBar(true);
    m_pVerticalScrollBar->ApplyAttributeList(value);
  } else if (name == u"autodestroy") {
    SetAutoDestroy(attr::Bool(name, value));
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

void CContainerUI::DoPaint(QPainter& painter, const RECT& rcPaint) {
  RECT area{};
  if (!IntersectRect(&area, rcPaint, m_rcItem)) return;
  CControlUI::DoPaint(painter, rcPaint);
  if (m_items.empty() && !m_pVerticalScrollBar) return;
  painter.save();
  painter.setClipRect(QRect(area.left, area.top, area.right - area.left, area.bottom - area.top), Qt::IntersectClip);
  RECT content{};
  IntersectRect(&content, area, ContentRect());
  for (CControlUI* child : m_items) {
    if (!child->IsVisible()) continue;
    // Floating children may paint over the inset and the bar's strip; the others are limited to
    // the content area.
    const RECT& bounds = child->IsFloat() ? area : content;
    RECT childArea{};
    if (!IntersectRect(&childArea, bounds, child->GetPos())) continue;
    child->DoPaint(painter, childArea);
  }
  // Painted after the children, so the bar lies on top of any floating child that reaches it.
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) m_pVerticalScrollBar->DoPaint(painter, area);
  painter.restore();
}

CControlUI* CContainerUI::FindControlAt(POINT pt, bool mouseEnabledOnly) {
  if (!IsVisible() || !PtInRect(m_rcItem, pt)) return nullptr;
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible() && PtInRect(m_pVerticalScrollBar->GetPos(), pt))
    return m_pVerticalScrollBar;
  const bool inContent = PtInRect(ContentRect(), pt);
  // Children are painted first to last, so the search runs backwards to find the topmost one. As
  // in painting, only floating children count outside the content area.
  for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
    if (!(*it)->IsFloat() && !inContent) continue;
    if (CControlUI* found = (*it)->FindControlAt(pt, mouseEnabledOnly)) return found;
  }
  return CControlUI::FindControlAt(pt, mouseEnabledOnly);
}

// Visits the container before its children and stops at the first control for which visit returns
// true. A visit that always returns false, as in ReapSubtree, walks the whole subtree; the scroll
// bar is not visited.
CControlUI* CContainerUI::FindControlIf(const std::function<bool(CControlUI*)>& visit) {
  if (visit(this)) return this;
  for (CControlUI* child : m_items)
    if (CControlUI* found = child->FindControlIf(visit)) return found;
  return nullptr;
}

}  // namespace dui
