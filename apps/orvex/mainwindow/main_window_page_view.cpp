// The main window's picture view: creating it, showing a page in it, its layout, zoom, the
// Control-key pan and the copy shortcut.
#include "main_window.h"

#include <dui/find_control.h>
#include <dui/runtime.h>
#include <page_list.h>
#include <start_mode_chooser.h>

#include "imageviews/image_control_ex.h"
#include "imageviews/multiple_rect_control.h"
#include "main_window_layout.h"
#include "main_window_page_rules.h"

namespace layout = main_window_layout;

// Shows the selected entry of the page list in the picture panel. ShowPage limits the index, stops
// a running video and hands over to ShowPictureOfPage or ShowVideoOfPage; outside the video start
// mode it then records the index in g_nCurrentPage, m_nCurrentPage and m_sDelSel.
// RefreshImageLayout works out the size of the view and CenterImageView places it. ClearPageView
// takes the window back to having no page. CreatePageView has to run first: without m_pImageView
// the picture steps are skipped.
void MainWindow::CreatePageView() {
  auto* panel = dynamic_cast<dui::CContainerUI*>(m_pImagePanel);
  // An existing view ends the call, so a repeated call adds no second one to the panel.
  if (!panel || m_pImageView) return;
  m_pImageView = new ImageControlEx(this);
  // Floating with an empty rectangle, the view covers nothing until CenterImageView gives it a
  // place.
  m_pImageView->SetAttribute(QStringLiteral("float"), QStringLiteral("true"));
  m_pImageView->SetAttribute(QStringLiteral("pos"), QStringLiteral("0,0,0,0"));
  panel->Add(m_pImageView);
  m_pImageView->SetVisible(true);
}

void MainWindow::ShowPageView() {
  if (!m_pImageView) return;
  m_pImageView->SetVisible(true);
  m_pImageView->SetModified(0);
}

// Takes the rectangle overlay, if there is one, out of the view and clears the modified mark; the
// picture stays loaded.
void MainWindow::DropViewEdits() {
  if (!m_pImageView) return;
  if (dui::CControlUI* rects = m_pm.FindSubControlByName(m_pImageView, QStringLiteral("MultipleRectControl"))) {
    m_pImageView->Remove(rects);
  }
  m_pImageView->SetModified(0);
}

void MainWindow::HideViewSelection() {
  if (m_pImageView) m_pImageView->HideSelectionFrame();
}

dui::CControlUI* MainWindow::CopyTipAnchor() const { return m_pImageView ? m_pImageView->GetRubberBand() : nullptr; }

void MainWindow::CenterImageView(SIZE size) {
  if (!m_pImageView || !m_pImagePanel) return;
  PlaceFloat(m_pImageView, layout::CenterInPanel(m_pImagePanel->GetPos(), size));
}

// With notice set, only the panel's text changes and the view keeps its place; otherwise the view
// is resized for the current display mode and view mode.
void MainWindow::RefreshImageLayout(bool notice) {
  if (notice) {
    if (m_pImagePanel) m_pImagePanel->SetText(QStringLiteral("导入图片不支持模式切换"));
    return;
  }
  if (!m_pImageView || m_pImageView->GetImageFile().empty() || !m_pImagePanel) return;
  RECT panel{};
  const SIZE panelSize = GetImagePanelRect(&panel);
  const SIZE image{m_pImageView->GetImageWidth(), m_pImageView->GetImageHeight()};
  CenterImageView(layout::MainViewSize(image, panelSize, m_nDisplayMode, m_pImageView->GetMode()));
  m_pImageView->Invalidate();
}

// The factors here and in ZoomOutAt are not reciprocal (1.1 x 0.9 = 0.99), so zooming in and then
// out need not give exactly the former size.
void MainWindow::ZoomInAt(int x, int y) {
  if (m_pImageView && !m_pImageView->GetImageFile().empty()) m_pImageView->ZoomAt(1.1f, x, y);
}

void MainWindow::ZoomOutAt(int x, int y) {
  if (m_pImageView && !m_pImageView->GetImageFile().empty()) m_pImageView->ZoomAt(0.9f, x, y);
}

// Moves the list's highlight to the shown page; the insert button stays hidden.
void MainWindow::HighlightListItem(int index, int previousIndex, bool rescanPossible) {
  if (!m_pFileList) return;
  if (index < 0) {
    m_pFileList->ClearHighlight();
    return;
  }
  m_pFileList->HighlightItem(index, previousIndex, 0, rescanPossible);
}

