// Lists of selectable items, and the drop-down combo box built on the same items.
#pragma once
#include <dui/basic_controls.h>
#include <dui/containers.h>

namespace dui {

// Connects selectable items with the control that holds them through two interfaces: IListItemUI
// gives an item its place and selection, and IListOwnerUI gives it shared looks and somewhere to
// send selection requests and events. CListUI and CComboUI both implement the owner side, so the
// same item classes work in either. The owner remembers the current selection as an index, and
// each item stores its own index and selected flag, so these have to be kept in agreement whenever
// items are added, removed or selected.
class CListUI;

// Looks shared by every item of one list.
struct TListInfoUI {
  int nFont = -1;
  // Works out to 0x8024: one line, centred vertically, left aligned, with an ellipsis where the
  // text is cut.
  UINT uTextStyle = DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
  RECT rcTextPadding{8, 0, 8, 0};
  DWORD dwTextColor = 0xFF202020;
  DWORD dwBkColor = 0;
  DWORD dwSelectedTextColor = 0xFF202020;
  // The alpha byte 0x2A is 42 of 255, about 16 percent, so this tints the row and lets what lies
  // beneath show through.
  DWORD dwSelectedBkColor = 0x2AFFA302;
  DWORD dwHotTextColor = 0xFF202020;
  DWORD dwHotBkColor = 0xFFF4F5F7;
  DWORD dwDisabledTextColor = 0xFFA0A0A0;
  QString sBkImage;
  QString sSelectedImage;
  QString sHotImage;
  int nItemHeight = 30;
};

// What a list asks of its items.
class IListOwnerUI {
 public:
  virtual ~IListOwnerUI() = default;
  // Returns a pointer to looks shared by all items, so a change made through it affects the whole
  // list and not one row.
  virtual TListInfoUI* GetListInfo() = 0;
  virtual int GetCurSel() const = 0;
  virtual bool SelectItem(int index, bool takeFocus = false, bool triggerEvent = true) = 0;
  // Has the same signature as CControlUI::DoEvent, so one override in CListUI or CComboUI serves
  // both bases, and an item can pass an event on without knowing the owner's class.
  virtual void DoEvent(TEventUI& event) = 0;
};

// What a list asks of each item; GetInterface("ListItem") gives it.
class IListItemUI {
 public:
  virtual ~IListItemUI() = default;
  virtual int GetIndex() const = 0;
  virtual void SetIndex(int index) = 0;
  virtual IListOwnerUI* GetOwner() const = 0;
  virtual void SetOwner(IListOwnerUI* owner) = 0;
  virtual bool IsSelected() const = 0;
  virtual bool Select(bool select = true, bool triggerEvent = true) = 0;
};

IListItemUI* ListItemOf(CControlUI* control);

// The state every list item keeps: its place, its list, selection and hover.
class CListItemStateUI : public IListItemUI {
 public:
  int GetIndex() const override;
  void SetIndex(int index) override;
  IListOwnerUI* GetOwner() const override;
  void SetOwner(IListOwnerUI* owner) override;
  bool IsSelected() const override;

 protected:
  int m_iIndex = -1;
  bool m_bSelected = false;
  UINT m_uButtonState = 0;
  // Null until SetOwner is called, so an item outside a list has no shared looks to read.
  IListOwnerUI* m_pOwner = nullptr;
};

class CListElementUI : public CControlUI, public CListItemStateUI {
 public:
  QString GetClass() const override;
  // The result is a void pointer, so "ListItem" has to be answered with this converted to
  // IListItemUI first: that base lies at a different address from the CControlUI base, and a cast
  // back from void adjusts nothing.
  void* GetInterface(const QString& name) override;
  UINT GetControlFlags() const override;
  // The item's m_bSelected and the owner's current index record the same fact. Going through the
  // owner's SelectItem lets the previously selected item be cleared too.
  bool Select(bool select = true, bool triggerEvent = true) override;
  void DoEvent(TEventUI& event) override;
  void PaintBkColor(QPainter& painter) override;
  void SetAttribute(const QString& name, const QString& value) override;
  SIZE EstimateSize(SIZE available) override;
};

// Adds only the text; background, selection and events stay as in CListElementUI.
class CListLabelElementUI : public CListElementUI {
 public:
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  void PaintText(QPainter& painter) override;
};

// An item that holds child controls (a row with an icon, texts, buttons).
class CListContainerElementUI : public CHorizontalLayoutUI, public CListItemStateUI {
 public:
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  UINT GetControlFlags() const override;
  // This class shares only CListItemStateUI with CListElementUI, so a change to selection or event
  // handling there has to be repeated here.
  bool Select(bool select = true, bool triggerEvent = true) override;
  void DoEvent(TEventUI& event) override;
  void PaintBkColor(QPainter& painter) override;
  SIZE EstimateSize(SIZE available) override;
};

class CListUI : public CVerticalLayoutUI, public IListOwnerUI {
 public:
  CListUI();
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  UINT GetControlFlags() const override;
  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  bool Remove(CControlUI* control, bool doNotDestroy = false) override;
  bool RemoveAt(int index, bool doNotDestroy = false) override;
  void RemoveAll() override;
  TListInfoUI* GetListInfo() override;
  int GetCurSel() const override;
  bool SelectItem(int index, bool takeFocus = false, bool triggerEvent = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const QString& name, const QString& value) override;
  void EnsureVisible(int index);

 protected:
  // Items before from keep their numbers. After an insertion at 2 into a list of five, the items
  // now at 2 to 5 need new ones.
  void Reindex(int from);
  TListInfoUI m_ListInfo;
  // -1 means nothing is selected. Removing item 1 while item 3 is selected leaves the same item at
  // 2, so removal has to adjust this.
  int m_iCurSel = -1;
};

// A closed box showing the selected item; clicking drops the item list down.
class CComboUI : public CContainerUI, public IListOwnerUI {
 public:
  CComboUI();
  ~CComboUI() override;
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  UINT GetControlFlags() const override;
  QString GetText() const override;
  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  bool Remove(CControlUI* control, bool doNotDestroy = false) override;
  void RemoveAll() override;
  TListInfoUI* GetListInfo() override;
  int GetCurSel() const override;
  bool SelectItem(int index, bool takeFocus = false, bool triggerEvent = true) override;
  bool Activate() override;
  bool IsDroppedDown() const;
  void CloseDropDown();
  void SetPos(RECT rc, bool needInvalidate = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const QString& name, const QString& value) override;
  // The picture of the closed box, drawn over the background and under the text.
  QString GetNormalImage() const;
  void SetNormalImage(const QString& image);
  void DoPaint(QPainter& painter, const RECT& rcPaint) override;
  // The items are the combo's children but belong to the drop-down, so a hit on the closed box
  // cannot simply be looked up among them.
  CControlUI* FindControlAt(POINT pt, bool mouseEnabledOnly) override;

 private:
  // Only declared here, so users of the header do not depend on how the drop-down is built.
  class DropDown;
  void Reindex();
  TListInfoUI m_ListInfo;
  int m_iCurSel = -1;
  UINT m_uButtonState = 0;
  DWORD m_dwTextColor = 0xFF202020;
  // The right side keeps 24 against 8 on the left, so a box 100 wide leaves 68 for the text.
  RECT m_rcTextPadding{8, 0, 24, 0};
  int m_iFont = -1;
  DropDown* m_pDropDown = nullptr;
  QString m_sNormalImage;
};

}  // namespace dui
