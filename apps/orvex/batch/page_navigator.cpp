// The page preview navigator.
#include "batch/page_navigator.h"

#include <algorithm>

#include <memory>

#include <dui/find_control.h>

#include "batch/batch_tools.h"
#include "foundation/paging_buttons.h"
#include "imageviews/dlg_aux_process_save.h"

namespace {

// The skin gives the panel its size; before the first layout its position is still empty.
SIZE PanelSize(const dui::CContainerUI* panel) {
  if (panel == nullptr) return {0, 0};
  // Both sides must be fixed; a panel with only a fixed width or only a fixed height is measured
  // by its laid-out position instead.
  if (panel->GetFixedWidth() > 0 && panel->GetFixedHeight() > 0)
    return {panel->GetFixedWidth(), panel->GetFixedHeight()};
  const RECT& rect = panel->GetPos();
  return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

void RunPreviewWaitDialog(HWND parent, IAuxProcessOwner* owner, int mode, const QString& title) {
  auto dialog = std::make_unique<CDlgAuxProcessSave>(QStringLiteral("DlgChangeOneModal.xml"), owner);
  dialog->SetProcessMode(mode);
  if (dialog->Create(parent, title, kBatchDialogStyle, kBatchDialogExStyle) == nullptr) return;
  dialog->CenterWindow();
  dialog->ShowModal();
}

PagePreviewNavigator::PagePreviewNavigator(dui::CPaintManagerUI& pm, QString prefix)
    : m_pm(pm), m_prefix(std::move(prefix)) {}

// Must run before paging. showPage is called without a check, so it has to be a real function
// whenever files is not empty; with no files, only the labels and the layout are done here.
void PagePreviewNavigator::Init(std::vector<std::u16string> files, PreviewOwner owner, std::function<void()> showPage,
                                bool builtModeAfterPaging, std::function<void()> layout) {
  m_files = std::move(files);
  m_nCurrent = 0;
  m_showPage = std::move(showPage);
  m_layout = std::move(layout);
  m_bBuiltModeAfterPaging = builtModeAfterPaging;
  m_pPanel = dui::FindControlAs<dui::CContainerUI>(m_pm, u"imgpanel");
  // Adding the preview hands it to the panel. Without a panel it is deleted here and m_pPreview
  // goes back to null, which is what ShowFile, GetFittedImageSize and UpdateLayout test before
  // using it.
  m_pPreview = new ImageControlEx2(owner);
  m_pPreview->SetFloat(true);
  // Only a starting offset: UpdateLayout replaces it once an image is loaded.
  m_pPreview->SetFixedXY(SIZE{20, 0});
  if (m_pPanel != nullptr) {
    m_pPanel->Add(m_pPreview);
  } else {
    delete m_pPreview;
    m_pPreview = nullptr;
    return;
  }
  UpdateLabels();
  if (!m_files.empty()) m_showPage();
  LayOut();
}

void PagePreviewNavigator::LayOut() {
  if (m_layout)
    m_layout();
  else
    UpdateLayout();
}

std::u16string PagePreviewNavigator::CurrentFile() const {
  // The range check covers an empty list, where m_nCurrent is 0 and Count() is 0. File(index) has
  // no such check, so its callers must pass a valid index.
  return m_nCurrent >= 0 && m_nCurrent < Count() ? m_files[static_cast<std::size_t>(m_nCurrent)] : std::u16string();
}

// m_nCurrent counts from 0 and the labels from 1: index 2 of 5 pages reads （3/5）, with 3 in the
// page-number edit.
void PagePreviewNavigator::UpdateLabels() {
  if (dui::CControlUI* info = m_pm.FindControl(QStringLiteral("txt_info"))) {
    info->SetText(QStringLiteral("（%1/%2）").arg(m_nCurrent + 1).arg(Count()));
  }
  if (dui::CControlUI* edit = m_pm.FindControl(m_prefix + QStringLiteral("Picid"))) {
    edit->SetText(QString::number(m_nCurrent + 1));
  }
  EnablePagingButtons(m_pm, m_prefix, m_nCurrent, Count(), true, m_bPagingEnabled);
}

// current must already be in range; OnClick sees to that. m_nCurrent is set first because both the
// labels and showPage read it, and the layout comes last because it needs the size of the image
// just loaded.
void PagePreviewNavigator::Page(int current) {
  m_nCurrent = current;
  UpdateLabels();
  m_showPage();
  // Has to follow m_showPage, since ShowFile sets a paint mode of its own and would overwrite this
  // one.
  if (m_bBuiltModeAfterPaging && m_pPreview != nullptr) {
    m_pPreview->SetMode(ImageControlEx2::kBuilt + ImageControlEx2::kModePlain);
  }
  LayOut();
}

bool PagePreviewNavigator::OnClick(const QString& name) {
  if (!name.startsWith(m_prefix)) return false;
  const QString suffix = name.mid(m_prefix.size());
  const int count = Count();
  if (suffix == u"First" || suffix == u"Last" || suffix == u"Preview" || suffix == u"Nextview") {
    // The click is still reported as handled, and the modulo below never divides by zero.
    if (count == 0) return true;
    if (suffix == u"First") Page(0);
    if (suffix == u"Last") Page(count - 1);
    // Both directions wrap around: with 5 pages, Preview from index 0 goes to 4, and Nextview from
    // index 4 goes to (4 + 1) % 5 = 0.
    if (suffix == u"Preview") Page(m_nCurrent < 1 ? count - 1 : m_nCurrent - 1);
    if (suffix == u"Nextview") Page((m_nCurrent + 1) % count);
    return true;
  }
  return false;
}

bool PagePreviewNavigator::OnKillFocus(const QString& name) {
  if (name != m_prefix + QStringLiteral("Picid")) return false;
  dui::CControlUI* edit = m_pm.FindControl(name);
  // std::clamp needs its lower bound not above its upper one, so an empty list must leave before
  // the clamp to 1..Count().
  if (edit == nullptr || Count() == 0) return true;
  // Text that is not a number becomes 0 and so page 1; with 5 pages, 99 becomes page 5. The edit
  // is rewritten only when the clamp changed the number.
  const int typed = edit->GetText().trimmed().toInt();
  const int page = std::clamp(typed, 1, Count());
  if (page != typed) edit->SetText(QString::number(page));
  m_nCurrent = page - 1;
  m_showPage();
  LayOut();
  UpdateLabels();
  return true;
}

// The flag is kept because UpdateLabels passes it on at each page change; otherwise paging during
// a run would enable the buttons again.
void PagePreviewNavigator::SetPagingEnabled(bool enabled) {
  m_bPagingEnabled = enabled;
  if (dui::CControlUI* edit = m_pm.FindControl(m_prefix + QStringLiteral("Picid"))) edit->SetEnabled(enabled);
  EnablePagingButtons(m_pm, m_prefix, m_nCurrent, Count(), true, enabled);
}

bool PagePreviewNavigator::IsButtonEnabled(const QString& suffix) const {
  const dui::CControlUI* control = m_pm.FindControl(m_prefix + suffix);
  return control != nullptr && control->IsEnabled();
}

void PagePreviewNavigator::ShowFile(const std::u16string& path, int mode) {
  if (m_pPreview == nullptr) return;
  const SIZE panel = PanelSize(m_pPanel);
  m_pPreview->SetImageFile(path, panel.cx, panel.cy, 0);
  m_pPreview->SetMode(mode);
}

// Never enlarges. The smaller of the two ratios keeps the proportions: an 800x600 image in a
// 400x600 panel has ratios 0.5 and 1, so it is shown at 400x300. A missing preview or an image
// without a size gives 0x0.
SIZE PagePreviewNavigator::GetFittedImageSize() const {
  if (m_pPreview == nullptr) return {0, 0};
  const SIZE panel = PanelSize(m_pPanel);
  const SIZE image = m_pPreview->GetShowImageSize();
  if (image.cx <= 0 || image.cy <= 0) return {0, 0};
  if (image.cx <= panel.cx && image.cy <= panel.cy) return image;
  const double scale = std::min(static_cast<double>(panel.cx) / image.cx, static_cast<double>(panel.cy) / image.cy);
  return {static_cast<LONG>(image.cx * scale), static_cast<LONG>(image.cy * scale)};
}

void PagePreviewNavigator::UpdateLayout() {
  if (m_pPreview == nullptr || m_pPreview->GetImageFile().empty()) return;
  const SIZE panel = PanelSize(m_pPanel);
  const SIZE size = GetFittedImageSize();
  // Half of the space left over goes before the image: 400x300 in a 400x600 panel is placed at 0,
  // 150.
  m_pPreview->SetFixedXY(
      SIZE{static_cast<LONG>((panel.cx - size.cx) * 0.5), static_cast<LONG>((panel.cy - size.cy) * 0.5)});
  m_pPreview->SetFixedWidth(size.cx);
  m_pPreview->SetFixedHeight(size.cy);
  m_pPreview->Invalidate();
}
