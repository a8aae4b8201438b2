// One tile of the preview strip: its thumbnail made on the pool and shown on the UI thread.
#include "controls/preview_strip.h"

#include <dui/animation.h>
#include <dui/basic_controls.h>
#include <dui/paint_manager.h>
#include <shell/open.h>
#include <win/guid.h>

#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>

#include <opencv2/imgproc.hpp>

#include "app_paths.h"
#include "image_files.h"
#include "logger.h"
#include "replacing_write.h"
#include "thumbnail_pool.h"
#include "foundation/picture_files.h"
#include "foundation/picture_writing.h"

namespace {

using Pending = CMyDuiPreviewListUI::CPreviewListItem::Pending;

// Tile ids start at the clock's milliseconds like the tick count did, but two tiles made in the
// same millisecond still get different ids.
int next_item_id() {
  // The mask keeps the start within 30 bits, so it is never negative and is at most 1073741823.
  // That leaves over a billion further ids before an int would overflow.
  static std::atomic<int> next{static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count() &
      0x3FFFFFFF)};
  return next.fetch_add(1);
}

std::filesystem::path as_path(const std::u16string& text) { return std::filesystem::path(text); }

// An empty name means there is no file. The error_code overload reports a failed delete without
// throwing, which matters because the tile's destructor calls this too.
void remove_file(const std::u16string& file) {
  std::error_code ignored;
  if (!file.empty()) std::filesystem::remove(as_path(file), ignored);
}

// The thumbnail by scaling the picture itself, for files the thumbnail maker cannot read.
SIZE scale_into_file(const std::u16string& picture, const std::u16string& target) {
  const cv::Mat image = ReadColourPicture(as_path(picture));
  // A zero size is how every maker here reports failure; make_tile_thumbnail tests for it.
  if (image.empty()) return {0, 0};
  // The longer side sets the scale, so the proportions stay. If kThumbnailSize were 100, a 4000 x
  // 2000 picture would become 100 x 50. The lower limit of 1 is for thin pictures: 5000 x 10 would
  // give a height of 0.2, cut to 0, and resize needs a size that is not empty.
  const double scale = double(CMyDuiPreviewListUI::kThumbnailSize) / std::max(image.cols, image.rows);
  const cv::Size size(std::max(1, int(image.cols * scale)), std::max(1, int(image.rows * scale)));
  cv::Mat scaled;
  cv::resize(image, scaled, size, 0, 0, cv::INTER_AREA);
  const bool written = WriteReplacing(
      as_path(target), [&](const std::filesystem::path& temporary) { return WritePicture(temporary, scaled); });
  return written ? SIZE{size.width, size.height} : SIZE{0, 0};
}

SIZE make_thumbnail(const std::u16string& picture, const std::u16string& target) {
  QImage bitmap;
  const SIZE box{CMyDuiPreviewListUI::kThumbnailSize, CMyDuiPreviewListUI::kThumbnailSize};
  const HRESULT result = GetShellThumbnail(as_path(picture), &bitmap, &box);
  // A negative HRESULT means failure. It is logged and the picture is then scaled here instead, so
  // an error in the log does not mean the tile stays without a thumbnail.
  if (result < 0) {
    g_logger.LogError("[%s--%d]GetShellThumbnailImage Failed For File:%s, HRESULT = %ld GLE = %d", "MyDuiPreviewList",
                      __LINE__, as_path(picture).string().c_str(), static_cast<long>(result), 0);
    return scale_into_file(picture, target);
  }
  return SaveBitmapToFile(&bitmap, as_path(target));
}

