// The list's commands (clicks): the selection buttons and looks, deleting pages, the buttons of a
// listed page (re-scan, insert, append, details), and the colour and display popups.
#include "main_window.h"

#include <app_paths.h>
#include <page_list.h>
#include <skin_frame.h>
#include <win/text.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "imageviews/image_control_ex.h"

namespace {

// Carries out the list's click commands: selection, looks, deleting, re-scanning, inserting,
// details and popups. A page is known by one index into g_vecImageUnits, m_vecPageFiles and the
// list control, so a removal must shorten all three alike. Both delete commands refuse pages in an
// OCR task, stop the video, pause the list around the delete window and then choose which page to
// show. The scan commands set the current page and anchors before opening the preview, because the
// merge that follows reads the current page.
void RemoveQuietly(const std::u16string& path) {
  if (path.empty()) return;
  std::error_code error;
  std::filesystem::remove(std::filesystem::path(win::utf16_to_utf8(path)), error);
}

bool Exists(const std::u16string& path) {
  std::error_code error;
  // With the error code overload a failed lookup counts as "not there" instead of throwing.
  return !path.empty() && std::filesystem::exists(std::filesystem::path(win::utf16_to_utf8(path)), error);
}

}  // namespace

void MainWindow::OnSelectNoneClick() {
  // With an empty list the three selection marks stay as they are.
  if (!m_selection || FileListCount() == 0) return;
  m_selection->SelectNoItems();
  SetVisible(u"list_select_All", false);
  SetVisible(u"list_select_Null", true);
  SetVisible(u"list_select_Other", false);
}

void MainWindow::OnSelectAllClick() {
  if (!m_selection || FileListCount() == 0) return;
  m_selection->SelectAllItems();
  SetVisible(u"list_select_All", true);
  SetVisible(u"list_select_Null", false);
  SetVisible(u"list_select_Other", false);
}

void MainWindow::OnSelectPicturesClick() {
  if (m_selection) m_selection->SelectItemsByType(false);
}

void MainWindow::OnSelectVideosClick() {
  if (m_selection) m_selection->SelectItemsByType(true);
}

void MainWindow::OnListLookClick() {
  // g_nListReady is 0 while an import is still filling the list, so the look cannot change under
  // it. Mode 1 is the list look, mode 0 the thumbnails.
  if (g_nListReady == 0 || m_byListViewMode == 1 || !m_pFileList) return;
  m_byListViewMode = 1;
  m_pFileList->ShowListMode();
}

void MainWindow::OnThumbnailLookClick() {
  if (g_nListReady == 0 || m_byListViewMode == 0 || !m_pFileList) return;
  m_byListViewMode = 0;
  m_pFileList->ShowThumbnailMode();
}

// Page removal keeps the list's selection from showing pages and its thumbnails from loading
// until the list has been brought up to date.
void MainWindow::PauseListForDeletion(bool pause) {
  // These are plain flags, not a counter: pauses do not nest, and a single call with false resumes
  // everything.
  if (m_selection) m_selection->SetIgnoreListSelection(pause ? 1 : 0);
  if (m_pFileList) m_pFileList->thumbPause = pause ? 1 : 0;
  if (m_pImageView) m_pImageView->Invalidate();
}

// No page left to show: the tool bar's placeholder, the tools off, the view cleared.
void MainWindow::ShowNoPage() {
  SetVisible(u"VideoPreviewImageHor", false);
  SetVisible(u"VideoToolPanel", false);
  if (m_pImageView) m_pImageView->SetVisible(false);
  if (m_pToolBar1row) m_pToolBar1row->SetVisible(false);
  if (m_pToolBar1rowTemp) m_pToolBar1rowTemp->SetVisible(true);
  SetEnabled(u"auxProcess", false);
  SetVisible(u"SignUpload", false);
  if (FileListCount() == 0) ShowScannerListTip(true);
  SetEditToolsEnabled(false);
  g_nScanPosition = 0;
  ClearPageView();
}

