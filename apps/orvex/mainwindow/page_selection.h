// The main window's page selection: check-state queries of the file list, select all, none and by
// type, the count and the three selection options, click selection with Ctrl and Shift, and the
// checks and file operations that run before a batch tool, an export or a deletion.
#pragma once

#include <dui/messages.h>

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "page_record.h"

class CMyDuiListviewUI;
class PageList;
namespace dui {
class CPaintManagerUI;
}

class PageSelection {
 public:
  // What the main window lends: its message box, the key state and its page display.
  struct Hooks {
    std::function<int(const QString& text)> messageBox;
    std::function<bool(WPARAM virtualKey)> isKeyDown;
    std::function<void(int index, int value, CMyDuiListviewUI* list)> showPage;
  };

  // skin: the main window's controls (pic_list, list_select_Null/All/Other, SelectNum, t4_ud);
  // pageFiles: the main window's array of page files, index by index with the list's nodes.
  PageSelection(dui::CPaintManagerUI& skin, PageList& pages, const std::vector<std::u16string>& pageFiles, Hooks hooks);

  bool IsItemChecked(int index) const;
  int GetCheckedIndexes(std::vector<int>& indexes, bool includeAll) const;
  int GetCheckedPathIndexes(std::vector<IMG_INDEX_PATH>& items, bool includeAll) const;
  int GetCheckedFiles(std::vector<std::u16string>& files, bool includeAll) const;
  void GetCheckedFileArray(std::vector<std::u16string>& files, bool includeAll) const;

  void SelectAllItems();
  void SelectNoItems();
  void SelectItemsByType(bool video);
  void UpdateSelectionButtons();
  void UpdateSelectedCount();
  // 0 after showing page index, else the failure cause of the page file.
  int SelectTreeNode(int index, int value, CMyDuiListviewUI* list);

  bool IsFileInOcrTask(const std::u16string& path) const;
  int CheckFileValidityWithWndMsg(const std::u16string& path, const char* callInfo);
  // The loading-failed message for a page file that cannot be shown, with why; logged with callInfo.
  void ShowFileLoadingFailed(const std::u16string& path, const char* callInfo, int status, const QString& why = {});
  int CheckTargetSelection(bool allowAll);
  // 1 and the index of the page whose file is the other half of the same spread, else 0.
  int FindPairedPage(int index, int* partner) const;
  // Readable from any thread; -1 without the list.
  int GetFileListCount() const;
  bool DeleteToRecycleBin(const std::u16string& path) const;

  void SetIgnoreListSelection(int value) { m_ignoreListSelection = value; }
  int GetIgnoreListSelection() const { return m_ignoreListSelection; }
  // Raised while the selection is changed from code: the main window ignores the check
  // notifications meanwhile.
  bool IsProgrammaticChange() const { return m_programmaticChange != 0; }

 private:
  bool CheckBoxesShown() const;
  bool Qualifies(int index, bool includeAll) const;
  void SetChecked(int index, bool checked);
  int CheckedCount() const;
  void ChangeChecks(const std::function<void()>& change, bool showCheckBoxes);

  dui::CPaintManagerUI& m_skin;
  PageList& m_pages;
  const std::vector<std::u16string>& m_pageFiles;
  Hooks m_hooks;
  CMyDuiListviewUI* m_pList;
  int m_ignoreListSelection = 0;
  int m_programmaticChange = 0;
};
