// Lists and their items: selection, item backgrounds and states, and scrolling an item into view.
#include <dui/list.h>
#include <dui/paint_manager.h>
#include <dui/render.h>

#include "attributes.h"

namespace dui {

// The pointer passes through void*, so the cast holds because the item classes here answer
// "ListItem" with static_cast<IListItemUI*>(this); a plain this could give a wrong address. A null
// control gives null, so callers test one result only.
IListItemUI* ListItemOf(CControlUI* control) {
  return control ? static_cast<IListItemUI*>(control->GetInterface(QStringLiteral("ListItem"))) : nullptr;
}

namespace {
// Shared mouse behaviour of list items: a press selects, a double click reports, hover lights up.
bool HandleItemEvent(CControlUI* item, IListItemUI* listItem, UINT& state, TEventUI& event) {
  // May be null. Selection and key forwarding are then skipped, while click and double click
  // notifications still go out.
  IListOwnerUI* owner = listItem->GetOwner();
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_RBUTTONDOWN:
      // A disabled item swallows the press: returning true keeps the base class from handling it.
      if (!item->IsEnabled()) return true;
      // Selection comes before the click notification, so a handler of that notification already
      // sees the new current item. Pressing the item that is already current changes nothing in
      // CListUI, yet the click is still reported.
      if (owner) owner->SelectItem(listItem->GetIndex(), true);
      if (item->GetManager())
        item->GetManager()->SendNotify(item, QString::fromLatin1(DUI_MSGTYPE_ITEMCLICK), listItem->GetIndex());
      item->Invalidate();
      return true;
    case UIEVENT_DBLCLICK:
      if (item->IsEnabled() && owner) owner->SelectItem(listItem->GetIndex(), true);
      if (item->IsEnabled() && item->GetManager())
        item->GetManager()->SendNotify(item, QString::fromLatin1(DUI_MSGTYPE_ITEMDBCLICK), listItem->GetIndex());
      return true;
    case UIEVENT_MOUSEENTER:
      // The hot bit is set for an enabled item only, but leaving clears it unconditionally, so an
      // item disabled under the pointer does not stay lit.
      if (item->IsEnabled()) state |= UISTATE_HOT, item->Invalidate();
      return true;
    case UIEVENT_MOUSELEAVE: state &= ~UISTATE_HOT, item->Invalidate(); return true;
    case UIEVENT_KEYDOWN:
      // A press puts the focus on the item, so arrow keys arrive here and not at the list. Passing
      // them to the owner is what lets CListUI::DoEvent move the selection.
      if (owner) owner->DoEvent(event);
      return true;
    // False tells the calling DoEvent to hand the event to its base class.
    default: return false;
  }
}

// A colour of 0 counts as not set. The list's selected colour wins, then its hot colour; both
// override the item's own colour, while the list's plain colour only fills in when the item has
// none. A selected item under the pointer takes the hot colour if the list has no selected one.
void PaintItemBk(QPainter& painter, CControlUI* item, bool selected, UINT state, TListInfoUI* info) {
  DWORD color = item->GetBkColor();
  if (info) {
    if (selected && info->dwSelectedBkColor)
      color = info->dwSelectedBkColor;
    else if ((state & UISTATE_HOT) && info->dwHotBkColor)
      color = info->dwHotBkColor;
    else if (!color)
      color = info->dwBkColor;
  }
  CRenderEngine::DrawColor(painter, item->GetPos(), color);
  // Images go over the colour just drawn and follow the same order, so a selected item without a
  // selected image can still show the hot image.
  if (info && selected && !info->sSelectedImage.isEmpty())
    item->DrawImage(painter, info->sSelectedImage);
  else if (info && (state & UISTATE_HOT) && !info->sHotImage.isEmpty())
    item->DrawImage(painter, info->sHotImage);
}

// A fixed height of 0 means "use the list's": with an item height of 30, {0, 0} becomes {0, 30},
// while {0, 48} stays as it is. Without an owner the height stays 0.
SIZE ItemSize(IListOwnerUI* owner, SIZE fixed) {
  if (fixed.cy == 0 && owner) fixed.cy = owner->GetListInfo()->nItemHeight;
  return fixed;
}
}  // namespace

