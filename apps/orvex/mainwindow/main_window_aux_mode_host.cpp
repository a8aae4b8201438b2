// The main window as the auxiliary processing mode's host.
#include <dui/runtime.h>
#include <page_list.h>

#include "imageviews/image_control_ex.h"
#include "main_window.h"
#include "main_window_aux_mode.h"

namespace {

constexpr int kFitHeight = 2;

}  // namespace

MainWindowAuxMode::MainWindowAuxMode(MainWindow& window) : m_window(window), m_mode(*this, g_vecImageUnits) {}

int MainWindowAuxMode::SelectedPage() { return m_window.m_sDelSel; }

int MainWindowAuxMode::CurrentPage() { return m_window.m_nCurrentPage; }

void MainWindowAuxMode::ShowMessage(const char16_t* text) { m_window.AskUser(QString::fromUtf16(text), 0, false); }

void MainWindowAuxMode::PrepareEdgeView() {
  m_window.SetDisplayMode(kFitHeight);
  if (!m_window.m_pEdgeView) return;
  const SIZE panel = m_window.GetImagePanelRect(nullptr);
  m_window.m_pEdgeView->SetViewSize(panel.cx, panel.cy);
}

void MainWindowAuxMode::StartPanelTimer() {
  dui::SetTimer(m_window.GetHWND(), MainWindow::kLayoutTimer, MainWindow::kLayoutDelayMs);
}

// The panes live in the tool tab, so the tab shows with the mode's pane alone in it.
void MainWindowAuxMode::ShowAuxPane(const char16_t* pane) {
  if (m_window.m_pToolTab) m_window.m_pToolTab->SetVisible(true);
  for (dui::CControlUI* toolPane : m_window.m_toolPanes) {
    if (toolPane) toolPane->SetVisible(toolPane->GetName() == QStringView(pane));
  }
  if (m_window.m_pImageView) m_window.m_pImageView->SetVisible(false);
  if (!m_window.m_pEdgeView) return;
  m_window.m_pEdgeView->SetVisible(true);
  // The tab takes its height from the picture panel: the page, loaded next, is fitted into what is
  // left, else its lower corners lie under the pane out of reach.
  m_window.m_pm.UpdateLayout();
  const SIZE panel = m_window.GetImagePanelRect(nullptr);
  m_window.m_pEdgeView->SetViewSize(panel.cx, panel.cy);
}

void MainWindowAuxMode::HideAuxPanes() {
  m_window.SetVisible(u"ToolPane_AuxProcess", false);
  m_window.SetVisible(u"ToolPane_AuxProcess2", false);
  if (m_window.m_pToolTab) m_window.m_pToolTab->SetVisible(false);
  // A page view left without a page (the last page deleted) stays hidden.
  if (m_window.m_pImageView) m_window.m_pImageView->SetVisible(!m_window.m_pImageView->GetImageFile().empty());
  if (m_window.m_pEdgeView) m_window.m_pEdgeView->SetVisible(false);
}

ImageControlEx3* MainWindowAuxMode::EdgeView() { return m_window.m_pEdgeView; }

bool MainWindowAuxMode::IsVisible(const char16_t* name) { return m_window.IsVisible(name); }

void MainWindowAuxMode::SetEnabled(const char16_t* name, bool enabled) { m_window.SetEnabled(name, enabled); }

void MainWindowAuxMode::SetSelected(const char16_t* name, bool selected) { m_window.Select(name, selected); }

void MainWindowAuxMode::EnableColorButtons(bool enable) { m_window.EnableColorButtons(enable); }

void MainWindowAuxMode::ShowDisplayModeButton() { m_window.ShowDisplayModeButton(m_window.m_nDisplayMode); }

void MainWindowAuxMode::SetAuxColourState(int mode) { m_window.m_nAuxColorState = mode; }
