// Printing, the export and recognition commands and the batch tools (clicks): the checks before
// each, its window of the export or batch area, and what the main window does with the result.
#include "main_window.h"

#include <filesystem>
#include <page_list.h>
#include <win/text.h>

#include "imageviews/image_control_ex.h"
#include "ocr/main_task.h"
#include "page_deletion.h"

namespace {

// Runs the main window's print, export, recognition and batch commands. A click first passes the
// selection and edit checks, then opens its window through RunToolWindow, and the returned
// ToolWindowResult decides which message appears and what is redrawn. The batch tools share one
// handler driven by the rows of kBatchTools. Recognition takes two stages: StartExportTasks stores
// the choice in members and opens the prompt dialog, while StartOcrTask fills the shared
// MainTaskTemplate and hands it to the task window.
bool Exists(const std::u16string& path) {
  // The error_code form of exists reports a failed lookup as false instead of throwing, so a path
  // that cannot be examined counts as absent.
  std::error_code error;
  return !path.empty() && std::filesystem::exists(std::filesystem::path(win::utf16_to_utf8(path)), error);
}

}  // namespace

// The batch tools, each with its window and what follows it.
const MainWindow::BatchToolRow MainWindow::kBatchTools[] = {
    {u"batch_watermark", u"WatermarkDialog.xml", u"水印", false, BatchEdit::kWhenPage, true, u"批量添加水印已完成",
     PageRefresh::kNone, 0},
    {u"batch_modal", u"ModalDialog.xml", u"批量转换模式", true, BatchEdit::kWhenView, false, u"批量转换色彩模式已完成",
     PageRefresh::kColourModeA, 0},
    {u"batch_standard", u"StandardDialog.xml", u"批量规格化", true, BatchEdit::kWhenView, true, u"批量规格化已完成",
     PageRefresh::kNone, 0},
    {u"batch_FillHole", u"BatchFillHole.xml", u"孔洞填充", false, BatchEdit::kWhenView, false, u"批量孔洞填充已完成",
     PageRefresh::kColourModeB, 0},
    {u"batch_EraseHandwritten", u"BatchEraseHandwritten.xml", u"手写擦除", false, BatchEdit::kWhenView, false,
     u"批量手写擦除已完成", PageRefresh::kColourModeB, -1},
    {u"optBatchEdgeClipping", u"BatchEdgeClipping.xml", u"书籍裁叠边", false, BatchEdit::kWhenView, true,
     u"书籍裁叠边已完成！", PageRefresh::kNone, 0},
    {u"batch_procut", u"BatchProCut.xml", u"专业裁剪", true, BatchEdit::kWhenView, true, u"专业裁剪已完成！",
     PageRefresh::kNone, 0},
    {u"batch_HueContrast", u"HueContrastDialog.xml", u"色相/对比度", true, BatchEdit::kWhenPage, false,
     u"批量调整色相/对比度已完成", PageRefresh::kColourModeB, 0},
    {u"batch_flip", u"FlipDialog.xml", u"批量转换模式", true, BatchEdit::kWhenPage, false, u"批量旋转已完成",
     PageRefresh::kReloadPage, 0},
};

// Matches the control name exactly, case included, and returns null for a name without a row. The
// pointer refers to the static table, so the caller may keep it but does not own it.
const MainWindow::BatchToolRow* MainWindow::FindBatchTool(const QString& name) {
  for (const BatchToolRow& row : kBatchTools) {
    if (name == QStringView(row.name)) return &row;
  }
  return nullptr;
}

ToolWindowResult MainWindow::RunToolWindow(const char16_t* skin, const QString& title,
                                           const std::vector<std::u16string>& files, const std::u16string& path) {
  // Without the tool window interface no window opens and the caller gets a default-constructed
  // result.
  if (!m_subjects.tool_windows) return {};
  return m_subjects.tool_windows->Run(GetHWND(), QString::fromUtf16(skin), title, files, path);
}

void MainWindow::ShowDone(const QString& text) { AskUser(text, 2, false); }

std::u16string MainWindow::ShownFile() const { return m_pImageView ? m_pImageView->GetImageFile() : std::u16string(); }

