// Tree nodes and the tree view: the fold button, folding whole branches, indents and child nodes.
#include <dui/paint_manager.h>
#include <dui/render.h>
#include <dui/treeview.h>

#include "attributes.h"

#include <QPainter>
#include <QPainterPath>

namespace dui {

namespace {
// The node's fold button: a chevron unless the skin gives images; clicking folds or unfolds the node.
class FolderButton : public CCheckBoxUI {
 public:
  explicit FolderButton(CTreeNodeUI* node) : m_node(node) { m_rcTextPadding = RECT{}; }
  // Calls the basic control's Activate, passing over the check box's own. Expand then sets this
  // button's selected state, so the button and the node cannot disagree.
  bool Activate() override {
    if (!CControlUI::Activate()) return false;
    m_node->Expand(!m_node->IsExpanded());
    return true;
  }
  void PaintStatusImage(QPainter& painter) override {
    // With skin images the option's painting chooses by selected state, and selected means folded
    // here.
    if (!m_sNormalImage.isEmpty() || !m_sSelectedImage.isEmpty()) return COptionUI::PaintStatusImage(painter);
    // A node without children draws no chevron, but the button keeps its width so that texts line
    // up.
    if (!m_node->IsHasChild()) return;
    const qreal cx = (m_rcItem.left + m_rcItem.right) / 2.0, cy = (m_rcItem.top + m_rcItem.bottom) / 2.0;
    QPainterPath chevron;
    if (m_node->IsExpanded()) {
      chevron.moveTo(cx - 4, cy - 2), chevron.lineTo(cx, cy + 2), chevron.lineTo(cx + 4, cy - 2);
    } else {
      chevron.moveTo(cx - 2, cy - 4), chevron.lineTo(cx + 2, cy), chevron.lineTo(cx - 2, cy + 4);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ToQColor((m_uButtonState & UISTATE_HOT) ? 0xFFFF973A : 0xFF808080), 1.5));
    painter.drawPath(chevron);
    painter.restore();
  }

 private:
  CTreeNodeUI* m_node;
};

// Shows or hides every node below node, following the fold state of each level.
void ApplyFold(const CTreeNodeUI* node, bool shown) {
  for (int i = 0; i < node->GetCountChild(); ++i) {
    CTreeNodeUI* child = node->GetChildNode(i);
    // The qualified call changes this child alone; CTreeNodeUI::SetVisible would walk the branch
    // again at every level.
    child->CControlUI::SetVisible(shown);
    static_cast<CContainerUI*>(child)->CContainerUI::SetInternVisible(true);
    // A node shows only if every level above it is unfolded. With B folded inside A, unfolding A
    // shows B but leaves B's children hidden.
    ApplyFold(child, shown && child->IsExpanded());
  }
}
}  // namespace

// Builds the row from left to right: indent, fold button, check box, text. Of these parts only the
// fold button and the check box keep mouse input.
CTreeNodeUI::CTreeNodeUI(CTreeNodeUI* parentNode) {
  m_cxyFixed.cy = 30;
  m_pHoriz = new CHorizontalLayoutUI;
  m_pIndent = new CControlUI;
  m_pIndent->SetMouseEnabled(false);
  m_pFolderButton = new FolderButton(this);
  m_pFolderButton->SetFixedWidth(20);
  m_pCheckBox = new CCheckBoxUI;
  m_pCheckBox->SetFixedWidth(22);
  // Hidden until the tree view or SetVisibleCheckBtn asks for it.
  m_pCheckBox->SetVisible(false);
  m_pItemButton = new CButtonUI;
  m_pItemButton->SetMouseEnabled(false);
  m_pItemButton->SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
  m_pItemButton->SetTextPadding(RECT{4, 0, 4, 0});
  m_pHoriz->SetMouseEnabled(false);
  m_pHoriz->Add(m_pIndent);
  m_pHoriz->Add(m_pFolderButton);
  m_pHoriz->Add(m_pCheckBox);
  m_pHoriz->Add(m_pItemButton);
  CListContainerElementUI::AddAt(m_pHoriz, 0);
  // Must come last: joining the parent updates this node's indent and may put it in the view,
  // which needs the parts above.
  if (parentNode) parentNode->AddChildNode(this);
}

CTreeNodeUI::~CTreeNodeUI() {
  // Clears the links in both directions so no relative keeps a dangling pointer. The children
  // themselves are not deleted here.
  if (m_pParentTreeNode) std::erase(m_pParentTreeNode->m_children, this);
  for (CTreeNodeUI* child : m_children) child->m_pParentTreeNode = nullptr;
}

QString CTreeNodeUI::GetClass() const { return QStringLiteral("TreeNodeUI"); }