int CListItemStateUI::GetIndex() const { return m_iIndex; }
// CListUI::Reindex keeps this equal to the item's position among the list's children; SelectItem
// is called with it, so a stale value would select the wrong row.
void CListItemStateUI::SetIndex(int index) { m_iIndex = index; }
IListOwnerUI* CListItemStateUI::GetOwner() const { return m_pOwner; }
// The owner is borrowed, not owned; CListUI::AddAt sets it once the insert has succeeded.
void CListItemStateUI::SetOwner(IListOwnerUI* owner) { m_pOwner = owner; }
bool CListItemStateUI::IsSelected() const { return m_bSelected; }

QString CListElementUI::GetClass() const { return QStringLiteral("ListElementUI"); }
// "ListItem" must return the interface subobject, since ListItemOf casts the void* straight back
// to IListItemUI*.
void* CListElementUI::GetInterface(const QString& name) {
  if (name == u"ListItem") return static_cast<IListItemUI*>(this);
  if (name == u"ListElement") return this;
  return CControlUI::GetInterface(name);
}
UINT CListElementUI::GetControlFlags() const { return UIFLAG_TABSTOP; }
// Changes this item's flag alone. The list's current index is not touched, so code that wants to
// change the selection has to go through the owner's SelectItem, which also deselects the previous
// item.
bool CListElementUI::Select(bool select, bool) {
  m_bSelected = select;
  Invalidate();
  return true;
}
void CListElementUI::DoEvent(TEventUI& event) {
  if (!HandleItemEvent(this, this, m_uButtonState, event)) CControlUI::DoEvent(event);
}
void CListElementUI::PaintBkColor(QPainter& painter) {
  PaintItemBk(painter, this, m_bSelected, m_uButtonState, m_pOwner ? m_pOwner->GetListInfo() : nullptr);
}
void CListElementUI::SetAttribute(const QString& name, const QString& value) {
  if (name != u"selected") return CControlUI::SetAttribute(name, value);
  // Selected in the skin: the list (or combo) it sits in makes it its choice.
  const bool selected = attr::Bool(name, value);
  // Going through the owner deselects the previous item and updates the current index. Both flags
  // are false, so loading a skin neither moves the focus nor reports a selection. Without an
  // owner, or for a false value, only the item's own flag changes.
  if (m_pOwner && selected)
    m_pOwner->SelectItem(m_iIndex, false, false);
  else
    Select(selected);
}
// The available size is ignored: the width is the fixed one, the height the fixed one or the
// list's item height.
SIZE CListElementUI::EstimateSize(SIZE) { return ItemSize(m_pOwner, m_cxyFixed); }

QString CListLabelElementUI::GetClass() const { return QStringLiteral("ListLabelElementUI"); }
void* CListLabelElementUI::GetInterface(const QString& name) {
  if (name == u"ListLabelElement") return this;
  return CListElementUI::GetInterface(name);
}
void CListLabelElementUI::PaintText(QPainter& painter) {
  // Stands in for the list's settings when the item has no owner, so the drawing below needs no
  // null checks.
  TListInfoUI defaults;
  const TListInfoUI& info = m_pOwner ? *m_pOwner->GetListInfo() : defaults;
  // Disabled beats selected, and selected beats hot.
  const DWORD color = !IsEnabled()                     ? info.dwDisabledTextColor
                      : m_bSelected                    ? info.dwSelectedTextColor
                      : (m_uButtonState & UISTATE_HOT) ? info.dwHotTextColor
                                                       : info.dwTextColor;
  // The padding shrinks the item's rectangle on each side: an item from 0 to 200 with 8 left and
  // right gets text from 8 to 192.
  const RECT rc{m_rcItem.left + info.rcTextPadding.left, m_rcItem.top + info.rcTextPadding.top,
                m_rcItem.right - info.rcTextPadding.right, m_rcItem.bottom - info.rcTextPadding.bottom};
  CRenderEngine::DrawText(painter, m_pManager, rc, m_sText, color, info.nFont, info.uTextStyle);
}