// The steps before most export and batch commands; false when the selection does not do.
bool MainWindow::PrepareForSelection(bool stopPlayback, bool settle) {
  if (stopPlayback) StopVideoPlayback();
  // The target check comes first because it can show messages and uncheck files that are not JPEG.
  // With nothing left to work on, the page is not taken out of edit mode for no purpose.
  if (!m_selection || m_selection->CheckTargetSelection(false) == 0) return false;
  // Page numbers start at 0, so -1 means that no page is open and there is no edit mode to leave.
  // A false from LeaveEditMode ends the command before its window opens.
  if (g_nCurrentPage.load() > -1 && !LeaveEditMode(true)) return false;
  return !settle || ResolvePendingEdit();
}

// One handler serves every row of kBatchTools; the clicked control's name selects the row. A tool
// added to the table needs no code here unless it must behave differently after its window closes.
void MainWindow::OnBatchToolClick() {
  const BatchToolRow* row = m_pClicked ? FindBatchTool(m_pClicked->GetName()) : nullptr;
  if (!row) return;
  if (row->stopPlayback) StopVideoPlayback();
  if (!m_selection || m_selection->CheckTargetSelection(false) == 0) return;
  // The two edit conditions differ: kWhenView goes by the existence of the image view, kWhenPage
  // by an open page number. With a view but no page, a kWhenView tool still calls LeaveEditMode
  // and a kWhenPage tool skips it.
  const bool edit = row->edit == BatchEdit::kWhenView ? m_pImageView != nullptr : g_nCurrentPage.load() > -1;
  if (edit && !LeaveEditMode(true)) return;
  const ToolWindowResult done = RunToolWindow(row->skin, QString::fromUtf16(row->title), {}, {});
  // Result 1 is the completed run, and only it shows the row's done text. For batch_flip, whose
  // refresh is kReloadPage, the thumbnails are refreshed and then the open page is read again from
  // its file.
  if (done.result == 1) {
    if (row->refreshShownPage) RefreshShownPage();
    ShowDone(QString::fromUtf16(row->doneText));
    RefreshThumbnails();
    if (row->refresh == PageRefresh::kReloadPage) ReloadCurrentPageFile();
  } else if (done.pages_changed) {
    // A stopped run leaves the pages it finished rewritten.
    RefreshThumbnails();
    ReloadCurrentPageFile();
  }
  // This stands outside the result test, so the colour kind is read again after a cancelled or
  // stopped run as well, when some records may already have changed.
  if (row->refresh == PageRefresh::kColourModeA || row->refresh == PageRefresh::kColourModeB) {
    RefreshColourKindOfPage(row->refresh, row->kindWithoutBase);
  }
}

// Renaming has its own handler because a window that closes with result 1 can still have renamed
// nothing. The renamed value separates the done message from the advice to check the naming rule.
void MainWindow::OnBatchRenameClick() {
  StopVideoPlayback();
  if (!m_selection || m_selection->CheckTargetSelection(false) == 0) return;
  if (g_nCurrentPage.load() > -1 && !LeaveEditMode(true)) return;
  const ToolWindowResult done = RunToolWindow(u"RenameDialog.xml", QStringLiteral("批量重命名"), {}, {});
  if (done.result != 1) return;
  if (done.renamed != 0) {
    ShowDone(QStringLiteral("批量重命名已完成"));
  } else {
    AskUser(QStringLiteral("重命名失败！请检查命名规则再重试！"), 0, false);
  }
}

void MainWindow::ReloadCurrentPageFile() {
  if (m_nCurrentPage < 0 || !m_pImageView) return;
  const auto page = g_vecImageUnits.copy(static_cast<std::size_t>(m_nCurrentPage));
  // The record is a copy, so its path stays usable during loading even if the list changes. When
  // the file is gone, the view keeps what it shows.
  if (!page || !Exists(page->filePath)) return;
  m_pImageView->LoadImageFile(page->filePath);
  RefreshImageLayout(false);
}