void* CTreeNodeUI::GetInterface(const QString& name) {
  if (name == u"TreeNode") return this;
  return CListContainerElementUI::GetInterface(name);
}

void CTreeNodeUI::DoEvent(TEventUI& event) {
  // A double click on the row works like the fold button, but only for an enabled node with
  // children.
  if (event.Type == UIEVENT_DBLCLICK && IsEnabled() && IsHasChild()) Expand(!m_bExpanded);
  CListContainerElementUI::DoEvent(event);
}

bool CTreeNodeUI::Add(CControlUI* control) {
  // Tree nodes become children in the tree; other controls become content of this row.
  if (auto* node = static_cast<CTreeNodeUI*>(control ? control->GetInterface(QStringLiteral("TreeNode")) : nullptr))
    return AddChildNode(node);
  return CListContainerElementUI::Add(control);
}

bool CTreeNodeUI::AddAt(CControlUI* control, int index) {
  // A node joins after the existing children, so the index counts only for other controls.
  if (auto* node = static_cast<CTreeNodeUI*>(control ? control->GetInterface(QStringLiteral("TreeNode")) : nullptr))
    return AddChildNode(node);
  return CListContainerElementUI::AddAt(control, index);
}

bool CTreeNodeUI::Remove(CControlUI* control, bool doNotDestroy) {
  if (auto* node = static_cast<CTreeNodeUI*>(control ? control->GetInterface(QStringLiteral("TreeNode")) : nullptr))
    return RemoveChildNode(node);
  return CListContainerElementUI::Remove(control, doNotDestroy);
}

void CTreeNodeUI::SetVisible(bool visible) {
  CListContainerElementUI::SetVisible(visible);
  // Hiding a node hides its whole branch; showing it brings back only the levels that are
  // unfolded.
  ApplyFold(this, visible && m_bExpanded);
}

void CTreeNodeUI::SetAttribute(const QString& name, const QString& value) {
  if (name == u"text")
    SetItemText(value);
  else if (name == u"horizattr")
    m_pHoriz->ApplyAttributeList(value);
  else if (name == u"folderattr")
    m_pFolderButton->ApplyAttributeList(value);
  else if (name == u"checkboxattr")
    m_pCheckBox->ApplyAttributeList(value);
  else if (name == u"itemattr")
    m_pItemButton->ApplyAttributeList(value);
  else if (name == u"itemtextcolor")
    SetItemTextColor(attr::Color(name, value));
  else if (name == u"expand")
    Expand(attr::Bool(name, value));
  else if (name == u"checked")
    SetCheckBoxSelected(attr::Bool(name, value));
  else
    CListContainerElementUI::SetAttribute(name, value);
}

bool CTreeNodeUI::Select(bool select, bool triggerEvent) {
  CListContainerElementUI::Select(select, triggerEvent);
  m_pItemButton->SetTextColor(select ? 0xFF202020 : 0);
  return true;
}

bool CTreeNodeUI::AddChildNode(CTreeNodeUI* node) {
  // A node that already has a parent is refused, so it must be detached first, as SetParentNode
  // does.
  if (!node || node == this || node->m_pParentTreeNode) return false;
  // Both links come before the next steps: UpdateIndent counts the parents, and InsertNodeItems
  // looks up the parent and its descendants to find the row.
  node->m_pParentTreeNode = this;
  m_children.push_back(node);
  node->UpdateIndent();
  // Outside a view the node is only linked; its row is made when the branch is added to one.
  if (m_pTreeView) m_pTreeView->InsertNodeItems(node);
  node->CControlUI::SetVisible(IsVisible() && m_bExpanded);
  // The first child makes the chevron appear.
  m_pFolderButton->Invalidate();
  return true;
}

bool CTreeNodeUI::RemoveChildNode(CTreeNodeUI* node) {
  if (!node || node->m_pParentTreeNode != this) return false;
  // In a view the rows of the whole branch must go too, so the view does the removal and the
  // unlinking.
  if (m_pTreeView) return m_pTreeView->Remove(node);
  std::erase(m_children, node);
  node->m_pParentTreeNode = nullptr;
  delete node;
  return true;
}

int CTreeNodeUI::GetCountChild() const { return static_cast<int>(m_children.size()); }
CTreeNodeUI* CTreeNodeUI::GetChildNode(int index) const {
  return index >= 0 && index < GetCountChild() ? m_children[index] : nullptr;
}
bool CTreeNodeUI::IsHasChild() const { return !m_children.empty(); }

int CTreeNodeUI::GetTreeLevel() const {
  int level = 0;
  // Counts the ancestors, so a top-level node has level 0.
  for (const CTreeNodeUI* p = m_pParentTreeNode; p; p = p->m_pParentTreeNode) ++level;
  return level;
}

