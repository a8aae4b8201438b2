// Check-state queries and selection changes of the file list.
#include "page_selection.h"

#include <dui/basic_controls.h>
#include <dui/find_control.h>
#include <dui/paint_manager.h>

#include <algorithm>

#include "controls/file_list.h"
#include "image_files.h"
#include "page_list.h"

// Keeps the file list's check state and answers which pages are selected. Queries build on each
// other, from node indexes to index and path pairs to plain files, while the bulk changes run
// through ChangeChecks, which raises a flag and then refreshes the option and the count. The list
// control is looked up once here, so the skin must already hold pic_list. The skin, the pages and
// the file array are held by reference and must outlive the object.
PageSelection::PageSelection(dui::CPaintManagerUI& skin, PageList& pages, const std::vector<std::u16string>& pageFiles,
                             Hooks hooks)
    : m_skin(skin),
      m_pages(pages),
      m_pageFiles(pageFiles),
      m_hooks(std::move(hooks)),
      m_pList(dui::FindControlAs<CMyDuiListviewUI>(skin, u"pic_list")) {}

// While the check boxes are hidden the queries treat nothing as checked, whatever state the nodes
// still carry.
bool PageSelection::CheckBoxesShown() const { return m_pList && m_pList->GetVisibleFolderBtn(); }

bool PageSelection::IsItemChecked(int index) const {
  if (!CheckBoxesShown()) return false;
  const dui::CTreeNodeUI* node = m_pList->GetNode(index);
  return node && node->GetFolderButton()->IsSelected();
}

// With includeAll a checked node qualifies whatever its file type. Otherwise it needs an entry in
// m_pageFiles that IsJPGFile accepts, so a checked PNG counts only with includeAll.
bool PageSelection::Qualifies(int index, bool includeAll) const {
  if (!IsItemChecked(index)) return false;
  if (includeAll) return true;
  return static_cast<std::size_t>(index) < m_pageFiles.size() && IsJPGFile(std::filesystem::path(m_pageFiles[index]));
}

int PageSelection::GetCheckedIndexes(std::vector<int>& indexes, bool includeAll) const {
  indexes.clear();
  if (!CheckBoxesShown()) return 0;
  for (int i = 0; i < m_pList->GetCount(); ++i) {
    if (Qualifies(i, includeAll)) indexes.push_back(i);
  }
  return static_cast<int>(indexes.size());
}

int PageSelection::GetCheckedPathIndexes(std::vector<IMG_INDEX_PATH>& items, bool includeAll) const {
  items.clear();
  std::vector<int> indexes;
  GetCheckedIndexes(indexes, includeAll);
  for (int i : indexes) {
    // The file array can be shorter than the list, so an index without a path is dropped. The
    // count returned here can then be lower than that of GetCheckedIndexes.
    if (static_cast<std::size_t>(i) < m_pageFiles.size()) items.push_back(IMG_INDEX_PATH{m_pageFiles[i], i});
  }
  return static_cast<int>(items.size());
}

int PageSelection::GetCheckedFiles(std::vector<std::u16string>& files, bool includeAll) const {
  files.clear();
  GetCheckedFileArray(files, includeAll);
  return static_cast<int>(files.size());
}

// Appends without clearing, so files already in the vector stay in front; GetCheckedFiles clears
// it first.
void PageSelection::GetCheckedFileArray(std::vector<std::u16string>& files, bool includeAll) const {
  std::vector<IMG_INDEX_PATH> items;
  GetCheckedPathIndexes(items, includeAll);
  for (IMG_INDEX_PATH& item : items) files.push_back(std::move(item.path));
}

// Counts the node states directly and, unlike IsItemChecked, does not ask whether the check boxes
// are visible.
int PageSelection::CheckedCount() const {
  int checked = 0;
  if (!m_pList) return 0;
  for (int i = 0; i < m_pList->GetCount(); ++i) {
    if (const dui::CTreeNodeUI* node = m_pList->GetNode(i); node && node->GetFolderButton()->IsSelected()) ++checked;
  }
  return checked;
}

// The check box is the node's folder button, whose state follows the node's fold state.
void PageSelection::SetChecked(int index, bool checked) {
  // The state is inverted: a checked entry is a folded node, so checking calls Expand(false). An
  // index without a node is ignored.
  if (dui::CTreeNodeUI* node = m_pList ? m_pList->GetNode(index) : nullptr) node->Expand(!checked);
}

