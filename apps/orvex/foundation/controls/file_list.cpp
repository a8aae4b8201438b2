// The file list: entries and nodes, loading in three modes, removal and the scroll events.
#include "controls/file_list.h"

#include <dui/paint_manager.h>

#include "logger.h"
#include "program_messages.h"
#include "public_data.h"
#include "thumbnail_pool.h"

CMyDuiListviewUI::CMyDuiListviewUI() = default;

CMyDuiListviewUI::~CMyDuiListviewUI() {
  // Raised first because the node loop in AddListItemInThread tests it in every round. Thumbnail
  // loading is stopped before the entries go, and the lock waits for a LoadItems that is still
  // changing them.
  closing = 1;
  StopThumbnailLoading();
  std::lock_guard lock(listLock);
  if (m_pManager) m_pManager->RemoveMessageFilter(this);
  entries.clear();
}

QString CMyDuiListviewUI::GetClass() const { return QStringLiteral("MyDuiListviewUI"); }

void* CMyDuiListviewUI::GetInterface(const QString& name) {
  if (name == u"MyDuiListview") return this;
  return CTreeViewUI::GetInterface(name);
}

void CMyDuiListviewUI::SetManager(dui::CPaintManagerUI* manager, dui::CControlUI* parent, bool init) {
  // The list must be a filter of one manager only, so it leaves the old one before the base class
  // replaces m_pManager.
  if (m_pManager && m_pManager != manager) m_pManager->RemoveMessageFilter(this);
  CTreeViewUI::SetManager(manager, parent, init);
  if (manager) manager->AddMessageFilter(this);
}

// Every node gets a generation number: a finished thumbnail reaches a node only while it still
// carries the number its request named.
bool CMyDuiListviewUI::AddAt(dui::CControlUI* control, int index) {
  // The number is raised before use, so the first node gets 1. A control that is added again gets
  // a fresh number, and results meant for its earlier stay no longer match.
  if (control) control->SetTag(++m_nextGeneration);
  if (auto* node =
          static_cast<dui::CTreeNodeUI*>(control ? control->GetInterface(QStringLiteral("TreeNode")) : nullptr)) {
    ApplyNormalLook(node);
  }
  const bool added = CTreeViewUI::AddAt(control, index);
  // Taken from GetCount instead of being stepped by one, so the copy for other threads is also
  // right when the base class adds nothing.
  m_itemCount = GetCount();
  return added;
}

bool CMyDuiListviewUI::Remove(dui::CControlUI* control, bool doNotDestroy) {
  const bool removed = CTreeViewUI::Remove(control, doNotDestroy);
  m_itemCount = GetCount();
  return removed;
}

void CMyDuiListviewUI::RemoveAll() {
  CTreeViewUI::RemoveAll();
  m_itemCount = 0;
}

dui::CTreeNodeUI* CMyDuiListviewUI::GetNode(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return static_cast<dui::CTreeNodeUI*>(GetItemAt(index)->GetInterface(QStringLiteral("TreeNode")));
}

// An entry's index is its position in paths, so paths must be the full list even when appending,
// not just the new files.
void CMyDuiListviewUI::AddEntries(const std::vector<std::u16string>& paths, std::size_t from) {
  for (std::size_t i = from; i < paths.size(); ++i) {
    entries.push_back(stu_ListItem{static_cast<int>(i), 0, paths[i], this});
  }
}

void CMyDuiListviewUI::RemoveNodesFrom(int first) {
  // Goes from the end, so that a removal does not shift the nodes still to be visited.
  for (int i = GetCount() - 1; i >= first; --i) RemoveAt(i);
  if (entries.size() > static_cast<std::size_t>(std::max(0, first))) entries.resize(std::max(0, first));
}