void MainWindow::OnBatchDeleteClick() {
  std::vector<std::u16string> checked;
  if (m_selection) m_selection->GetCheckedFileArray(checked, false);
  for (const std::u16string& file : checked) {
    // The whole checked set is tested before anything changes, so one page in an OCR task cancels
    // the entire deletion.
    if (m_selection->IsFileInOcrTask(file)) {
      AskUser(QStringLiteral("文件正在进行OCR识别，不可删除。"), 0, false);
      return;
    }
  }
  StopVideoPlayback();
  if (!m_selection || m_selection->CheckTargetSelection(true) == 0) return;
  // Leaving edit mode can be refused; the command then ends before the delete window opens.
  if (g_nCurrentPage.load() > -1 && !LeaveEditMode(true)) return;
  // The shown page is among those to be deleted, so its index is dropped as the previous selection
  // while the delete window runs; it is set again below.
  if (m_nCurrentPage > -1 && m_selection->IsItemChecked(m_nCurrentPage)) m_sDelSel = -1;
  if (!m_subjects.dialogs) return;
  bool toTrash = true;
  PauseListForDeletion(true);
  // The result is not used here: whatever the window did, the current page is worked out again
  // from the list's count and selection.
  m_subjects.dialogs->ShowDeleteWindow(GetHWND(), {}, toTrash);
  PauseListForDeletion(false);
  UpdateSelectionButtons();

  const int left = FileListCount();
  const int selected = m_pFileList ? m_pFileList->GetCurSel() : -1;
  // The old selection may lie past the new end: 7 with 5 pages left becomes 4. With no selection
  // but pages left, the last page is taken; with none left the value stays -1 and the empty state
  // is shown.
  m_nCurrentPage = std::min(selected, left - 1);
  m_sDelSel = m_nCurrentPage;
  if (m_nCurrentPage == -1 && left >= 1) m_nCurrentPage = m_sDelSel = left - 1;
  g_nCurrentPage = m_nCurrentPage;
  if (m_nCurrentPage == -1) {
    ShowNoPage();
  } else {
    SelectTreeNode(m_nCurrentPage, m_sDelSel);
    if (m_pToolBar1row) m_pToolBar1row->SetVisible(true);
    if (m_pToolBar1rowTemp) m_pToolBar1rowTemp->SetVisible(false);
    if (!m_vecPageFiles.empty()) g_nScanPosition = -1;
  }
  if (m_pFileList) m_pFileList->LoadVisibleThumbnails(true);
}

void MainWindow::OnPageDeleteClick() {
  const int index = m_pFileList ? m_pFileList->GetCurSel() : -1;
  if (index < 0 || index >= static_cast<int>(m_vecPageFiles.size())) return;
  g_nCurrentPage = index;
  // A copy of the name, because the entry itself is erased further down.
  const std::u16string file = m_vecPageFiles[static_cast<std::size_t>(index)];
  if (CheckFileValidityWithWndMsg(file, "TreeNode_Delete") != 0) return;
  if (m_selection && m_selection->IsFileInOcrTask(file)) {
    AskUser(QStringLiteral("文件正在进行OCR识别，不可删除。"), 0, false);
    return;
  }
  StopVideoPlayback();
  Select(u"btnBarcode", false);
  if (!m_subjects.dialogs) return;
  bool toTrash = true;
  PauseListForDeletion(true);
  const int result = m_subjects.dialogs->ShowDeleteWindow(GetHWND(), {index}, toTrash);
  PauseListForDeletion(false);
  // Result 2 ends the command with the page still listed; by then the video has stopped and the
  // barcode button is off.
  if (result == 2) return;

  PauseListForDeletion(true);
  // Copied before the erase below, since the paths of its source and base files are still needed
  // to remove them.
  const auto page = g_vecImageUnits.copy(static_cast<std::size_t>(index));
  if (toTrash && m_selection) m_selection->DeleteToRecycleBin(file);
  if (page) {
    RemoveQuietly(page->sourcePath);
    RemoveQuietly(page->basePath);
  }
  // The same index leaves the page units, the file names and the list control, so later pages move
  // down together: after deleting page 2, the old page 3 is page 2 in all three.
  g_vecImageUnits.erase(static_cast<std::size_t>(index));
  m_vecPageFiles.erase(m_vecPageFiles.begin() + index);
  // The modified mark belonged to the removed page and must not carry over to the next one
  // selected.
  if (m_pImageView) m_pImageView->SetModified(0);
  if (m_pFileList) m_pFileList->RemoveItem(index);

  if (FileListCount() > 0) {
    // The removal clears the list's selection; the page that followed takes the deleted one's place.
    const int next = std::min(index, FileListCount() - 1);
    // Deleting page 4 of five leaves four, and min(4, 3) selects 3; deleting page 1 selects the
    // new page 1.
    m_sDelSel = next;
    m_pFileList->SelectItem(next, false, false);
    SelectTreeNode(next, next);
  } else {
    SetVisible(u"VideoPreviewImageHor", false);
    SetVisible(u"VideoToolPanel", false);
    if (m_pImageView) {
      m_pImageView->SetImageFile(u"");
      m_pImageView->SetSourceFile(u"");
      m_pImageView->Invalidate();
      m_pImageView->SetVisible(false);
    }
    // The member and the global both hold the current page and have to be reset together.
    m_nCurrentPage = -1;
    g_nCurrentPage = -1;
    m_pFileList->ClearHighlight();
    RefreshImageLayout(false);
    if (m_pToolBar1row) m_pToolBar1row->SetVisible(false);
    if (m_pToolBar1rowTemp) m_pToolBar1rowTemp->SetVisible(true);
    SetVisible(u"SignUpload", false);
    SetDisplayMode(2);
  }
  UpdateSelectionButtons();
  if (!m_vecPageFiles.empty()) g_nScanPosition = -1;
  if (FileListCount() == 0) {
    ShowScannerListTip(true);
    SetEditToolsEnabled(false);
    g_nToolState = 0;
  }
  PauseListForDeletion(false);
  UpdateSelectedCount();
  if (m_pEdgeView && m_pEdgeView->IsVisible()) ExitAuxProcess();
}