// Too large an index falls back to the last page: with 5 pages, 7 becomes 4. A negative index is
// kept and leads to the hidden view below, except with a single page, where 0 is forced.
void MainWindow::ShowPage(int index, int previousIndex) {
  const int count = static_cast<int>(m_vecPageFiles.size());
  if (count == 0) return;
  if (index >= count) index = count - 1;
  if (count == 1) {
    index = 0;
    previousIndex = -1;
  }
  // Stopped before the page changes; with the state at 0, the next PlayVideo starts a file instead
  // of resuming this one.
  if (m_nPlayState != 0 && m_subjects.video) {
    m_subjects.video->Stop();
    m_nPlayState = 0;
  }
  // The page files and the image units are separate lists, so even a limited index may find no
  // unit; that counts as nothing to show.
  const auto page = index >= 0 ? g_vecImageUnits.copy(static_cast<std::size_t>(index)) : std::nullopt;
  if (!page || page->isVideo == 0) {
    // Returns before the current-page numbers are written, so they keep their former values.
    if (FileListCount() == 0 || index < 0 || !page) {
      if (m_pImageView) m_pImageView->SetVisible(false);
      if (m_pToolBar1row) m_pToolBar1row->SetVisible(false);
      if (m_pToolBar1rowTemp) m_pToolBar1rowTemp->SetVisible(true);
      return;
    }
    ShowPictureOfPage(index, previousIndex, *page);
    // In this start mode ShowPictureOfPage has already set m_sDelSel; the two current-page numbers
    // stay as they were.
    if (g_nVideoStartMode != 0) return;
  } else {
    ShowVideoOfPage(index, previousIndex);
  }
  int partner = -1;
  const bool paired = m_selection && m_selection->FindPairedPage(index, &partner) == 1;
  // One answer drives two controls: auxProcess is enabled and SignUpload shown under the same
  // condition.
  const bool aux = main_window_pages::AuxProcessingAvailable(g_vecImageUnits, index, paired);
  SetEnabled(u"auxProcess", aux);
  g_nCurrentPage = index;
  m_nCurrentPage = index;
  m_sDelSel = index;
  SetVisible(u"SignUpload", aux);
  if (m_pFileList) m_pFileList->SetFocus();
}

// The index must be valid for m_vecPageFiles, as it is used unchecked; ShowPage has limited it and
// turned negative values away. The page is a copy of the unit, not the live entry.
void MainWindow::ShowPictureOfPage(int index, int previousIndex, const ImageUnitCells& page) {
  SetVisible(u"VideoPreviewImageHor", false);
  if (m_pImageView) {
    m_pImageView->SetVisible(true);
    const std::u16string& file = m_vecPageFiles[static_cast<std::size_t>(index)];
    // A page that cannot be shown is said so, with why, instead of a blank view.
    if (m_pImageView->SetImageFile(file) == 0 && m_selection) {
      // A failed load does not end the method: tools, layout and highlight are still set for this
      // page.
      const FileProblem problem = m_pImageView->GetLoadProblem();
      m_selection->ShowFileLoadingFailed(file, "ShowPictureOfPage", static_cast<int>(problem),
                                         FileProblemText(problem));
    }
  }
  if (g_nVideoStartMode != 0) {
    HighlightListItem(index, previousIndex, false);
    SetVisible(u"ImageToolPanel", false);
    SetVisible(u"VideoToolBar", true);
    SetVisible(u"VideoToolPanel", false);
    m_sDelSel = index;
    RefreshImageLayout(false);
    return;
  }
  SetVisible(u"ImageToolPanel", true);
  SetVisible(u"VideoToolPanel", false);
  // State 0 is what ClearPageView leaves behind with the tools disabled. The first picture after
  // it enables them and selects the arrow; state 2 keeps later pages from resetting the user's
  // tool.
  if (g_nToolState == 0) {
    SetEditToolsEnabled(true);
    Select(u"t2_arrow", true);
    g_nToolState = 2;
  }
  SetDisplayMode(m_nDisplayMode);
  if (m_pImageView) {
    m_pImageView->SetSourceFile(page.sourcePath);
    m_pImageView->BackupImage(page.colorMode);
  }
  RefreshImageLayout(false);
  // A page of a multi-page scan cannot be scanned again on its own.
  HighlightListItem(index, previousIndex, page.scanStyle != 1);
  if (IsVisible(u"ToolPane_Rotate")) RotateByAngle(0, true);
  // A frame drawn on the previous page does not belong to this picture, so it is dropped while the
  // tool stays chosen.
  if (m_pImageView && (m_nEditTool == 1 || m_nEditTool == 2)) {
    m_pImageView->HideSelectionFrame();
    m_pImageView->CancelFrameSelection();
  }
  if (m_pImageView && m_nEditTool == 15) {
    if (auto* rects = dynamic_cast<CMultipleRectControl*>(
            m_pm.FindSubControlByName(m_pImageView, QStringLiteral("MultipleRectControl")))) {
      rects->ClearRects();
    }
  }
  if (index < static_cast<int>(g_vecImageUnits.size())) m_nAuxColorState = page.colorMode;
}