QString CListContainerElementUI::GetClass() const { return QStringLiteral("ListContainerElementUI"); }
// This class builds on the horizontal layout and not on CListElementUI, so it has to answer
// "ListItem" itself or ListItemOf would not recognise it as a row.
void* CListContainerElementUI::GetInterface(const QString& name) {
  if (name == u"ListItem") return static_cast<IListItemUI*>(this);
  if (name == u"ListContainerElement") return this;
  return CHorizontalLayoutUI::GetInterface(name);
}
UINT CListContainerElementUI::GetControlFlags() const { return UIFLAG_TABSTOP; }
// Same contract as CListElementUI::Select: only the flag and the repaint, never the list's current
// index.
bool CListContainerElementUI::Select(bool select, bool) {
  m_bSelected = select;
  Invalidate();
  return true;
}
// Events the shared helper refuses, such as the wheel, go on to the layout.
void CListContainerElementUI::DoEvent(TEventUI& event) {
  if (!HandleItemEvent(this, this, m_uButtonState, event)) CHorizontalLayoutUI::DoEvent(event);
}
void CListContainerElementUI::PaintBkColor(QPainter& painter) {
  PaintItemBk(painter, this, m_bSelected, m_uButtonState, m_pOwner ? m_pOwner->GetListInfo() : nullptr);
}
// The children are not measured: a row without a fixed height gets the list's item height.
SIZE CListContainerElementUI::EstimateSize(SIZE) { return ItemSize(m_pOwner, m_cxyFixed); }

// EnsureVisible does nothing without a vertical scroll bar, so the list switches it on from the
// start.
CListUI::CListUI() { EnableScrollBar(true); }

QString CListUI::GetClass() const { return QStringLiteral("ListUI"); }

void* CListUI::GetInterface(const QString& name) {
  if (name == u"List") return this;
  if (name == u"IListOwner") return static_cast<IListOwnerUI*>(this);
  return CVerticalLayoutUI::GetInterface(name);
}

UINT CListUI::GetControlFlags() const { return UIFLAG_TABSTOP; }

bool CListUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CListUI::AddAt(CControlUI* control, int index) {
  // The base class inserts first; if it refuses, owner, selection and indexes stay untouched.
  if (!CVerticalLayoutUI::AddAt(control, index)) return false;
  if (IListItemUI* item = ListItemOf(control)) item->SetOwner(this);
  // Keeps the selection on the same item: with item 2 selected, an insert at 1 makes it 3, and an
  // insert at 3 leaves it at 2.
  if (m_iCurSel >= index) ++m_iCurSel;
  Reindex(index);
  return true;
}

bool CListUI::Remove(CControlUI* control, bool doNotDestroy) {
  const int index = GetItemIndex(control);
  // A negative index means the control is not in this list, and nothing is removed.
  return index >= 0 && CListUI::RemoveAt(index, doNotDestroy);
}

bool CListUI::RemoveAt(int index, bool doNotDestroy) {
  if (!CVerticalLayoutUI::RemoveAt(index, doNotDestroy)) return false;
  // Removing the selected item leaves nothing selected and sends no notification. Removing an
  // earlier one shifts the index, so 4 becomes 3 when item 1 goes.
  if (m_iCurSel == index)
    m_iCurSel = -1;
  else if (m_iCurSel > index)
    --m_iCurSel;
  Reindex(index);
  return true;
}

void CListUI::RemoveAll() {
  // Cleared before the items go, so the index does not refer to a removed item meanwhile.
  m_iCurSel = -1;
  CVerticalLayoutUI::RemoveAll();
}

// Children that are not list items are skipped but still use up a number, so an item's index
// always matches GetItemAt. Items before the given position have not moved and need no update.
void CListUI::Reindex(int from) {
  for (int i = std::max(0, from); i < GetCount(); ++i)
    if (IListItemUI* item = ListItemOf(GetItemAt(i))) item->SetIndex(i);
}

// Items read this structure through the pointer when they paint or are measured, so it must live
// as long as the list.
TListInfoUI* CListUI::GetListInfo() { return &m_ListInfo; }
int CListUI::GetCurSel() const { return m_iCurSel; }

