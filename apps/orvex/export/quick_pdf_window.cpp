// The quick PDF window: skin, routing, the page preview and its paper.
#include "export/quick_pdf_window.h"

#include <filesystem>

#include <dui/basic_controls.h>
#include <dui/containers.h>
#include <dui/find_control.h>

#include "export/fit_to_page_models.h"
#include "export/preview_page_fit.h"
#include "export/print_paper.h"
#include "export/quick_pdf_paper.h"
#include "foundation/device_files.h"
#include "foundation/export_window_owner.h"
#include "foundation/image_files.h"
#include "foundation/logger.h"
#include "foundation/paging_buttons.h"
#include "foundation/public_data.h"
#include "foundation/text_lookup.h"
#include "imageviews/image_control_ex2.h"

namespace {

// Routes the window's notifications and keeps the preview in step with the chosen page and paper.
// Nearly every change ends in SelectImage, which reads the image's size and resolution, works out
// the paper and placement, and calls ShowPreview to lay out the picture. The paper it stores in
// m_szPaperMm is also what the exports use. OnWindowInit has to run first, since it finds the
// controls and fills the page list.
constexpr char16_t kPageSizeGroup[] = u"OP_PageSize";
constexpr char16_t kPageStyleGroup[] = u"OP_PageStyle";
constexpr const char16_t* kOptionGroups[] = {u"OP_ExportMode", u"Set_PDFComprRate_grpup", kPageSizeGroup,
                                             kPageStyleGroup};

// Gives null when nothing in the group is selected, as after the paper option is switched off;
// callers must handle that.
dui::COptionUI* first_selected(dui::CPaintManagerUI& manager, const char16_t* group) {
  for (dui::COptionUI* option : OptionsOfGroup(manager, group)) {
    if (option->IsSelected()) return option;
  }
  return nullptr;
}

}  // namespace

CQuickPdfWindow::CQuickPdfWindow(const QString& skinFile, IExportWindowOwner* owner, ExportWindowHooks hooks)
    : CExportWindow(skinFile, owner, std::move(hooks)) {}

QString CQuickPdfWindow::GetWindowClassName() const { return QStringLiteral("UIQuickPdfDialog"); }

void CQuickPdfWindow::Notify(dui::TNotifyUI& msg) {
  // A message without a sender gets an empty name, which matches none of the control names
  // compared further on.
  const QString name = msg.pSender != nullptr ? msg.pSender->GetName() : QString();
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) {
    OnWindowInit();
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK)) {
    OnClick(name);
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS) && name == u"Format_Picid") {
    OnPageNumberEntered();
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_SELECTCHANGED) && msg.pSender != nullptr) {
    OnSelectChanged(msg.pSender);
  }
}

void CQuickPdfWindow::OnWindowInit() {
  m_pImagePanel = dui::FindControlAs<dui::CContainerUI>(m_pm, u"imgpanel");
  m_pPreview = new ImageControlEx2(PreviewOwner{PreviewOwnerKind::kQuickPdf, nullptr});
  m_pPreview->SetFloat(true);
  m_pPreview->SetFixedXY(SIZE{20, 0});
  if (m_pImagePanel != nullptr) m_pImagePanel->Add(m_pPreview);
  m_pSetPageSize = dui::FindControlAs<dui::COptionUI>(m_pm, u"opt_SetPageSize");
  m_pPdfFormat = dui::FindControlAs<dui::COptionUI>(m_pm, u"opt_PDF_format");
  m_files.clear();
  m_nPageCount = m_pOwner != nullptr ? m_pOwner->GetCheckedFiles(m_files, false) : 0;
  if (auto* bar = dui::FindControlAs<dui::CProgressUI>(m_pm, u"MProgressCtrl")) bar->SetMaxValue(m_nPageCount);
  // Needs the preview, the file list and the count set above; with an empty list it returns at
  // once and leaves the preview blank.
  SelectImage(0);
  EnableInput(1);
  // Comes after EnableInput(1), which could otherwise overwrite what the device limits set on the
  // same controls.
  CPublicData::ApplyDeviceUILimit(SkinFile().toStdU16String(), &m_pm, &g_vecDeviceUILimit);
}

// The two lists are opposites: what works while idle is disabled during an export, and the
// progress controls the other way round. The flag is compared with exactly 1 and 0, so another
// value would disable both lists.
void CQuickPdfWindow::EnableInput(int flag) {
  for (const char16_t* name :
       {u"StandardOKButton", u"closebtn", u"MultiLayerOutput", u"SingleLayerOutput", u"opt_SetPageSize"}) {
    if (dui::CControlUI* control = m_pm.FindControl(QString::fromUtf16(name))) control->SetEnabled(flag == 1);
  }
  for (const char16_t* name : {u"Label_progress2", u"MProgressCtrl"}) {
    if (dui::CControlUI* control = m_pm.FindControl(QString::fromUtf16(name))) control->SetEnabled(flag == 0);
  }
}

