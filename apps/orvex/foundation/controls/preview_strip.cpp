// The preview strip: a column with a scrolling list of tiles, made with the first tile.
#include "controls/preview_strip.h"

#include <dui/paint_manager.h>

#include <QFileInfo>

#include <filesystem>
#include <functional>
#include <utility>
#include <system_error>

namespace {

// The scrolling list of tiles; it tells the strip each time it is laid out, which every change of
// its tiles, its size or its scroll position goes through.
class TileColumn : public dui::CVerticalLayoutUI {
 public:
  explicit TileColumn(std::function<void()> laidOut) : laidOut_(std::move(laidOut)) {}
  void SetPos(RECT rc, bool needInvalidate) override {
    // The base class lays out first, so that the callback reads the scroll bar as this layout left
    // it.
    dui::CVerticalLayoutUI::SetPos(rc, needInvalidate);
    laidOut_();
  }

 private:
  std::function<void()> laidOut_;
};

}  // namespace

CMyDuiPreviewListUI::~CMyDuiPreviewListUI() {
  // The manager calls its filters by pointer, so the strip must take itself off before it is gone.
  if (m_pManager) m_pManager->RemoveMessageFilter(this);
}

QString CMyDuiPreviewListUI::GetClass() const { return QStringLiteral("MyDuiPreviewListUI"); }

void* CMyDuiPreviewListUI::GetInterface(const QString& name) {
  if (name == u"MyDuiPreviewList") return this;
  return CContainerUI::GetInterface(name);
}

void CMyDuiPreviewListUI::SetManager(dui::CPaintManagerUI* manager, dui::CControlUI* parent, bool init) {
  // Done before the base class call, while m_pManager still names the manager being left.
  if (m_pManager && m_pManager != manager) m_pManager->RemoveMessageFilter(this);
  CContainerUI::SetManager(manager, parent, init);
  if (manager) manager->AddMessageFilter(this);
}

LRESULT CMyDuiPreviewListUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  bHandled = false;
  // The message stays unhandled, so other filters of the window see it too. It carries only a tile
  // id, which DoEvent matches against this strip's own tiles.
  if (uMsg != kThumbnailReadyEvent) return 0;
  dui::TEventUI event;
  event.Type = static_cast<int>(kThumbnailReadyEvent);
  event.pSender = this;
  event.wParam = wParam;
  DoEvent(event);
  return 0;
}

void CMyDuiPreviewListUI::DoEvent(dui::TEventUI& event) {
  if (event.Type != static_cast<int>(kThumbnailReadyEvent)) {
    CContainerUI::DoEvent(event);
    return;
  }
  for (int i = 0; i < GetItemCount(); ++i) {
    CPreviewListItem* tile = GetItem(i);
    // Tiles are matched by id because their indexes shift when others are inserted or removed. An
    // id that matches no tile, such as a removed one's, has no effect.
    if (tile->GetItemId() != static_cast<int>(event.wParam)) continue;
    tile->DoEvent(event);
    // Asked after the tile has handled the event; a tile still showing its loading mark brings the
    // end of the strip into view.
    if (tile->IsLoading()) ScrollToEnd();
    return;
  }
}

void CMyDuiPreviewListUI::SetItemArea(RECT rect) {
  stripRect = rect;
  const int height = rect.bottom - rect.top;
  rowCount = (height - height % kRowHeight) / kRowHeight;
  // The height left over by whole rows is shared among the gaps above, between and below them: 600
  // gives 4 rows, 40 left over and gaps of 40 / 5 = 8. A height under 140 gives no rows, and the
  // added 1 keeps the divisor from being zero.
  rowGap = (height % kRowHeight) / (rowCount + 1);
  leftInset = (rect.right - rect.left - kItemWidth) / 2;
}

// Called by InsertItem for the first tile. Until then innerList is null, so the methods that
// count, fetch or scroll check for it.
void CMyDuiPreviewListUI::CreateInnerList() {
  column = new dui::CVerticalLayoutUI;
  column->SetName(QStringLiteral("sub_ThumbVer"));
  column->SetFixedWidth(160);
  Add(column);
  innerList = new TileColumn([this] { EnableScrollButtons(); });
  innerList->SetFixedWidth(136);
  innerList->SetAttribute(QStringLiteral("childalign"), QStringLiteral("center"));
  innerList->EnableScrollBar(true);
  // The bar can be fetched only after EnableScrollBar, which creates it.
  dui::CScrollBarUI* bar = innerList->GetVerticalScrollBar();
  bar->SetFixedWidth(6);
  bar->SetBkImage(QStringLiteral("../FileListBK_Preview.png"));
  for (const char* state : {"thumbnormalimage", "thumbhotimage", "thumbpushedimage"}) {
    bar->SetAttribute(QString::fromLatin1(state), QStringLiteral("../FileListThumb_Preview.png"));
  }
  column->Add(innerList);
}

CMyDuiPreviewListUI::CPreviewListItem* CMyDuiPreviewListUI::InsertItem(int index) {
  if (!innerList) CreateInnerList();
  auto* tile = new CPreviewListItem;
  // Uses the gap of the last SetItemArea call; tiles made earlier keep the gap they were given.
  tile->SetPadding(RECT{0, rowGap, 0, 0});
  // An index outside the list appends: with 3 tiles, -1, 3 and 7 all add at the end, while 1
  // inserts before the second tile.
  const bool added = index < 0 || index >= innerList->GetCount() ? innerList->Add(tile) : innerList->AddAt(tile, index);
  if (!added) {
    // A tile the list did not accept has no owner yet, so it is deleted here.
    delete tile;
    return nullptr;
  }
  return tile;
}