// Only prepares the panel: the picture is emptied and the video controls appear with zero times.
// Playing starts in PlayVideo.
void MainWindow::ShowVideoOfPage(int index, int previousIndex) {
  if (m_pImageView) {
    m_pImageView->SetImageFile(u"");
    m_pImageView->SetSourceFile(u"");
    m_pImageView->SetVisible(false);
    m_pImageView->Invalidate();
  }
  RefreshImageLayout(false);
  SetVisible(u"ImageToolPanel", false);
  SetVisible(u"VideoToolBar", false);
  SetVisible(u"VideoToolPanel", true);
  HighlightListItem(index, previousIndex, true);
  SetVisible(u"VideoPreviewImageHor", true);
  if (m_pPlayTime1) m_pPlayTime1->SetText(QStringLiteral("00:00:00"));
  if (m_pPlayTime2) m_pPlayTime2->SetText(QStringLiteral("00:00:00"));
}

void MainWindow::ClearPageView() {
  if (m_pImageView) {
    m_pImageView->SetImageFile(u"");
    m_pImageView->SetSourceFile(u"");
    m_pImageView->SetModified(0);
    m_pImageView->Invalidate();
  }
  m_nCurrentPage = -1;
  g_nCurrentPage = -1;
  HighlightListItem(-1, -1, false);
  RefreshImageLayout(false);
  if (m_pToolBar1row) m_pToolBar1row->SetVisible(false);
  if (m_pToolBar1rowTemp) m_pToolBar1rowTemp->SetVisible(true);
  SetEnabled(u"auxProcess", false);
  SetVisible(u"SignUpload", false);
  if (m_pImageView) m_pImageView->SetVisible(false);
  LeaveEditTool();
  if (m_pToolTab) m_pToolTab->SetVisible(false);
  SetEditToolsEnabled(false);
  // Pairs with the disabled tools above: the next ShowPictureOfPage sees 0 and enables them again.
  g_nToolState = 0;
}

// Shortcuts of the window procedure; true swallows the key.
bool MainWindow::OnKeyDown(WPARAM key) {
  const bool frameSelect = IsVisible(u"ToolPane_FrameSelect");
  if (key == 'C' && dui::IsKeyDown(dui::VK_CONTROL)) {
    if (frameSelect && m_pImageView && g_lastGrabResult == 1) {
      // Starts at 1, so the tip appears unless the copy sets it to 0.
      int copied = 1;
      m_pImageView->CopySelectionToClipboard(GetHWND(), &copied);
      if (copied) ShowCopyTip();
    }
    return false;
  }
  // Swallows keys while a rotation runs; Control+C has already returned above and is not held
  // back.
  if (IsVisible(u"ToolPane_Rotate") && m_nRotating) return true;
  if (key == dui::VK_DELETE && frameSelect && m_pImageView) m_pImageView->EndFrameSelection();
  // The list gets the focus, and the key is then passed on rather than swallowed.
  if ((key == dui::VK_UP || key == dui::VK_DOWN) && m_pFileList) {
    m_pFileList->SetFocus();
    if (m_nEditTool == 15 && m_pImageView) {
      if (auto* rects = dynamic_cast<CMultipleRectControl*>(
              m_pm.FindSubControlByName(m_pImageView, QStringLiteral("MultipleRectControl")))) {
        rects->ClearRects();
      }
    }
  }
  return false;
}

// Holding Control turns the frame, cut and rectangle tools into panning while it is held.
void MainWindow::FollowControlKey() {
  if (!m_pImageView || (m_nEditTool != 1 && m_nEditTool != 2 && m_nEditTool != 15)) return;
  // The tool numbers 1, 2 and 15 serve directly as view modes, so releasing Control restores the
  // tool's own mode.
  const int wanted = dui::IsKeyDown(dui::VK_CONTROL) ? ImageControlEx::kModePan : m_nEditTool;
  if (m_pImageView->GetMode() != wanted) m_pImageView->SetMode(wanted);
}