// The worker: makes the file, hands it over unless the tile went away, and tells the window.
void make_tile_thumbnail(const std::shared_ptr<Pending>& pending, int request, std::u16string picture,
                         std::u16string folder, HWND window, int itemId) {
  std::error_code error;
  if (!std::filesystem::exists(as_path(picture), error)) return;
  // A fresh name for each job keeps two requests for one tile from writing to the same file, and
  // keeps a new thumbnail's name different from the one being shown.
  const std::optional<GUID> guid = win::new_guid();
  if (!guid) return;
  const std::u16string target =
      folder + u"/" + QString::fromStdString(win::guid_to_text(*guid)).toStdU16String() + u".jpg";
  const SIZE size = make_thumbnail(picture, target);
  if (size.cx <= 0 || size.cy <= 0) {
    remove_file(target);
    return;
  }
  {
    // The check and the hand-over share one lock with the destructor. Either the worker sees
    // tileGone and deletes its own file, or the destructor finds the file in pendingImage and
    // deletes it there.
    std::lock_guard lock(pending->mutex);
    // Jobs may finish out of order. If request 2 hands over first, handedRequest is 2, and request
    // 1 arriving later is dropped with its file.
    if (pending->tileGone || request < pending->handedRequest) {
      remove_file(target);
      return;
    }
    pending->handedRequest = request;
    // A newer thumbnail replaces one the tile has not shown yet.
    remove_file(pending->pendingImage);
    pending->pendingImage = target;
    pending->thumbSize = size;
  }
  // The message carries the tile's id and no pointer, so it can arrive after the tile is gone. It
  // is posted after the lock is released, and the file is already in place when the UI thread
  // handles it.
  dui::PostMessage(window, CMyDuiPreviewListUI::kThumbnailReadyEvent, static_cast<WPARAM>(itemId), 0);
}

dui::CControlUI* mouse_transparent(dui::CControlUI* control) {
  control->SetMouseEnabled(false);
  return control;
}

}  // namespace

// Builds the fixed tree: a column with the square picture frame above the caption, and in the
// frame the thumbnail with the loading mark after it. The child pointers are kept for the later
// setters, so these children must stay in the tree as long as the tile lives.
CMyDuiPreviewListUI::CPreviewListItem::CPreviewListItem() : itemId(next_item_id()) {
  SetFixedWidth(kItemWidth);
  SetFixedHeight(kItemHeight);
  auto* column = new dui::CVerticalLayoutUI;
  mouse_transparent(column);
  Add(column);

  m_pImageFrame = new dui::CContainerUI;
  m_pImageFrame->SetName(QStringLiteral("ContainerImageFrame"));
  m_pImageFrame->SetFixedWidth(kItemWidth);
  m_pImageFrame->SetFixedHeight(kItemWidth);
  m_pImageFrame->SetBorderSize(1);
  m_pImageFrame->SetBorderColor(0xFF7F7F7F);
  column->Add(mouse_transparent(m_pImageFrame));

  m_pThumbImage = new dui::CLabelUI;
  m_pThumbImage->SetName(QStringLiteral("sub_ThumbImage"));
  // Floating takes the label out of the frame's layout; ShowPendingThumbnail gives it its size and
  // its centred position.
  m_pThumbImage->SetFloat(true);
  m_pImageFrame->Add(mouse_transparent(m_pThumbImage));

  auto* mark = new dui::CVerticalLayoutUI;
  mark->SetName(QStringLiteral("VerMark"));
  // The top byte is alpha: 0xBA is 186 of 255, so the thumbnail stays dimly visible under the
  // mark.
  mark->SetBkColor(0xBA111111);
  mark->SetVisible(false);
  m_pMark = mouse_transparent(mark);
  m_pImageFrame->Add(mark);
  m_pGif = new dui::CGifAnimUI;
  m_pGif->SetName(QStringLiteral("GifControl"));
  m_pGif->SetFixedWidth(45);
  m_pGif->SetFixedHeight(8);
  m_pGif->SetPadding(RECT{33, 30, 0, 0});
  m_pGif->SetBkImage(QStringLiteral("../Loading_preview.gif"));
  m_pGif->SetVisible(false);
  mark->Add(mouse_transparent(m_pGif));

  m_pCaption = new dui::CLabelUI;
  m_pCaption->SetName(QStringLiteral("sub_ThumbText"));
  m_pCaption->SetFixedHeight(30);
  m_pCaption->SetFont(11);
  m_pCaption->SetTextColor(0xFFC4C4C4);
  m_pCaption->SetTextStyle(m_pCaption->GetTextStyle() | dui::DT_END_ELLIPSIS);
  column->Add(mouse_transparent(m_pCaption));
}

CMyDuiPreviewListUI::CPreviewListItem::~CPreviewListItem() {
  // Uses the same key that LoadShellThumbnail queued with. A job that is already running needs no
  // tile: it holds its own share of m_pending and learns from tileGone that its result is not
  // wanted.
  GetThumbnailPool().Cancel(this);
  std::lock_guard lock(m_pending->mutex);
  m_pending->tileGone = true;
  remove_file(std::exchange(m_pending->pendingImage, {}));
  if (m_pManager && !currentImage.empty()) m_pManager->RemoveImage(QString::fromStdU16String(currentImage));
  remove_file(currentImage);
}