bool CListUI::SelectItem(int index, bool takeFocus, bool triggerEvent) {
  // Selecting the current item again succeeds without a notification, a scroll or a focus change.
  if (index == m_iCurSel) return true;
  const int old = m_iCurSel;
  if (IListItemUI* previous = ListItemOf(GetItemAt(old))) previous->Select(false, false);
  // The old selection is gone before the new target is checked. A negative index thus clears the
  // selection and returns false, and a target that is hidden, disabled or no list item leaves
  // nothing selected.
  m_iCurSel = -1;
  if (index < 0) return false;
  CControlUI* control = GetItemAt(index);
  IListItemUI* item = ListItemOf(control);
  if (!item || !control->IsVisible() || !control->IsEnabled()) return false;
  item->Select(true, false);
  // Set before scrolling, focus and notification, so code they call already gets the new index
  // from GetCurSel.
  m_iCurSel = index;
  EnsureVisible(index);
  if (takeFocus) control->SetFocus();
  // Carries the new index as wParam and the previous one as lParam, which is -1 if nothing was
  // selected.
  if (triggerEvent) SendNotify(QString::fromLatin1(DUI_MSGTYPE_ITEMSELECT), index, old);
  return true;
}

void CListUI::EnsureVisible(int index) {
  CControlUI* control = GetItemAt(index);
  if (!control || !GetVerticalScrollBar()) return;
  const RECT item = control->GetPos();
  const RECT view = ContentRect();
  // Positions already include the scrolling, so the overlap is the distance to scroll. With a view
  // from 0 to 100, an item at 120 to 150 adds 50 to the scroll position, and one whose top is at
  // -20 subtracts 20.
  if (item.top < view.top)
    SetScrollPos(SIZE{0, GetScrollPos().cy - (view.top - item.top)});
  else if (item.bottom > view.bottom)
    SetScrollPos(SIZE{0, GetScrollPos().cy + (item.bottom - view.bottom)});
}

void CListUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_KEYDOWN) {
    // Stays -1 for other keys, which then go to the base class. Up stops at 0 and down at the last
    // item; with nothing selected both lead to item 0. Down or end in an empty list gives -1 as
    // well.
    int target = -1;
    switch (event.wParam) {
      case 0x26: target = std::max(0, m_iCurSel - 1); break;               // up
      case 0x28: target = std::min(GetCount() - 1, m_iCurSel + 1); break;  // down
      case 0x24: target = 0; break;                                        // home
      case 0x23: target = GetCount() - 1; break;                           // end
      default: break;
    }
    if (target >= 0) {
      SelectItem(target, true);
      return;
    }
  }
  CVerticalLayoutUI::DoEvent(event);
}

void CListUI::SetAttribute(const QString& name, const QString& value) {
  // The values are only stored here; items pick them up from GetListInfo.
  TListInfoUI& info = m_ListInfo;
  if (name == u"itemfont")
    info.nFont = attr::Int(name, value);
  else if (name == u"itemalign")
    info.uTextStyle = attr::Align(name, value, info.uTextStyle);
  else if (name == u"itemtextpadding")
    info.rcTextPadding = attr::Rect(name, value);
  else if (name == u"itemtextcolor")
    info.dwTextColor = attr::Color(name, value);
  else if (name == u"itembkcolor")
    info.dwBkColor = attr::Color(name, value);
  else if (name == u"itemselectedtextcolor")
    info.dwSelectedTextColor = attr::Color(name, value);
  else if (name == u"itemselectedbkcolor")
    info.dwSelectedBkColor = attr::Color(name, value);
  else if (name == u"itemhottextcolor")
    info.dwHotTextColor = attr::Color(name, value);
  else if (name == u"itemhotbkcolor")
    info.dwHotBkColor = attr::Color(name, value);
  else if (name == u"itemdisabledtextcolor")
    info.dwDisabledTextColor = attr::Color(name, value);
  else if (name == u"itembkimage")
    info.sBkImage = value;
  else if (name == u"itemselectedimage")
    info.sSelectedImage = value;
  else if (name == u"itemhotimage")
    info.sHotImage = value;
  else if (name == u"itemheight")
    info.nItemHeight = attr::Int(name, value);
  else
    CVerticalLayoutUI::SetAttribute(name, value);
}

}  // namespace dui
