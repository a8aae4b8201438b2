// Containers and layouts: children laid out in a column, a row, as pages, or by position.
#pragma once
#include <dui/control.h>

#include <vector>

namespace dui {

// Keeps child controls in an ordered list and places them inside a parent rectangle. CContainerUI
// holds the list, the inset, the scroll bar and the passing on of state, while derived layouts
// replace LayoutChildren to choose the arrangement. LayoutChildren returns the height its content
// needs, and ProcessScrollBar takes such a height to fit the bar to it. A container and its scroll
// bar point at each other, so both pointers have to be kept in step.
class CScrollBarUI;

class CContainerUI : public CControlUI {
 public:
  CContainerUI();
  ~CContainerUI() override;

  QString GetClass() const override;
  void* GetInterface(const QString& name) override;

  CControlUI* GetItemAt(int index) const;
  int GetItemIndex(CControlUI* control) const;
  bool SetItemIndex(CControlUI* control, int index);
  int GetCount() const;
  // The adding and removing methods are virtual so that a container which remembers a position,
  // such as CTabLayoutUI or CListUI, can correct it when the children shift.
  virtual bool Add(CControlUI* control);
  virtual bool AddAt(CControlUI* control, int index);
  // Removes and deletes the child (unless auto-destroy is off, or doNotDestroy).
  virtual bool Remove(CControlUI* control, bool doNotDestroy = false);
  virtual bool RemoveAt(int index, bool doNotDestroy = false);
  virtual void RemoveAll();
  bool IsAutoDestroy() const;
  // Switching this off leaves removed children alive, and deleting them becomes the caller's duty.
  void SetAutoDestroy(bool autoDestroy);
  CControlUI* FindSubControl(const QString& name);

  RECT GetInset() const;
  void SetInset(RECT inset);
  int GetChildPadding() const;
  void SetChildPadding(int padding);

  void SetVisible(bool visible = true) override;
  // CControlUI keeps this flag apart from the one SetVisible stores, so hiding through it need not
  // overwrite a child's own setting.
  void SetInternVisible(bool visible = true) override;
  void SetEnabled(bool enabled = true) override;
  // Each child holds its own manager pointer, so a new manager has to be handed down through the
  // whole subtree.
  void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
  void SetPos(RECT rc, bool needInvalidate = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const QString& name, const QString& value) override;
  void DoPaint(QPainter& painter, const RECT& rcPaint) override;
  CControlUI* FindControlAt(POINT pt, bool mouseEnabledOnly) override;
  // The base class knows no children, so the walk over descendants, parents first, has to be done
  // here.
  CControlUI* FindControlIf(const std::function<bool(CControlUI*)>& visit) override;

  // Vertical scrolling of content taller than the container.
  void EnableScrollBar(bool enableVertical = true);
  // Null for a container without a scroll bar, so check the result before use.
  CScrollBarUI* GetVerticalScrollBar() const;
  virtual SIZE GetScrollPos() const;
  virtual SIZE GetScrollRange() const;
  virtual void SetScrollPos(SIZE pos);
  void LineUp();
  void LineDown();
  void PageUp();
  void PageDown();
  void HomeUp();
  void EndDown();

 protected:
  // Lays the children out in rc (inset already removed); returns the content height needed.
  virtual int LayoutChildren(RECT rc);
  // Floating children are placed by their own fixed offset, apart from the flow of the other
  // children.
  void SetFloatPos(CControlUI* child);
  RECT ContentRect() const;
  void ProcessScrollBar(RECT rc, int contentHeight);

  std::vector<CControlUI*> m_items;
  RECT m_rcInset{};
  int m_iChildPadding = 0;
  // Alignment of children that leave space over: 0 start, 1 centre, 2 end.
  int m_iChildAlign = 0;   // across: left, center, right
  int m_iChildVAlign = 0;  // down: top, vcenter, bottom
  bool m_bAutoDestroy = true;
  bool m_bScrollProcess = false;
  // Held apart from m_items, so the bar takes no child index.
  CScrollBarUI* m_pVerticalScrollBar = nullptr;
};

class CVerticalLayoutUI : public CContainerUI {
 public:
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;

 protected:
  int LayoutChildren(RECT rc) override;
};

// Although the children run sideways, the result of LayoutChildren is still a height, because
// containers scroll only vertically.
class CHorizontalLayoutUI : public CContainerUI {
 public:
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;

 protected:
  int LayoutChildren(RECT rc) override;
};

// Shows one child at a time over the whole area.
class CTabLayoutUI : public CContainerUI {
 public:
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  bool Remove(CControlUI* control, bool doNotDestroy = false) override;
  void RemoveAll() override;
  int GetCurSel() const;
  // The virtual overload; the one taking a control is not virtual, so special behaviour on a page
  // change belongs here.
  virtual bool SelectItem(int index);
  bool SelectItem(CControlUI* control);
  void SetAttribute(const QString& name, const QString& value) override;

 protected:
  // -1 means no page. This is a position, not a pointer: with page 2 current, inserting a page at
  // 0 moves that same page to 3.
  int m_iCurSel = -1;
};

class CScrollBarUI : public CControlUI {
 public:
  CScrollBarUI();
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  CContainerUI* GetOwner() const;
  void SetOwner(CContainerUI* owner);
  int GetScrollRange() const;
  void SetScrollRange(int range);
  int GetScrollPos() const;
  void SetScrollPos(int pos);
  int GetLineSize() const;
  void SetLineSize(int size);
  RECT GetThumbRect() const;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const QString& name, const QString& value) override;
  void PaintStatusImage(QPainter& painter) override;

 private:
  CContainerUI* m_pOwner = nullptr;
  int m_nRange = 100;
  int m_nScrollPos = 0;
  int m_nLineSize = 24;
  UINT m_uThumbState = 0;
  int m_nDragOffset = 0;
  // The top byte is alpha, so the rail starts fully transparent while the thumb, at 0xFF, is
  // opaque.
  DWORD m_dwRailColor = 0x00000000;
  DWORD m_dwThumbColor = 0xFFC8CACF;
  DWORD m_dwThumbHotColor = 0xFFA0A3AA;
  QString m_sThumbNormalImage;
  QString m_sThumbHotImage;
  QString m_sThumbPushedImage;
  QString m_sRailImage;
};

}  // namespace dui