QString CMyDuiPreviewListUI::CPreviewListItem::GetClass() const { return QStringLiteral("PreviewListItemUI"); }

void* CMyDuiPreviewListUI::CPreviewListItem::GetInterface(const QString& name) {
  // The pointer travels as void*, so the caller must cast it back to exactly CPreviewListItem.
  if (name == u"PreviewListItem") return this;
  return CContainerUI::GetInterface(name);
}

void CMyDuiPreviewListUI::CPreviewListItem::SetTitle(const QString& text) {
  m_pCaption->SetText(text);
  m_pCaption->SetToolTip(text);
}

// The mark's visibility is the loading state itself, and IsLoading reads it back.
// ShowPendingThumbnail does not change it, so the owner must switch the mark off.
void CMyDuiPreviewListUI::CPreviewListItem::ShowLoading(bool flag) {
  m_pMark->SetVisible(flag);
  m_pGif->SetVisible(flag);
}

bool CMyDuiPreviewListUI::CPreviewListItem::IsLoading() const { return m_pMark->IsOwnVisible(); }

SIZE CMyDuiPreviewListUI::CPreviewListItem::GetThumbSize() const {
  return SIZE{m_pThumbImage->GetFixedWidth(), m_pThumbImage->GetFixedHeight()};
}

void CMyDuiPreviewListUI::CPreviewListItem::LoadShellThumbnail(const std::u16string& picturePath) {
  imagePath = picturePath;
  // The window is read here, on the calling side, so the job never touches the tile or its
  // manager. A tile that has no manager yet passes a null window.
  const HWND window = m_pManager ? m_pManager->GetPaintWindow() : nullptr;
  int request = 0;
  {
    std::lock_guard lock(m_pending->mutex);
    request = ++m_pending->lastRequest;
  }
  // The tile serves only as the key for Cancel. Everything the job uses is captured by value,
  // including a share of m_pending.
  GetThumbnailPool().Queue(
      this, [pending = m_pending, request, picturePath, folder = g_appPaths.thumbnailFolder, window, id = itemId] {
        make_tile_thumbnail(pending, request, picturePath, folder, window, id);
      });
}

void CMyDuiPreviewListUI::CPreviewListItem::DoEvent(dui::TEventUI& event) {
  if (event.Type == static_cast<int>(kThumbnailReadyEvent)) {
    // A ready message for another tile ends here too and does not reach the base class.
    if (event.wParam == static_cast<WPARAM>(itemId)) ShowPendingThumbnail();
    return;
  }
  if (event.Type == dui::UIEVENT_DBLCLICK) {
    if (!GetUserData().isEmpty()) shell::OpenWithDefaultApplication(GetUserData().toStdU16String());
    return;
  }
  CContainerUI::DoEvent(event);
}

void CMyDuiPreviewListUI::CPreviewListItem::ShowPendingThumbnail() {
  SIZE size{};
  {
    // Held from the check until the file is taken over, so a worker cannot replace and delete the
    // pending file in between.
    std::lock_guard lock(m_pending->mutex);
    std::error_code error;
    const std::u16string pending = m_pending->pendingImage;
    // An empty name is normal. If two jobs hand over before the UI thread runs, the first message
    // shows the newer file and the second finds nothing left.
    if (pending.empty() || pending == currentImage || !std::filesystem::exists(as_path(pending), error)) return;
    if (m_pManager && !currentImage.empty()) m_pManager->RemoveImage(QString::fromStdU16String(currentImage));
    remove_file(currentImage);
    currentImage = pending;
    size = m_pending->thumbSize;
    // Ownership passes to currentImage. If the name stayed here, the next hand-over would delete
    // the file on show.
    m_pending->pendingImage.clear();
  }
  m_pThumbImage->SetFixedWidth(size.cx);
  m_pThumbImage->SetFixedHeight(size.cy);
  m_pThumbImage->SetBkImage(QString::fromStdU16String(currentImage));
  m_pThumbImage->SetToolTip(QFileInfo(GetUserData()).fileName());
  const int frameWidth = m_pImageFrame->GetFixedWidth();
  const int frameHeight = m_pImageFrame->GetFixedHeight();
  // Half the spare room goes on each side: a thumbnail 60 wide in a frame 100 wide starts at 20.
  m_pThumbImage->SetFixedXY(SIZE{(frameWidth - size.cx) / 2, (frameHeight - size.cy) / 2});
  NeedUpdate();
}
