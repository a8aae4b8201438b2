// The scan window's strip control behind the result handling's view of it.
#include "scanning/preview_strip_view.h"

#include "foundation/controls/preview_strip.h"

// Forwards the result handling's requests to the window's strip control and converts UTF-16 paths
// and titles to QString where the control wants them. Until Attach has supplied a strip, the calls
// do nothing and the count is 0.
int PreviewStripView::ItemCount() const { return strip_ ? strip_->GetItemCount() : 0; }

void PreviewStripView::AddItem(const std::u16string& fallback, const std::u16string& picture) {
  if (strip_) strip_->AddItem(fallback, picture);
}

void PreviewStripView::UpdateItem(int index, const std::u16string& picture, bool set_title, bool set_user_data) {
  if (strip_) strip_->UpdateItem(index, picture, set_title, set_user_data);
}

void PreviewStripView::SetItemTitle(int index, const std::u16string& title) {
  if (!strip_) return;
  // The item itself can be missing for an index, so it is tested before its title is set.
  if (CMyDuiPreviewListUI::CPreviewListItem* item = strip_->GetItem(index)) {
    item->SetTitle(QString::fromStdU16String(title));
  }
}

void PreviewStripView::SetItemUserData(int index, const std::u16string& path) {
  if (strip_) strip_->SetItemUserData(index, QString::fromStdU16String(path));
}

void PreviewStripView::RemoveItem(int index) {
  // An index outside the strip is ignored here, so a caller may ask for a tile that was never
  // added.
  if (strip_ && index >= 0 && index < strip_->GetItemCount()) strip_->RemoveItem(index);
}

void PreviewStripView::ShowItemLoading(int index, bool show) {
  if (strip_ && index >= 0 && index < strip_->GetItemCount()) strip_->ShowItemLoading(index, show);
}

void PreviewStripView::ScrollToEnd() {
  if (strip_) strip_->ScrollToEnd();
}

void PreviewStripView::Relayout() {
  if (strip_) strip_->NeedUpdate();
}
