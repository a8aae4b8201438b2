// The main window's auxiliary processing mode: entering and leaving it, the edge parts, the
// edge preview and save behind their progress dialogs, the save offered when another page is
// chosen, and the single-page conversion dialog.
#include <dui/runtime.h>
#include <page_list.h>

#include "imageviews/aux_preview_window.h"
#include "imageviews/dlg_aux_process_save.h"
#include "imageviews/dlg_change_one_modal.h"
#include "imageviews/image_control_ex.h"
#include "main_window.h"

namespace {

constexpr int kSpreadMode = 1;
constexpr int kSheetMode = 2;
constexpr UINT kDialogExStyle = 0x100;

// The page tools a successful edge save gives back.
constexpr const char16_t* kToolsAfterEdgeSave[] = {
    u"t2_rect", u"t2_cut", u"t2_Rotate", u"t2_Parameter", u"t2_NoiseManual", u"Toolbar_ColorMode", u"ParameterReset"};

// Runs one of the mode's windows modally, centred on its owner; false when it could not be made.
template <class Window>
bool RunModal(Window& window, HWND owner, const QString& title) {
  if (!window.Create(owner, title, dui::UI_WNDSTYLE_DIALOG, kDialogExStyle)) return false;
  window.CenterWindow();
  window.ShowModal();
  return true;
}

}  // namespace

void MainWindow::EnterAuxProcess() { m_auxMode.Mode().Enter(); }

void MainWindow::ExitAuxProcess() { m_auxMode.Mode().Exit(); }

bool MainWindow::IsAuxProcessOn() { return m_auxMode.Mode().IsOn(); }

void MainWindow::OnAuxProcessClick() {
  if (LeaveEditMode(false)) EnterAuxProcess();
}

void MainWindow::OnAuxCancelClick() { ExitAuxProcess(); }

void MainWindow::OnDeleteLineClick() { m_auxMode.Mode().DeleteChosenPart(); }

void MainWindow::OnEdgePartSelected(const QString& option) { m_auxMode.Mode().ChooseEdgePart(option.toStdU16String()); }

void MainWindow::OnSpreadPreviewClick() { RunEdgePreview(kSpreadMode); }
void MainWindow::OnSheetPreviewClick() { RunEdgePreview(kSheetMode); }
void MainWindow::OnSpreadSaveClick() { RunEdgeSave(kSpreadMode); }
void MainWindow::OnSheetSaveClick() { RunEdgeSave(kSheetMode); }

// The view's outline may have changed on the worker (a preview falling back to the detected
// edges); a save that finished the adjustment ends the mode.
void MainWindow::FinishEdgeOperation() {
  if (m_pEdgeView && m_pEdgeView->FinishOperation()) ExitAuxProcess();
}

void MainWindow::RunEdgePreview(int mode) {
  m_nJobResult = 0;
  {
    CDlgAuxProcessPreview dialog(QStringLiteral("DlgChangeOneModal.xml"), this);
    dialog.SetProcessMode(mode);
    if (!RunModal(dialog, GetHWND(), QStringLiteral("辅助处理预览"))) return;
  }
  FinishEdgeOperation();
  if (m_nJobResult == 0 || !m_pEdgeView) return;
  CAuxPreviewWindow preview(QStringLiteral("AuxPreviewDialog.xml"));
  preview.SetPreviewImage(m_pEdgeView->GetPreviewImage());
  RunModal(preview, GetHWND(), QStringLiteral("效果预览"));
}

void MainWindow::RunEdgeSave(int mode) {
  m_nJobResult = 0;
  {
    CDlgAuxProcessSave dialog(QStringLiteral("DlgChangeOneModal.xml"), this);
    dialog.SetProcessMode(mode);
    if (!RunModal(dialog, GetHWND(), QStringLiteral("保存辅助处理结果"))) return;
  }
  FinishEdgeOperation();
  if (m_nJobResult == 0) {
    // The edges stay on screen, unsaved, for another try.
    if (m_pEdgeView) TellSaveFailed(m_pEdgeView->GetSaveProblem(), m_pEdgeView->GetPageFile());
    return;
  }
  const int shown = m_sDelSel;
  if (shown >= 0) {
    const int current = g_nCurrentPage.load();
    if (current != shown) SelectTreeNode(current, shown);
    ResetImageAdjustLevels(true, true, true);
    if (m_pImageView) {
      m_pImageView->ReloadImage();
      if (shown < static_cast<int>(m_vecPageFiles.size())) {
        m_pImageView->SetImageFile(m_vecPageFiles[static_cast<std::size_t>(shown)]);
      }
    }
    RefreshImageLayout(false);
    ReloadSavedThumbnails(m_nCurrentPage, mode == kSpreadMode);
  }
  EnableColorButtons(true);
  for (const char16_t* name : kToolsAfterEdgeSave) SetEnabled(name, true);
}

// The page's thumbnail, and with both halves of a spread written its partner's too.
void MainWindow::ReloadSavedThumbnails(int page, bool withPartner) {
  if (page < 0 || !m_pFileList) return;
  m_pFileList->LoadItemThumbnail(page, true);
  int partner = -1;
  if (withPartner && m_selection && m_selection->FindPairedPage(page, &partner) == 1 && partner >= 0) {
    m_pFileList->LoadItemThumbnail(partner, true);
  }
}

// Another page was chosen while the mode is on: unsaved edges of the shown page are saved when
// the user wants them, without a progress dialog; the mode ends unless that save failed.
bool MainWindow::LeaveAuxProcessForOtherPage() {
  const int shown = m_sDelSel;
  const bool shownValid = shown >= 0 && shown < static_cast<int>(m_vecPageFiles.size());
  ImageControlEx3* view = m_pEdgeView;
  if (view && view->GetModified() == 1 && shownValid &&
      view->GetPageFile() == m_vecPageFiles[static_cast<std::size_t>(shown)] &&
      AskUser(QStringLiteral("是否保存对当前文件的更改？"), 1, true) == 1) {
    const bool spread = view->GetEditMode() == ImageControlEx3::kEditEdges;
    if ((spread ? view->SaveEdgeImage() : view->RecutPage()) == 0) {
      TellSaveFailed(view->GetSaveProblem(), view->GetPageFile());
      return false;
    }
    // Consumes the finished adjustment, so that a later preview does not end the mode.
    view->FinishOperation();
    ReloadSavedThumbnails(shown, spread);
    if (m_pImageView) m_pImageView->SetImageFile(m_vecPageFiles[static_cast<std::size_t>(shown)]);
    RefreshImageLayout(false);
  }
  ExitAuxProcess();
  return true;
}

void MainWindow::ShowChangeOneModal() {
  {
    CDlgChangeOneModal dialog(QStringLiteral("DlgChangeOneModal.xml"), this);
    RunModal(dialog, GetHWND(), QStringLiteral("单页转换成册或单张"));
  }
  SelectTreeNode(m_nCurrentPage, m_sDelSel);
  ResetImageAdjustLevels(true, true, true);
  if (m_pImageView) m_pImageView->ReloadImage();
  RefreshImageLayout(false);
  if (m_nCurrentPage >= 0 && m_pFileList) m_pFileList->LoadItemThumbnail(m_nCurrentPage, true);
}
