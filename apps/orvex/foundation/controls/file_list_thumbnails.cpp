// The file list's thumbnails: passes over the nodes near the visible position, requests on the
// shared pool, and the finished files set on their nodes by the UI thread.
#include "controls/file_list.h"

#include <dui/paint_manager.h>

#include <filesystem>
#include <string>

#include "app_paths.h"
#include "image_files.h"
#include "program_globals.h"
#include "thumbnail_pool.h"

namespace {

// Fills the tiles of the file list with pictures made by a worker pool. A scroll or refresh starts
// a pass, which publishes a window of indexes and queues a request for each node in it that still
// needs one. The worker sees just its copy of the request and the shared block; it writes a
// thumbnail file, stores a result under the shared mutex and posts a message. The message handler
// takes the stored results and sets them on the nodes, finding each by its tag because indexes may
// have moved since the request.
struct ThumbnailRequest {
  int index;
  std::uintptr_t generation;
  std::u16string picture;
  std::u16string target;
  HWND window;
};

// The result is stored before the message is posted, so the handler finds it. One handler call may
// take several results, and the messages still queued then find an empty vector.
void hand_over(CMyDuiListviewUI::Shared& shared, CMyDuiListviewUI::ThumbnailResult result, HWND window) {
  {
    std::lock_guard lock(shared.mutex);
    shared.results.push_back(std::move(result));
  }
  dui::PostMessage(window, CMyDuiListviewUI::kThumbnailsReadyMessage, 0, 0);
}

// The worker: a request whose node left the window of the pass before it started is dropped (and
// reported as such, so that a later pass asks again).
void make_node_thumbnail(const std::shared_ptr<CMyDuiListviewUI::Shared>& shared, const ThumbnailRequest& request) {
  if (shared->thumbsAllowed.load() == 0) return;
  if (request.index < shared->windowFirst.load() || request.index > shared->windowLast.load()) {
    // The empty file marks a dropped request; ApplyThumbnail answers it by clearing the node's
    // loaded flag.
    hand_over(*shared, {request.index, request.generation, {}, {}}, request.window);
    return;
  }
  const SIZE size = CreateThumbnailFile(std::filesystem::path(request.picture), std::filesystem::path(request.target));
  hand_over(*shared, {request.index, request.generation, request.target, size}, request.window);
}

dui::CControlUI* find_in(dui::CTreeNodeUI* node, const char* name) {
  return node->FindSubControl(QString::fromLatin1(name));
}

}  // namespace

void CMyDuiListviewUI::OnScroll(bool force) {
  const int position = GetScrollPos().cy;
  // A scroll event that did not move the list costs no pass. SwitchLook forces one, since the look
  // changes even where the position does not.
  if (position == lastScrollPos && !force) return;
  lastScrollPos = position;
  if (showThumbnails) RefreshVisibleThumbnails();
}

void CMyDuiListviewUI::RefreshVisibleThumbnails() {
  if (m_bBuilding || GetCount() == 0) return;
  if (m_pManager && m_pManager->GetPaintWindow()) dui::SendMessage(m_pManager->GetPaintWindow(), dui::WM_PAINT, 0, 0);
  LoadVisibleThumbnails(false);
}

void CMyDuiListviewUI::LoadVisibleThumbnails(bool useAnchor) {
  const SIZE range = GetScrollRange();
  const int position = GetScrollPos().cy;
  const double fraction = range.cy > 0 && position > 0 ? double(position) / range.cy : 0.0;
  // The position's share of the range gives the node: position 800 of 3200 with 40 nodes gives 10.
  // A list three node heights tall then starts at 10 - 3 - 3 = 4. The anchor replaces the estimate
  // for one pass at most, as it is reset below.
  const int end = thumbAnchor >= 0 && useAnchor ? thumbAnchor : static_cast<int>(GetCount() * fraction);
  const int start = std::max(0, end - GetHeight() / kThumbnailNodeHeight - 3);
  const int last = end + kThumbnailsBelow;
  m_shared->windowFirst = start;
  m_shared->windowLast = last;
  for (int i = start; i <= last; ++i) {
    dui::CTreeNodeUI* node = GetNode(i);
    if (!node || static_cast<std::size_t>(i) >= entries.size()) continue;
    // The loaded flag counts only once the node has thumbnail height; a lower node is asked for
    // again.
    if (entries[i].loaded && node->GetFixedHeight() >= kThumbnailNodeHeight) continue;
    if (thumbPause) break;
    LoadItemThumbnail(i, false);
  }
  thumbAnchor = -1;
}