CMyDuiPreviewListUI::CPreviewListItem* CMyDuiPreviewListUI::AddItem(const std::u16string& fallbackPath,
                                                                    const std::u16string& picturePath) {
  CPreviewListItem* tile = InsertItem(-1);
  if (!tile) return nullptr;
  std::error_code error;
  // With the error code, exists does not throw on a failed query; the picture then counts as
  // missing and the fallback is used.
  const bool pictureExists = !picturePath.empty() && std::filesystem::exists(picturePath, error);
  tile->LoadShellThumbnail(pictureExists ? picturePath : fallbackPath);
  if (!fallbackPath.empty()) tile->SetTitle(QFileInfo(QString::fromStdU16String(picturePath)).fileName());
  return tile;
}

void CMyDuiPreviewListUI::UpdateItem(int index, const std::u16string& picturePath, bool setTitle, bool setUserData) {
  // With 3 tiles, indexes 0 to 2 refresh a tile, 3 appends a new one, and a negative or higher
  // index does nothing.
  CPreviewListItem* tile = index == GetItemCount() ? InsertItem(-1) : GetItem(index);
  if (!tile) return;
  tile->LoadShellThumbnail(picturePath);
  const QString path = QString::fromStdU16String(picturePath);
  if (setTitle) tile->SetTitle(QFileInfo(path).fileName());
  if (setUserData) {
    tile->SetUserData(path);
    tile->SetToolTip(path);
  }
}

void CMyDuiPreviewListUI::UpdateItemsAt(int index, int count) {
  if (count <= 0) {
    RemoveItem(index);
    return;
  }
  // Each new tile goes in at the same index and pushes the others on: index 2 and count 3 put
  // empty tiles at 2, 3 and 4, and the old tile 2 moves to 5. UpdateItem can fill them afterwards.
  for (int i = 0; i < count; ++i) InsertItem(index);
}

void CMyDuiPreviewListUI::RemoveItem(int index) {
  if (CPreviewListItem* tile = GetItem(index)) innerList->Remove(tile);
}

void CMyDuiPreviewListUI::ShowItemLoading(int index, bool flag) {
  if (CPreviewListItem* tile = GetItem(index)) tile->ShowLoading(flag);
}

void CMyDuiPreviewListUI::SetItemUserData(int index, const QString& text) {
  if (CPreviewListItem* tile = GetItem(index)) tile->SetUserData(text);
}

int CMyDuiPreviewListUI::GetItemCount() const { return innerList ? innerList->GetCount() : 0; }

CMyDuiPreviewListUI::CPreviewListItem* CMyDuiPreviewListUI::GetItem(int index) const {
  if (!innerList || index < 0 || index >= innerList->GetCount()) return nullptr;
  // The cast holds because InsertItem is the one place that adds to innerList, and it adds only
  // CPreviewListItem tiles.
  return static_cast<CPreviewListItem*>(innerList->GetItemAt(index));
}

void CMyDuiPreviewListUI::ScrollToEnd() {
  if (innerList) innerList->EndDown();
}
void CMyDuiPreviewListUI::ScrollPageUp() {
  if (innerList) innerList->PageUp();
}
void CMyDuiPreviewListUI::ScrollPageDown() {
  if (innerList) innerList->PageDown();
}
void CMyDuiPreviewListUI::ScrollToStart() {
  if (innerList) innerList->HomeUp();
}

// The list's scroll bar shows once a layout found tiles taller than the list; its range means nothing
// before.
bool CMyDuiPreviewListUI::CanScrollUp() const {
  const dui::CScrollBarUI* bar = innerList ? innerList->GetVerticalScrollBar() : nullptr;
  return bar && bar->IsOwnVisible() && bar->GetScrollPos() > 0;
}

bool CMyDuiPreviewListUI::CanScrollDown() const {
  const dui::CScrollBarUI* bar = innerList ? innerList->GetVerticalScrollBar() : nullptr;
  // With a range of 300, position 0 allows scrolling down only, 120 both ways and 300 up only.
  return bar && bar->IsOwnVisible() && bar->GetScrollPos() < bar->GetScrollRange();
}

void CMyDuiPreviewListUI::SetScrollButtons(const QString& toStart, const QString& pageUp, const QString& pageDown,
                                           const QString& toEnd) {
  scrollButtons[0] = toStart;
  scrollButtons[1] = pageUp;
  scrollButtons[2] = pageDown;
  scrollButtons[3] = toEnd;
  EnableScrollButtons();
}

void CMyDuiPreviewListUI::EnableScrollButtons() {
  // Before the strip has a manager there is no window to search. The names are kept, and the next
  // layout of the list tries again.
  if (!m_pManager) return;
  const bool up = CanScrollUp();
  const bool down = CanScrollDown();
  // In the order of scrollButtons: to start, page up, page down, to end.
  const bool enabled[] = {up, up, down, down};
  for (int i = 0; i < 4; ++i) {
    if (scrollButtons[i].isEmpty()) continue;
    dui::CControlUI* button = m_pManager->FindControl(scrollButtons[i]);
    // This runs on every layout of the list, so a button already in the right state is left alone.
    // It is looked up by name each time, and one that is not found is skipped.
    if (button && button->IsEnabled() != enabled[i]) button->SetEnabled(enabled[i]);
  }
}