void CMyDuiListviewUI::LoadItems(const std::vector<std::u16string>& paths, int thumbnails, int mode) {
  {
    std::lock_guard lock(listLock);
    closing = 0;
    showThumbnails = thumbnails;
    loadMode = mode;
    if (mode == 0) {
      lastScrollPos = -1;
      entries.clear();
      RemoveAll();
      AddEntries(paths, 0);
    } else if (mode == 2) {
      // With five nodes in the list, appending takes paths[5] and onwards.
      AddEntries(paths, static_cast<std::size_t>(GetCount()));
    } else if (mode == 1) {
      // With node 2 selected, start is 3: nodes 0 to 2 stay and the rest is rebuilt from paths[3].
      // A selection of -1 gives 0, which replaces the whole list.
      const int start = std::max(0, GetCurSel() + 1);
      RemoveNodesFrom(start);
      AddEntries(paths, static_cast<std::size_t>(start));
    }
  }
  // Called after the block has released listLock; it reads the entries just filled in.
  AddListItemInThread();
}

void CMyDuiListviewUI::AddListItemInThread() {
  try {
    m_bBuilding = true;
    // Entry i belongs to node i, so the present node count is also the first entry without a node.
    // This lets one loop serve all three modes.
    for (std::size_t i = static_cast<std::size_t>(GetCount()); i < entries.size() && closing == 0; ++i) {
      auto* node = new dui::CTreeNodeUI;
      if (CPublicData::CreateFileTreeNode(entries[i].path, node, showThumbnails, this) != 0) delete node;
    }
    m_bBuilding = false;
    if (showThumbnails) RefreshVisibleThumbnails();
  } catch (const std::exception&) {
    // Nodes made before the exception stay, and the messages below still go out, so the window is
    // told that imports are allowed again after a failure too.
    m_bBuilding = false;
    g_logger.LogError("[%s--%d]---AddListItemInThread Error---LastError:%d", "AddListItemInThread", __LINE__, errno);
  }
  const HWND window = m_pManager ? m_pManager->GetPaintWindow() : nullptr;
  if (!window) return;
  dui::PostMessage(window, kMsgImportsAllowed, 0, 0);
  if (selectAfterLoad) {
    dui::PostMessage(window, kMsgSelectCurrentPage, 0, 0);
    // The request holds for one load only and is used up here.
    selectAfterLoad = 0;
  }
}

// The entry is stored only once its node exists, so a file whose node cannot be made leaves no
// entry behind. The owner is set anew because the entry was made elsewhere.
void CMyDuiListviewUI::AddEntryNode(const stu_ListItem& entry, int thumbnails) {
  auto* node = new dui::CTreeNodeUI;
  if (CPublicData::CreateFileTreeNode(entry.path, node, thumbnails, this) != 0) {
    delete node;
    return;
  }
  entries.push_back(entry);
  entries.back().owner = this;
}

void CMyDuiListviewUI::RemoveItem(int index) {
  if (index < 0 || index >= GetCount()) return;
  RemoveAt(index);
  if (static_cast<std::size_t>(index) < entries.size()) entries.erase(entries.begin() + index);
  // Later entries move up by one and are renumbered to match: after removing 1 from 0 to 3, the
  // former 2 and 3 become 1 and 2.
  for (std::size_t i = static_cast<std::size_t>(index); i < entries.size(); ++i) entries[i].index = static_cast<int>(i);
  RefreshVisibleThumbnails();
}

void CMyDuiListviewUI::DoEvent(dui::TEventUI& event) {
  // The base class scrolls first, so OnScroll already finds the new position.
  CTreeViewUI::DoEvent(event);
  switch (event.Type) {
    case dui::UIEVENT_KEYDOWN:
      if (event.wParam == dui::VK_PRIOR || event.wParam == dui::VK_NEXT || event.wParam == dui::VK_END ||
          event.wParam == dui::VK_HOME) {
        OnScroll(false);
      }
      break;
    case dui::UIEVENT_BUTTONUP:
    case dui::UIEVENT_SCROLLWHEEL: OnScroll(false); break;
    default: break;
  }
}