void MainWindow::OnPageRescanClick() {
  const int current = g_nCurrentPage.load();
  // An index outside the list becomes an empty name and goes to the validity check instead of
  // being refused here.
  const std::u16string file =
      current >= 0 && current < static_cast<int>(m_vecPageFiles.size()) ? m_vecPageFiles[current] : u"";
  if (CheckFileValidityWithWndMsg(file, "TreeNode_ReScanning") != 0) return;
  if (m_pImageView && !LeaveEditMode(true)) return;
  // In this mode OnScanMergeTimer takes an unchanged page count as a picture replaced in place.
  OpenScanPreview(kScanReplaceCurrent);
  ReloadThumbnailsFromCurrent();
}

// The captures join the list before the page whose button was used.
void MainWindow::OnPageInsertClick() {
  m_nListCountAnchor = FileListCount();
  // The insert position is the page's own index, which is what puts the captures before it.
  m_nInsertAnchor = g_nCurrentPage.load();
  if (m_pImageView && !LeaveEditMode(true)) return;
  if (!m_vecPageFiles.empty()) g_nScanPosition = -1;
  OpenScanPreview(kScanInsert);
  RefreshImageLayout(false);
  ReloadThumbnailsFromCurrent();
}

// The captures join the list after the page whose button was used.
void MainWindow::OnPageAppendClick() {
  const int current = g_nCurrentPage.load();
  // The global is raised only while the preview is open. Afterwards one is subtracted from
  // whatever it then holds, so a change made during the preview is kept rather than overwritten
  // with the old value.
  g_nCurrentPage = current + 1;
  m_nListCountAnchor = FileListCount();
  // One past the page: with page 2 current, insert uses position 2 and append uses 3.
  m_nInsertAnchor = current + 1;
  OpenScanPreview(kScanInsert);
  g_nCurrentPage = g_nCurrentPage.load() - 1;
  RefreshImageLayout(false);
}

void MainWindow::ReloadThumbnailsFromCurrent() {
  if (!m_pFileList) return;
  // The anchor is set before the load, which is meant to work around the current page.
  m_pFileList->thumbAnchor = g_nCurrentPage.load();
  m_pFileList->LoadVisibleThumbnails(true);
}

void MainWindow::OnPageDetailsClick() {
  StopVideoPlayback();
  const int index = m_pFileList ? m_pFileList->GetCurSel() : -1;
  if (index < 0 || index >= static_cast<int>(m_vecPageFiles.size()) || !m_subjects.dialogs) return;
  m_subjects.dialogs->ShowFileDetails(GetHWND(), m_vecPageFiles[static_cast<std::size_t>(index)]);
}

void MainWindow::OnColourModeMenuClick() {
  // The panel deletes itself when it closes and reports the choice (1391).
  new CSkinFrame(GetHWND(), Find(u"Toolbar_ColorMode"), u"ToolbarColorMode.xml", 0, CSkinFrame::kColourModes);
}

void MainWindow::OnDisplayModeMenuClick() {
  // The panel deletes itself when it closes and reports the choice (1392).
  new CSkinFrame(GetHWND(), m_pClicked, u"ToolbarDisplayOptions.xml", 0, CSkinFrame::kDisplayOptions);
}

void MainWindow::OnSourcePictureClick() {
  // State 0 means there is no colour change to undo. It is set back to 0 at the end, so a second
  // click does nothing.
  if (m_nAuxColorState == 0 || !m_pImageView) return;
  const int current = m_nCurrentPage;
  const auto page = current >= 0 ? g_vecImageUnits.copy(static_cast<std::size_t>(current)) : std::nullopt;
  if (!page) return;
  m_pImageView->SetModified(0);
  ResetImageAdjustLevels(true, true, true);
  // The base file holds the picture to go back to; when it is gone, the page's own file is loaded
  // again instead.
  if (Exists(page->basePath)) {
    m_pImageView->ShowSourceImage();
  } else {
    m_pImageView->ReloadImage();
  }
  RefreshImageLayout(false);
  m_nAuxColorState = 0;
  m_pImageView->ReloadShowImage();
}