CTreeNodeUI* CTreeNodeUI::GetParentNode() const { return m_pParentTreeNode; }

void CTreeNodeUI::SetParentNode(CTreeNodeUI* parentNode) {
  if (parentNode == m_pParentTreeNode) return;
  if (m_pParentTreeNode) std::erase(m_pParentTreeNode->m_children, this);
  // AddChildNode refuses a node whose parent is still set. With a null parent the node stays at
  // top level.
  m_pParentTreeNode = nullptr;
  if (parentNode) parentNode->AddChildNode(this);
}

CTreeViewUI* CTreeNodeUI::GetTreeView() const { return m_pTreeView; }

void CTreeNodeUI::SetTreeView(CTreeViewUI* treeView) {
  m_pTreeView = treeView;
  if (treeView) {
    // A node joining a view takes over the view's current button settings, replacing its own.
    m_pFolderButton->SetVisible(treeView->GetVisibleFolderBtn());
    m_pCheckBox->SetVisible(treeView->GetVisibleCheckBtn());
  }
  // The view may use another indent step than the default.
  UpdateIndent();
}

void CTreeNodeUI::UpdateIndent() {
  // Uses 16 per level until the node is in a view: level 2 is then indented by 32.
  const int indent = m_pTreeView ? m_pTreeView->GetIndent() : 16;
  // A width of 0 would mean "share the free space": top-level nodes hide the indent instead.
  m_pIndent->SetFixedWidth(GetTreeLevel() * indent);
  m_pIndent->SetVisible(GetTreeLevel() > 0);
  // The children's levels depend on this one, so the whole branch is measured again.
  for (CTreeNodeUI* child : m_children) child->UpdateIndent();
}

void CTreeNodeUI::SetItemText(const QString& text) {
  m_sText = text;
  m_pItemButton->SetText(text);
}
QString CTreeNodeUI::GetItemText() const { return m_pItemButton->GetText(); }
void CTreeNodeUI::SetItemTextColor(DWORD color) { m_pItemButton->SetTextColor(color); }
bool CTreeNodeUI::IsExpanded() const { return m_bExpanded; }

void CTreeNodeUI::Expand(bool expand) {
  // Setting the same state again does nothing and sends no notification.
  if (m_bExpanded == expand) return;
  m_bExpanded = expand;
  // The button's selected state stands for folded, hence the negation.
  m_pFolderButton->Selected(!expand, false);
  // Unfolding a node that is itself hidden must not show its children.
  ApplyFold(this, IsVisible() && expand);
  if (m_pTreeView) m_pTreeView->NeedUpdate();
  // The notification carries 1 for unfolded and 0 for folded.
  if (m_pManager) m_pManager->SendNotify(this, QString::fromLatin1(DUI_MSGTYPE_ITEMEXPAND), expand ? 1 : 0);
  Invalidate();
}

void CTreeNodeUI::SetVisibleFolderBtn(bool visible) { m_pFolderButton->SetVisible(visible); }
bool CTreeNodeUI::GetVisibleFolderBtn() const { return m_pFolderButton->IsOwnVisible(); }
void CTreeNodeUI::SetVisibleCheckBtn(bool visible) { m_pCheckBox->SetVisible(visible); }
bool CTreeNodeUI::GetVisibleCheckBtn() const { return m_pCheckBox->IsOwnVisible(); }
bool CTreeNodeUI::IsCheckBoxSelected() const { return m_pCheckBox->IsSelected(); }
void CTreeNodeUI::SetCheckBoxSelected(bool selected) { m_pCheckBox->Selected(selected); }
CHorizontalLayoutUI* CTreeNodeUI::GetTreeNodeHoriznotal() const { return m_pHoriz; }
CCheckBoxUI* CTreeNodeUI::GetFolderButton() const { return m_pFolderButton; }
CCheckBoxUI* CTreeNodeUI::GetCheckBox() const { return m_pCheckBox; }
CButtonUI* CTreeNodeUI::GetItemButton() const { return m_pItemButton; }

// Lists each node before its own descendants, the order of the rows in the view: for A with
// children B and D, and C below B, it gives B, C, D. Adding and removing branches rely on this
// order.
std::vector<CTreeNodeUI*> CTreeNodeUI::GetDescendants() const {
  std::vector<CTreeNodeUI*> nodes;
  for (CTreeNodeUI* child : m_children) {
    nodes.push_back(child);
    const std::vector<CTreeNodeUI*> below = child->GetDescendants();
    nodes.insert(nodes.end(), below.begin(), below.end());
  }
  return nodes;
}

