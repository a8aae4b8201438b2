// A list whose items form a tree: each node has a fold button, a check box and a text button.
#pragma once
#include <dui/list.h>

namespace dui {

class CTreeViewUI;

class CTreeNodeUI : public CListContainerElementUI {
 public:
  explicit CTreeNodeUI(CTreeNodeUI* parentNode = nullptr);
  ~CTreeNodeUI() override;
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  void DoEvent(TEventUI& event) override;
  // A CTreeNodeUI is added as a child node; anything else joins the node's own row.
  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  bool Remove(CControlUI* control, bool doNotDestroy = false) override;
  void SetVisible(bool visible = true) override;
  void SetAttribute(const QString& name, const QString& value) override;
  bool Select(bool select = true, bool triggerEvent = true) override;

  bool AddChildNode(CTreeNodeUI* node);
  bool RemoveChildNode(CTreeNodeUI* node);
  int GetCountChild() const;
  CTreeNodeUI* GetChildNode(int index) const;
  bool IsHasChild() const;
  int GetTreeLevel() const;
  CTreeNodeUI* GetParentNode() const;
  void SetParentNode(CTreeNodeUI* parentNode);
  CTreeViewUI* GetTreeView() const;
  void SetTreeView(CTreeViewUI* treeView);

  void SetItemText(const QString& text);
  QString GetItemText() const;
  void SetItemTextColor(DWORD color);
  bool IsExpanded() const;
  void Expand(bool expand = true);
  void SetVisibleFolderBtn(bool visible);
  bool GetVisibleFolderBtn() const;
  void SetVisibleCheckBtn(bool visible);
  bool GetVisibleCheckBtn() const;
  bool IsCheckBoxSelected() const;
  void SetCheckBoxSelected(bool selected);
  CHorizontalLayoutUI* GetTreeNodeHoriznotal() const;
  CCheckBoxUI* GetFolderButton() const;
  CCheckBoxUI* GetCheckBox() const;
  CButtonUI* GetItemButton() const;
  // Every node below this one, depth first.
  std::vector<CTreeNodeUI*> GetDescendants() const;

 private:
  void UpdateIndent();
  CTreeNodeUI* m_pParentTreeNode = nullptr;
  CTreeViewUI* m_pTreeView = nullptr;
  CHorizontalLayoutUI* m_pHoriz = nullptr;
  CControlUI* m_pIndent = nullptr;
  CCheckBoxUI* m_pFolderButton = nullptr;
  CCheckBoxUI* m_pCheckBox = nullptr;
  CButtonUI* m_pItemButton = nullptr;
  std::vector<CTreeNodeUI*> m_children;
  bool m_bExpanded = true;
};

class CTreeViewUI : public CListUI {
 public:
  CTreeViewUI();
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  bool Remove(CControlUI* control, bool doNotDestroy = false) override;
  bool RemoveAt(int index, bool doNotDestroy = false) override;
  void SetAttribute(const QString& name, const QString& value) override;
  void SetVisibleFolderBtn(bool visible);
  bool GetVisibleFolderBtn() const;
  void SetVisibleCheckBtn(bool visible);
  bool GetVisibleCheckBtn() const;
  int GetIndent() const;
  // Places a node (and its descendants) into the flat item list after its parent's subtree.
  void InsertNodeItems(CTreeNodeUI* node);

 private:
  bool m_bVisibleFolderBtn = true;
  bool m_bVisibleCheckBtn = false;
  int m_nIndent = 16;
};

}  // namespace dui