void PageSelection::UpdateSelectionButtons() {
  if (!CheckBoxesShown()) return;
  const int entries = static_cast<int>(m_pList->entries.size());
  const int checked = CheckedCount();
  // An empty list counts as nothing selected, which must be tested first because 0 of 0 would
  // otherwise pass as all. With 5 entries, 3 checked gives list_select_Other and 5 gives
  // list_select_All.
  const char16_t* shown = entries == 0 || checked == 0 ? u"list_select_Null"
                          : checked >= entries         ? u"list_select_All"
                                                       : u"list_select_Other";
  for (const char16_t* name : {u"list_select_Null", u"list_select_All", u"list_select_Other"}) {
    if (dui::CControlUI* option = m_skin.FindControl(QString::fromUtf16(name))) option->SetVisible(name == shown);
  }
}

void PageSelection::UpdateSelectedCount() {
  if (auto* label = dui::FindControlAs<dui::CLabelUI>(m_skin, u"SelectNum")) {
    label->SetText(QStringLiteral("%1/%2").arg(CheckedCount()).arg(m_pages.size()));
  }
}

// The flag goes down on every way out, also when nothing was changed.
void PageSelection::ChangeChecks(const std::function<void()>& change, bool showCheckBoxes) {
  struct FlagUp {
    int& flag;
    explicit FlagUp(int& f) : flag(f) { flag = 1; }
    ~FlagUp() { flag = 0; }
  } raised(m_programmaticChange);
  if (!m_pList) return;
  // Selecting must show the boxes first, since hidden boxes count as unchecked. Clearing passes
  // false and leaves early when they are hidden, so it does not make them appear.
  if (showCheckBoxes) {
    m_pList->SetVisibleFolderBtn(true);
  } else if (!CheckBoxesShown()) {
    return;
  }
  // The change runs while the flag is raised, so the main window can tell these check
  // notifications from the user's clicks.
  change();
  UpdateSelectionButtons();
  UpdateSelectedCount();
}

void PageSelection::SelectAllItems() {
  ChangeChecks(
      [this] {
        for (int i = 0; i < m_pList->GetCount(); ++i) SetChecked(i, true);
      },
      true);
}

void PageSelection::SelectNoItems() {
  ChangeChecks(
      [this] {
        for (int i = 0; i < m_pList->GetCount(); ++i) SetChecked(i, false);
      },
      false);
}

void PageSelection::SelectItemsByType(bool video) {
  ChangeChecks(
      [this, video] {
        for (int i = 0; i < m_pList->GetCount(); ++i) {
          // Stays false when visit does not reach a record, so such an entry is treated as an
          // image.
          bool isVideo = false;
          m_pages.visit(i, [&](const ImageUnitCells& page) { isVideo = page.isVideo != 0; });
          SetChecked(i, isVideo == video);
        }
      },
      true);
}

int PageSelection::SelectTreeNode(int index, int value, CMyDuiListviewUI* list) {
  const std::u16string file = static_cast<std::size_t>(index) < m_pageFiles.size() ? m_pageFiles[index] : u"";
  // The file is tested before any check changes, so a page that cannot be opened leaves the
  // selection as it was. An index outside the array, a negative one included, is tested as an
  // empty path.
  if (const int status = CheckFileValidityWithWndMsg(file, "SelectTreeNode"); status != 0) return status;
  if (m_hooks.isKeyDown(dui::VK_CONTROL)) {
    SetChecked(index, !IsItemChecked(index));
  } else if (m_hooks.isKeyDown(dui::VK_SHIFT) && m_pList) {
    m_pList->SetVisibleFolderBtn(true);
    const int last = m_pList->GetCount() - 1;
    // The range runs from the open page to the clicked one in either direction: page 4 open and 1
    // clicked checks 1 to 4. With no page open it starts at 0. Entries outside the range keep
    // their checks.
    const int from = std::max(0, g_nCurrentPage.load());
    const int to = std::min(index, last);
    for (int i = std::min(from, to); i <= std::max(from, to) && i <= last; ++i) SetChecked(i, true);
  }
  // Checks changed through the nodes' fold state send no change of the list, so the count and
  // the select-all option follow here.
  UpdateSelectionButtons();
  UpdateSelectedCount();
  m_hooks.showPage(index, value, list);
  // Skins whose display buttons do not stay pressed have no selection to clear.
  if (auto* upDown = dynamic_cast<dui::COptionUI*>(m_skin.FindControl(QStringLiteral("t4_ud")));
      upDown && upDown->IsSelected()) {
    upDown->Selected(false);
  }
  return 0;
}