CTreeViewUI::CTreeViewUI() { m_ListInfo.dwSelectedBkColor = 0x2AFFA302; }

QString CTreeViewUI::GetClass() const { return QStringLiteral("TreeViewUI"); }

void* CTreeViewUI::GetInterface(const QString& name) {
  if (name == u"TreeView") return this;
  return CListUI::GetInterface(name);
}

bool CTreeViewUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CTreeViewUI::AddAt(CControlUI* control, int index) {
  auto* node = static_cast<CTreeNodeUI*>(control ? control->GetInterface(QStringLiteral("TreeNode")) : nullptr);
  // Anything but a tree node is an ordinary list item.
  if (!node) return CListUI::AddAt(control, index);
  if (!CListUI::AddAt(node, index)) return false;
  node->SetTreeView(this);
  // The branch may have been built before it came to the view, so its descendants get the rows
  // right after the node. Each is told its view, so children added later insert themselves.
  int next = index + 1;
  for (CTreeNodeUI* below : node->GetDescendants()) {
    CListUI::AddAt(below, next++);
    below->SetTreeView(this);
  }
  return true;
}

void CTreeViewUI::InsertNodeItems(CTreeNodeUI* node) {
  CTreeNodeUI* parent = node->GetParentNode();
  // A node without a parent goes to the end.
  int index = GetCount();
  if (parent) {
    // After the parent's last descendant that is already in the view.
    index = GetItemIndex(parent) + 1;
    for (CTreeNodeUI* below : parent->GetDescendants()) {
      // AddChildNode has already linked the new node, so it turns up among the descendants though
      // it has no row yet.
      if (below == node) continue;
      const int at = GetItemIndex(below);
      // Ends just past the lowest row of the branch: a parent at row 3 with descendants at 4 and 5
      // gives 6.
      if (at >= index) index = at + 1;
    }
  }
  AddAt(node, index);
}

bool CTreeViewUI::Remove(CControlUI* control, bool doNotDestroy) {
  auto* node = static_cast<CTreeNodeUI*>(control ? control->GetInterface(QStringLiteral("TreeNode")) : nullptr);
  if (!node) return CListUI::Remove(control, doNotDestroy);
  const std::vector<CTreeNodeUI*> below = node->GetDescendants();
  // Backwards, so each node goes before its parent and no destructor meets a deleted relative. The
  // list was copied first because removal changes the children it was made from.
  for (auto it = below.rbegin(); it != below.rend(); ++it) CListUI::Remove(*it, doNotDestroy);
  // Takes the node out of its parent's children before its row goes, so the parent no longer
  // counts it.
  node->SetParentNode(nullptr);
  return CListUI::Remove(node, doNotDestroy);
}

bool CTreeViewUI::RemoveAt(int index, bool doNotDestroy) {
  CControlUI* control = GetItemAt(index);
  // Goes through Remove so the branch goes with its node; an index without an item gives false.
  return control && Remove(control, doNotDestroy);
}

void CTreeViewUI::SetAttribute(const QString& name, const QString& value) {
  if (name == u"visiblefolderbtn")
    SetVisibleFolderBtn(attr::Bool(name, value));
  else if (name == u"visiblecheckbtn")
    SetVisibleCheckBtn(attr::Bool(name, value));
  else if (name == u"indent")
    m_nIndent = attr::Int(name, value);
  else
    CListUI::SetAttribute(name, value);
}

void CTreeViewUI::SetVisibleFolderBtn(bool visible) {
  // Kept for nodes that join later, which read it in SetTreeView; the loop updates those already
  // present and passes over other items.
  m_bVisibleFolderBtn = visible;
  for (int i = 0; i < GetCount(); ++i)
    if (auto* node = static_cast<CTreeNodeUI*>(GetItemAt(i)->GetInterface(QStringLiteral("TreeNode"))))
      node->SetVisibleFolderBtn(visible);
}
bool CTreeViewUI::GetVisibleFolderBtn() const { return m_bVisibleFolderBtn; }

void CTreeViewUI::SetVisibleCheckBtn(bool visible) {
  // Works as for the fold buttons: stored for later nodes, applied now to the present ones.
  m_bVisibleCheckBtn = visible;
  for (int i = 0; i < GetCount(); ++i)
    if (auto* node = static_cast<CTreeNodeUI*>(GetItemAt(i)->GetInterface(QStringLiteral("TreeNode"))))
      node->SetVisibleCheckBtn(visible);
}
bool CTreeViewUI::GetVisibleCheckBtn() const { return m_bVisibleCheckBtn; }
// Nodes read this step when UpdateIndent runs, for example on joining the view.
int CTreeViewUI::GetIndent() const { return m_nIndent; }

}  // namespace dui