// The paper groups come back only while opt_SetPageSize is selected. Enabling them regardless
// after a failed export would make SelectImage treat the pages as having a chosen paper.
void CQuickPdfWindow::EnableOptionGroups(bool enable) {
  const bool paper = m_pSetPageSize != nullptr && m_pSetPageSize->IsSelected();
  for (const char16_t* group : kOptionGroups) {
    // Comparing addresses is enough, because kOptionGroups holds pointers to these very arrays; a
    // group name from elsewhere would need a text comparison.
    const bool paper_group = group == kPageSizeGroup || group == kPageStyleGroup;
    for (dui::COptionUI* option : OptionsOfGroup(m_pm, group)) option->SetEnabled(enable && (!paper_group || paper));
  }
}

// The total in the label is m_nPageCount, while the bar has a maximum of its own, so code that
// changes the count must also set the bar's maximum.
void CQuickPdfWindow::SetProgress(int value) {
  if (auto* bar = dui::FindControlAs<dui::CProgressUI>(m_pm, u"MProgressCtrl")) bar->SetValue(value);
  if (dui::CControlUI* label = m_pm.FindControl(QStringLiteral("Label_progress2"))) {
    label->SetText(QStringLiteral("%1 / %2").arg(value).arg(m_nPageCount));
  }
}

void CQuickPdfWindow::OnClick(const QString& name) {
  // Without pages this is -1, which keeps both the next and the last button from selecting
  // anything.
  const int last = m_nPageCount - 1;
  if (name == u"Format_First") {
    SelectImage(0);
  } else if (name == u"Format_Preview" && m_nCurrentPage > 0) {
    SelectImage(m_nCurrentPage - 1);
  } else if (name == u"Format_Nextview" && m_nCurrentPage < last) {
    SelectImage(m_nCurrentPage + 1);
  } else if (name == u"Format_Last" && m_nCurrentPage != last && last >= 0) {
    SelectImage(last);
  } else if (name == u"closebtn") {
    Close(2);
  } else if (name == u"StandardOKButton") {
    OnStart();
  }
}

void CQuickPdfWindow::OnSelectChanged(dui::CControlUI* sender) {
  const QString name = sender->GetName();
  // Stays null for a sender that is not an option, so each use below tests it first.
  auto* option = static_cast<dui::COptionUI*>(sender->GetInterface(QStringLiteral("Option")));
  if (name == u"MultiLayerOutput" || name == u"SingleLayerOutput") {
    if (option != nullptr) option->Selected(true, false);
    // 0 collects the pages in one file, 1 writes a file per image; OnStart branches on this value.
    m_nExportMode = name == u"MultiLayerOutput" ? 0 : 1;
  } else if (name == u"opt_SetPageSize") {
    const bool paper = option != nullptr && option->IsSelected();
    const QString portrait = TranslateText(QStringLiteral("纵向"));
    for (dui::COptionUI* size : OptionsOfGroup(m_pm, kPageSizeGroup)) {
      size->SetEnabled(paper);
      // Switching the paper option on starts from A4, and from portrait in the loop below;
      // switching it off clears both groups.
      size->Selected(paper && size->GetText() == u"A4", false);
    }
    for (dui::COptionUI* style : OptionsOfGroup(m_pm, kPageStyleGroup)) {
      style->SetEnabled(paper);
      style->Selected(paper && style->GetText() == portrait, false);
    }
    // Must follow the loops: SelectImage decides between image-sized pages and chosen paper by
    // whether the first size option is enabled.
    SelectImage(m_nCurrentPage);
  } else if (option != nullptr && (option->GetGroup() == kPageSizeGroup || option->GetGroup() == kPageStyleGroup)) {
    SelectImage(m_nCurrentPage);
  }
}

void CQuickPdfWindow::OnPageNumberEntered() {
  dui::CControlUI* edit = m_pm.FindControl(QStringLiteral("Format_Picid"));
  if (edit == nullptr || edit->GetText().isEmpty()) return;
  const int index = PageIndexFromText(edit->GetText(), m_nPageCount);
  // With 5 pages, "3x" gives index 2, while "0" and "9" give -1 and the field goes back to the
  // current page's number.
  if (index < 0) {
    edit->SetText(QString::number(m_nCurrentPage + 1));
    return;
  }
  SelectImage(index);
}