// After a batch colour change the applied colour kind follows the page; without its base image
// the kind the tool leaves.
void MainWindow::RefreshColourKindOfPage(PageRefresh refresh, int kindWithoutBase) {
  if (m_nCurrentPage < 0 || !m_pImageView) return;
  const auto page = g_vecImageUnits.copy(static_cast<std::size_t>(m_nCurrentPage));
  if (!page) return;
  m_nAuxColorState = page->colorMode;
  // kColourModeA falls back to 0 only when both the base and the import base are absent. The other
  // kind looks at basePath alone and takes the row's value: without that file,
  // batch_EraseHandwritten gives -1 and batch_FillHole gives 0. If a base exists, the record's
  // colorMode stands.
  if (refresh == PageRefresh::kColourModeA) {
    if (!Exists(page->basePath) && !Exists(page->importBasePath)) m_nAuxColorState = 0;
  } else if (!Exists(page->basePath)) {
    m_nAuxColorState = kindWithoutBase;
  }
  m_pImageView->ReloadImage();
  m_pImageView->ReloadShowImage();
  RefreshImageLayout(false);
  if (refresh == PageRefresh::kColourModeB) ReloadCurrentThumbnail();
}

// Prints the shown page only and ignores the check boxes, so no selection check is made. Edit mode
// and a pending edit are settled first, and a refusal of either cancels printing before the dialog
// opens.
void MainWindow::OnPrintClick() {
  if (m_pImageView && !LeaveEditMode(true)) return;
  if (!ResolvePendingEdit()) return;
  if (m_nCurrentPage < 0) return;
  const std::u16string path = ShownFile();
  HideViewSelection();
  if (RunToolWindow(u"PrintDialog.xml", QStringLiteral("打印设置"), {path}, path).result == 1) {
    ShowDone(QStringLiteral("文件打印结束！"));
  }
}

void MainWindow::OnBatchPrintClick() {
  // The second argument is false, so unlike the export commands batch printing does not call
  // ResolvePendingEdit.
  if (!PrepareForSelection(true, false)) return;
  std::vector<std::u16string> files;
  // With includeAll false only checked JPEG files are returned. The shown file goes to the dialog
  // separately and need not be among them.
  if (m_selection) m_selection->GetCheckedFiles(files, false);
  HideViewSelection();
  if (RunToolWindow(u"PrintDialog.xml", QStringLiteral("打印设置"), files, ShownFile()).result == 1) {
    ShowDone(QStringLiteral("文件打印结束！"));
  }
}

void MainWindow::OnQuickPdfClick() {
  if (!PrepareForSelection(true, true)) return;
  if (RunToolWindow(u"QuickPDFDialog.xml", QStringLiteral("QuickPdf"), {}, {}).result == 1) {
    ShowDone(QStringLiteral("已完成！"));
  }
}

// The searchable PDF and the two recognition commands differ only in the kinds they pass and in
// whether playback stops first. The clicked control's text becomes the export title.
void MainWindow::OnSearchablePdfClick() {
  if (PrepareForSelection(false, true)) StartExportTasks(ClickedText(), {2, 9}, 0);
}

void MainWindow::OnOcrClick() {
  if (PrepareForSelection(true, true)) StartExportTasks(ClickedText(), {5, 6}, 0);
}

void MainWindow::OnOcrTableClick() {
  if (PrepareForSelection(true, true)) StartExportTasks(ClickedText(), {3, 4}, 0);
}

// Works on the open page without any checked file, which is why it tests m_nCurrentPage instead of
// calling PrepareForSelection. The title comes from the tooltip, not from the control's text, and
// the flag is 1 where the other recognition commands pass 0.
void MainWindow::OnQuickOcrClick() {
  StopVideoPlayback();
  if (m_nCurrentPage < 0) return;
  if (m_pImageView && !LeaveEditMode(true)) return;
  if (!ResolvePendingEdit()) return;
  StartExportTasks(m_pClicked ? m_pClicked->GetToolTip() : QString(), {2, 9, 3, 4, 5, 6, 7}, 1);
}

void MainWindow::OnTiffClick() {
  if (!PrepareForSelection(false, true)) return;
  const ToolWindowResult done = RunToolWindow(u"TiffDialog.xml", QStringLiteral("生成TIFF"), {}, {});
  // Here only result 2 ends quietly, whereas PNG and BMP ask for result 1. A run that ended
  // because the file grew too large therefore still reaches its message, and too_large must be
  // tested before the done text.
  if (done.result == 2) return;
  if (done.too_large) {
    AskUser(QStringLiteral("TIFF最大支持4GB,如需要加入更多图片，请选择其他格式再试！"), 0, false);
  } else {
    ShowDone(QStringLiteral("已完成！"));
  }
}

