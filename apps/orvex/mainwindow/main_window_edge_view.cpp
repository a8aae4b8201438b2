// The main window's edge-adjustment view: created hidden beside the page view, laid out in the
// picture panel, and its results run as the auxiliary dialogs' worker bodies.
#include "imageviews/image_control_ex3.h"
#include "main_window.h"
#include "main_window_layout.h"

namespace layout = main_window_layout;

// Adds an initially hidden edge view to the picture panel, fits it to the current display mode and
// runs its jobs. CreateEdgeView has to come first; until then the layout methods return without
// effect and a job yields 0. RefreshEdgeViewLayout computes the size and hands it to
// CenterEdgeView for placing.
void MainWindow::CreateEdgeView() {
  auto* panel = dynamic_cast<dui::CContainerUI*>(m_pImagePanel);
  // The cast also gives null when the panel is missing or is no container. The second test keeps a
  // repeated call from adding another view.
  if (!panel || m_pEdgeView) return;
  m_pEdgeView = new ImageControlEx3(static_cast<IEdgeViewOwner&>(*this));
  panel->Add(m_pEdgeView);
  m_pEdgeView->SetAttribute(QStringLiteral("float"), QStringLiteral("true"));
  m_pEdgeView->SetAttribute(QStringLiteral("pos"), QStringLiteral("0,0,0,0"));
  m_pEdgeView->SetAttribute(QStringLiteral("bordersize"), QStringLiteral("1"));
  m_pEdgeView->SetAttribute(QStringLiteral("bordercolor"), QStringLiteral("#00000000"));
  m_pEdgeView->SetVisible(false);
}

void MainWindow::CenterEdgeView(SIZE size) {
  if (!m_pEdgeView || !m_pImagePanel) return;
  PlaceFloat(m_pEdgeView, layout::CenterInPanel(m_pImagePanel->GetPos(), size));
}

void MainWindow::RefreshEdgeViewLayout() {
  // An empty page file means the view has no picture to take a size from.
  if (!m_pEdgeView || m_pEdgeView->GetPageFile().empty()) return;
  RECT panel{};
  const SIZE panelSize = GetImagePanelRect(&panel);
  CenterEdgeView(layout::EdgeViewSize(m_pEdgeView->GetImageSize(), panelSize, m_nDisplayMode));
  // Runs after the placing, so the view already has its new rectangle when the scale is updated.
  m_pEdgeView->UpdateScale();
}

void MainWindow::EnableEdgeResultButtons() {
  SetEnabled(u"AucProcessPreViewBtn", true);
  SetEnabled(u"AucProcessSaveBtn", true);
}

void MainWindow::RunEdgeViewWorker(EdgeViewJob job) {
  // Cleared first, so a run without a view reports 0 and not the result of an earlier job.
  m_nJobResult = 0;
  if (m_pEdgeView) m_nJobResult = RunEdgeViewJob(*m_pEdgeView, job);
}
