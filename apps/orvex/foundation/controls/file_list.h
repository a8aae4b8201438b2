// CMyDuiListviewUI: the column of page nodes (file list) with its two looks, the button bar of the
// highlighted node and the thumbnails of the nodes near the visible part.
#pragma once

#include <dui/treeview.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "list_item.h"
#include "program_messages.h"

inline constexpr const char* kFileListTag = "MyDuiListviewUI";

// Adds the thumbnail tile (sub_ThumbVer) of a node built without one.
void EnsureThumbnailTile(dui::CTreeNodeUI* node);

class CMyDuiListviewUI : public dui::CTreeViewUI, public dui::IMessageFilterUI {
 public:
  static constexpr int kThumbnailNodeHeight = 160;
  // With the row of its buttons under the tile.
  static constexpr int kHighlightedThumbnailNodeHeight = 188;
  static constexpr int kListNodeHeight = 18;
  static constexpr int kHighlightedListNodeHeight = 76;
  // Nodes below the visible position that get thumbnails in a pass.
  static constexpr int kThumbnailsBelow = 12;
  // Posted to the list's window when finished thumbnails wait for the UI thread.
  static constexpr UINT kThumbnailsReadyMessage = kMsgFileListThumbnails;

  CMyDuiListviewUI();
  ~CMyDuiListviewUI() override;
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  void SetManager(dui::CPaintManagerUI* manager, dui::CControlUI* parent, bool init = true) override;
  void DoEvent(dui::TEventUI& event) override;
  bool AddAt(dui::CControlUI* control, int index) override;
  bool Remove(dui::CControlUI* control, bool doNotDestroy = false) override;
  void RemoveAll() override;
  // Takes the finished thumbnails off the workers' hand-over queue.
  LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

  // Fills entries and nodes from paths: mode 0 rebuild, 1 cut back to the highlighted node and
  // refill, 2 append.
  void LoadItems(const std::vector<std::u16string>& paths, int thumbnails, int mode);
  // Creates the nodes of the entries that have none yet.
  void AddListItemInThread();
  // An entry the import thread made, with its node built here (message 1365).
  void AddEntryNode(const stu_ListItem& entry, int thumbnails);
  void RemoveItem(int index);
  // insertVisible: 1 shows TreeNode_Insert, 0 hides it, -1 leaves it.
  void HighlightItem(int newIndex, int previousIndex, int insertVisible, bool rescanPossible);
  void ClearHighlight();
  void ShowListMode();
  void ShowThumbnailMode();

  void OnScroll(bool force);
  void LoadItemThumbnail(int index, bool force);
  void LoadVisibleThumbnails(bool useAnchor);
  void RefreshVisibleThumbnails();
  void ResetThumbnailFlags();
  void SetShowThumbnail(int flag);
  // Drops queued thumbnail requests and waits for running ones; no thumbnail is made afterwards.
  void StopThumbnailLoading();

  // The number of nodes, readable from any thread.
  int GetItemCountAtomic() const { return m_itemCount.load(); }
  int GetShowThumbnails() const { return showThumbnails; }
  // Thumbnail requests made so far (each pass's requests count once).
  int GetThumbnailRequestCount() const { return m_requestCount; }
  dui::CTreeNodeUI* GetNode(int index) const;

  int selectAfterLoad = 0;
  int thumbAnchor = -1;
  unsigned char thumbPause = 0;
  std::vector<stu_ListItem> entries;

  // What the workers hand to the UI thread.
  struct ThumbnailResult {
    int index;
    std::uintptr_t generation;
    std::u16string file;  // empty: the request was dropped before it ran
    SIZE size;
  };
  struct Shared {
    std::mutex mutex;
    std::vector<ThumbnailResult> results;
    std::atomic<int> windowFirst{0};
    std::atomic<int> windowLast{-1};
    std::atomic<int> thumbsAllowed{1};
  };

 private:
  void AddEntries(const std::vector<std::u16string>& paths, std::size_t from);
  void RemoveNodesFrom(int first);
  void ApplyThumbnail(const ThumbnailResult& result);
  int FindNodeByGeneration(int hint, std::uintptr_t generation) const;
  void SwitchLook(int thumbnails);
  void ApplyNormalLook(dui::CTreeNodeUI* node);

  int lastScrollPos = -1;
  int loadMode = 0;
  int showThumbnails = 0;
  std::mutex listLock;
  int closing = 0;
  bool m_bBuilding = false;
  std::uintptr_t m_nextGeneration = 0;
  int m_requestCount = 0;
  std::atomic<int> m_itemCount{0};
  std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};