// An index outside the list changes nothing, so callers may pass one unchecked, as OnWindowInit
// does with 0 on an empty list.
void CQuickPdfWindow::SelectImage(int index) {
  if (m_files.empty() || index < 0 || index >= static_cast<int>(m_files.size())) return;
  m_nCurrentPage = index;
  IMAGE_FILE_INFO info;
  // Cleared first, so that an image whose resolution is not filled in ends up with 0, for which
  // ImageSizeMm returns 0 x 0 instead of dividing by it.
  info.dpi = 0;
  GetImageInfo(&info, std::filesystem::path(m_files[index]), 1);
  m_szImage = SIZE{info.width, info.height};
  m_nImageDpi = info.dpi;
  if (dui::CControlUI* label = m_pm.FindControl(QStringLiteral("txt_info"))) {
    label->SetText(QStringLiteral("（%1/%2）").arg(index + 1).arg(m_nPageCount));
  }
  if (dui::CControlUI* edit = m_pm.FindControl(QStringLiteral("Format_Picid")))
    edit->SetText(QString::number(index + 1));
  EnablePagingButtons(m_pm, QStringLiteral("Format_"), index, static_cast<int>(m_files.size()), false);
  dui::CControlUI* paper_label = m_pm.FindControl(QStringLiteral("PaperSize"));
  const std::vector<dui::COptionUI*> sizes = OptionsOfGroup(m_pm, kPageSizeGroup);
  // The first option speaks for the whole group, since the shown loops enable or disable all sizes
  // alike.
  if (sizes.empty() || !sizes.front()->IsEnabled()) {
    if (paper_label != nullptr) paper_label->SetText(PaperSizeLabel(ImageSizeMm(m_szImage, m_nImageDpi)));
    m_szPreviewPage = m_szImage;
    // Reset explicitly because the exports read this member: a paper chosen earlier would
    // otherwise still be applied.
    m_szPaperMm = SIZE{0, 0};
    m_nPlacementMode = 2;
  } else {
    const dui::COptionUI* chosen = first_selected(m_pm, kPageSizeGroup);
    SIZE paper = chosen != nullptr ? QuickPdfPaperSize(chosen->GetText()) : SIZE{0, 0};
    const auto* landscape = dui::FindControlAs<dui::COptionUI>(m_pm, u"opt_Horizontal");
    if (landscape != nullptr && landscape->IsSelected()) {
      g_logger.LogInfo("[%s--%d]Landscape Selected", "CQuickPdfWindow::SelectImage", __LINE__);
      // QuickPdfPaperSize returns portrait sides, so A4 turns from 210 x 297 into 297 x 210.
      std::swap(paper.cx, paper.cy);
    }
    // The paper is measured at the image's own resolution so that both sizes are in the same
    // pixels and can be compared: A4 at 300 dpi becomes 2480 x 3507.
    m_szPreviewPage = SIZE{PaperPixels(paper.cx, m_nImageDpi), PaperPixels(paper.cy, m_nImageDpi)};
    if (paper_label != nullptr) paper_label->SetText(PaperSizeLabel(paper));
    m_szPaperMm = paper;
    m_nPlacementMode = PreviewPlacementMode(IsFitToPageDevice(), m_szImage, m_szPreviewPage);
  }
  ShowPreview();
}

SIZE CQuickPdfWindow::GetPreviewSize() const {
  if (m_pPreview == nullptr || m_pImagePanel == nullptr) return SIZE{0, 0};
  return FitPreviewSize(m_szPreviewPage, SIZE{m_pImagePanel->GetFixedWidth(), m_pImagePanel->GetFixedHeight()});
}

// Indexes m_files without a check, relying on SelectImage, its one caller, to have validated
// m_nCurrentPage.
void CQuickPdfWindow::ShowPreview() {
  if (m_pPreview == nullptr || m_pImagePanel == nullptr) return;
  const int panel_w = m_pImagePanel->GetFixedWidth();
  const int panel_h = m_pImagePanel->GetFixedHeight();
  m_pPreview->SetPageSize(m_szPreviewPage.cx, m_szPreviewPage.cy);
  m_pPreview->SetImageFile(m_files[m_nCurrentPage], panel_w, panel_h, 1);
  m_pPreview->SetPageDpi(m_nImageDpi);
  // Again now that the file is loaded: a 0 x 0 page takes the image's own size.
  m_pPreview->SetPageSize(m_szPreviewPage.cx, m_szPreviewPage.cy);
  m_pPreview->SetBkColor(0x00FFFFFF);
  m_pPreview->SetAlignHor(1);
  m_pPreview->SetAlignVer(1);
  m_pPreview->SetFitMode(m_nPlacementMode);
  m_pPreview->SetMode(ImageControlEx2::kModePageLayout);
  const SIZE shown = GetPreviewSize();
  // Half of the space left over goes on each side: a page shown 300 wide in a panel of 400 starts
  // at 50.
  m_pPreview->SetFixedXY(SIZE{(panel_w - shown.cx) / 2, (panel_h - shown.cy) / 2});
  m_pPreview->SetFixedWidth(shown.cx);
  m_pPreview->SetFixedHeight(shown.cy);
  m_pImagePanel->NeedUpdate();
  m_pPreview->Invalidate();
}

// With no option selected the empty name falls through to level 75.
int CQuickPdfWindow::SelectedCompression() {
  const dui::COptionUI* chosen = first_selected(m_pm, u"Set_PDFComprRate_grpup");
  return CompressionLevelOf(chosen != nullptr ? chosen->GetName() : QString());
}

bool CQuickPdfWindow::IsPdfA() const { return m_pPdfFormat != nullptr && m_pPdfFormat->IsSelected(); }
