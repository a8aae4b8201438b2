// The steps the progress dialogs run for the main window: the edge view's results, and the colour
// saves of the shown page (a colour option or an intensity button runs its conversion on the save
// dialog's worker; the conversions themselves come from auxiliary processing).
#include "main_window.h"

#include "imageviews/dlg_aux_process_save.h"
#include "imageviews/image_control_ex.h"
#include "main_window_page_rules.h"

namespace {

constexpr int kIntensityMode = 9;
constexpr int kIntensityButtons = 5;

}  // namespace

std::function<void()> MainWindow::GetAuxProcessStep(Dialog dialog, int mode) {
  if (const std::optional<EdgeViewJob> job = EdgeViewJobOfMode(dialog, mode)) {
    if (!m_pEdgeView) return {};
    return [this, job = *job] { RunEdgeViewWorker(job); };
  }
  if (dialog != Dialog::save || !m_subjects.aux_colour) return {};
  return m_subjects.aux_colour->ColourStep(mode);
}

int MainWindow::GetSelectedPageIndex() { return m_pFileList ? m_pFileList->GetCurSel() : -1; }

// Without a conversion for the mode no dialog is shown: it would wait for a worker that never
// comes until the user closed it.
bool MainWindow::RunColourSave(int mode) {
  if (mode == 0 || !GetAuxProcessStep(Dialog::save, mode)) return false;
  CDlgAuxProcessSave dialog(QStringLiteral("DlgChangeOneModal.xml"), this);
  dialog.SetProcessMode(mode);
  if (!dialog.Create(GetHWND(), QStringLiteral("保存辅助处理结果"), dui::UI_WNDSTYLE_DIALOG, 0x100)) return false;
  dialog.CenterWindow();
  dialog.ShowModal();
  return true;
}

void MainWindow::SaveAuxProcessResult(const QString& option) {
  RunColourSave(main_window_pages::ColourSaveMode(option));
  RefreshImageLayout(false);
}

void MainWindow::OnColourSaveClick() {
  if (!m_pClicked) return;
  RunColourSave(main_window_pages::ColourSaveMode(m_pClicked->GetName()));
  if (m_pImageView) m_pImageView->Invalidate();
}

void MainWindow::OnIntensityClick() {
  if (!m_pClicked) return;
  const QString name = m_pClicked->GetName();
  for (int button = 1; button <= kIntensityButtons; ++button) {
    if (name != QStringLiteral("PicIntensity%1").arg(button)) continue;
    m_nAuxIntensity = main_window_pages::IntensityForButton(button, m_nAuxColorState, m_nAuxIntensity);
    RunColourSave(kIntensityMode);
    if (m_pImageView) m_pImageView->Invalidate();
    return;
  }
}