void MainWindow::OnPngClick() {
  if (!PrepareForSelection(false, true)) return;
  if (RunToolWindow(u"PNGDialog.xml", QStringLiteral("生成PNG"), {}, {}).result == 1)
    ShowDone(QStringLiteral("已完成！"));
}

void MainWindow::OnBmpClick() {
  if (!PrepareForSelection(false, true)) return;
  if (RunToolWindow(u"BMPDialog.xml", QStringLiteral("生成BMP"), {}, {}).result == 1)
    ShowDone(QStringLiteral("已完成！"));
}

QString MainWindow::ClickedText() const { return m_pClicked ? m_pClicked->GetText() : QString(); }

// Starts no task itself: it keeps title, kinds and flag in members and opens the prompt dialog.
// The members must be set before the dialog is shown. Either an open page or at least one checked
// JPEG file is required; otherwise the earlier values stay.
void MainWindow::StartExportTasks(const QString& title, std::vector<int> kinds, int flag) {
  if (g_vecImageUnits.empty()) return;
  std::vector<std::u16string> checked;
  if (m_selection) m_selection->GetCheckedFiles(checked, false);
  if (m_nCurrentPage < 0 && checked.empty()) return;
  m_exportTitle = title;
  m_exportKinds = std::move(kinds);
  m_ocrOption = flag;
  g_nAccountRequestOrigin = 0;
  ShowOcrPromptDialog();
}

void MainWindow::StartOcrTask(int width, int height, bool shownPageOnly, bool orderPages) {
  if (g_vecImageUnits.empty()) return;
  HideViewSelection();
  std::vector<std::u16string> checked;
  if (m_selection) m_selection->GetCheckedFiles(checked, false);
  if (m_nCurrentPage < 0 && checked.empty()) return;
  MainTaskTemplate.nPageWidth = width;
  MainTaskTemplate.nPageHeight = height;
  // The template is shared and keeps its contents between tasks, so the former file list is
  // cleared before either branch fills it.
  MainTaskTemplate.vecFilePath.clear();
  // The shown-page branch replaces the checked files by the single file in the view. With no file
  // in the view it returns before anything is queued, leaving the template's list empty.
  if (shownPageOnly) {
    const std::u16string shown = ShownFile();
    if (shown.empty()) return;
    MainTaskTemplate.vecFilePath = {shown};
    MainTaskTemplate.nOrder = 0;
    MainTaskTemplate.bQuickOcr = 1;
  } else {
    MainTaskTemplate.vecFilePath = std::move(checked);
    MainTaskTemplate.bQuickOcr = 0;
    if (orderPages && m_subjects.task_window) {
      // The list is handed over in place after the move, so the page order is settled before the
      // template goes to AddOcrTask.
      m_subjects.task_window->OrderPages(GetHWND(), MainTaskTemplate.vecFilePath);
    }
  }
  if (m_subjects.task_window && m_hTaskWindow) m_subjects.task_window->AddOcrTask(MainTaskTemplate);
}

int MainWindow::GetCheckedFiles(std::vector<std::u16string>& files, bool includeAll) const {
  // Without a selection object the result is 0 and the vector keeps its old contents, while
  // PageSelection clears it before filling. Callers should go by the count or pass an empty
  // vector.
  return m_selection ? m_selection->GetCheckedFiles(files, includeAll) : 0;
}

int MainWindow::GetCheckedPathIndexes(std::vector<IMG_INDEX_PATH>& items, bool includeAll) const {
  return m_selection ? m_selection->GetCheckedPathIndexes(items, includeAll) : 0;
}

// The leading :: is required: inside the class the plain name finds this two-parameter member and
// hides the free function. Passing this window's handle makes it the receiver of the page-deleted
// message.
bool MainWindow::DeletePage(int index, bool toTrash) { return ::DeletePage(index, toTrash, GetHWND()); }