void CMyDuiListviewUI::LoadItemThumbnail(int index, bool force) {
  if (index < 0 || index >= GetCount()) return;
  if (!showThumbnails && !force) return;
  dui::CTreeNodeUI* node = GetNode(index);
  // Set when the request is queued, not when the picture arrives, so that the next pass does not
  // queue the node twice.
  if (static_cast<std::size_t>(index) < entries.size()) entries[index].loaded = 1;
  // A request made outside a pass is wanted wherever the pass window is.
  m_shared->windowFirst = std::min(m_shared->windowFirst.load(), index);
  m_shared->windowLast = std::max(m_shared->windowLast.load(), index);
  ++m_requestCount;
  // The paths are copied here on the UI thread because the node may be gone when the worker runs.
  // The counter gives each request its own file name, even for the same page.
  ThumbnailRequest request{
      index, node->GetTag(), node->GetUserData().toStdU16String(),
      g_appPaths.thumbnailFolder + u"/" + QString::number(g_nThumbnailIndex.fetch_add(1)).toStdU16String() + u".jpg",
      m_pManager ? m_pManager->GetPaintWindow() : nullptr};
  GetThumbnailPool().Queue(this, [shared = m_shared, request] { make_node_thumbnail(shared, request); });
}

void CMyDuiListviewUI::ResetThumbnailFlags() {
  for (stu_ListItem& entry : entries) entry.loaded = 0;
}

void CMyDuiListviewUI::SetShowThumbnail(int flag) { showThumbnails = flag; }

void CMyDuiListviewUI::StopThumbnailLoading() {
  // Cleared before the cancel, so a job starting in between returns at its first check.
  m_shared->thumbsAllowed = 0;
  GetThumbnailPool().Cancel(this);
}

LRESULT CMyDuiListviewUI::MessageHandler(UINT uMsg, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  if (uMsg != kThumbnailsReadyMessage) return 0;
  std::vector<ThumbnailResult> results;
  {
    std::lock_guard lock(m_shared->mutex);
    // Swapping keeps the lock short: workers can hand over further results while these are
    // applied.
    results.swap(m_shared->results);
  }
  for (const ThumbnailResult& result : results) ApplyThumbnail(result);
  if (!results.empty()) NeedUpdate();
  return 0;
}

int CMyDuiListviewUI::FindNodeByGeneration(int hint, std::uintptr_t generation) const {
  // The old index is tried first; the search over the list is needed only after nodes were added,
  // removed or moved.
  if (dui::CTreeNodeUI* node = GetNode(hint); node && node->GetTag() == generation) return hint;
  for (int i = 0; i < GetCount(); ++i) {
    if (GetItemAt(i)->GetTag() == generation) return i;
  }
  return -1;
}

void CMyDuiListviewUI::ApplyThumbnail(const ThumbnailResult& result) {
  const int index = FindNodeByGeneration(result.index, result.generation);
  if (index < 0) return;
  dui::CTreeNodeUI* node = GetNode(index);
  if (result.file.empty()) {
    if (static_cast<std::size_t>(index) < entries.size()) entries[index].loaded = 0;
    return;
  }
  const int width = result.size.cx, height = result.size.cy;
  if (width <= 0 || height <= 0) return;
  // The longer side becomes 110 and the ratio is kept: 220 x 440 gives scale 4 and 55 x 110.
  // Smaller pictures are enlarged.
  const double scale = std::max(width / 110.0, height / 110.0);
  if (!find_in(node, "sub_ThumbVer")) {
    EnsureThumbnailTile(node);
    find_in(node, "sub_ThumbVer")->SetVisible(showThumbnails != 0);
  }
  dui::CControlUI* image = find_in(node, "sub_ThumbImage");
  dui::CControlUI* column = find_in(node, "sub_Thumb_Ver");
  if (!image || !column) return;
  image->SetFixedHeight(static_cast<int>(height / scale));
  column->SetFixedWidth(static_cast<int>(width / scale));
  image->SetBkImage(QString::fromStdU16String(result.file));
}
