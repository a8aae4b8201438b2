// The main window's private messages and timers: imports, scan merges, page removal, popup
// choices, the key filter, barcodes, video frames, the task window and the account.
#include "main_window.h"

#include <conctrl_ini.h>
#include <dui/runtime.h>
#include <logger.h>
#include <movanx/movanx.h>
#include <page_list.h>
#include <program_globals.h>
#include <start_mode_chooser.h>
#include <startup.h>
#include <system_functions.h>
#include <text_lookup.h>

#include <QFileInfo>

#include <chrono>
#include <thread>

#include "imageviews/dlg_aux_process_save.h"
#include "main_window_fly_path.h"
#include "main_window_layout.h"
#include "ocr/main_task.h"
#include "program_messages.h"

namespace layout = main_window_layout;

// Answers the main window's private messages and timers; HandleCustomMessage finds the handler in
// this table. Longer jobs run in stages that start one another. An import goes from pages ready
// through single nodes to nodes done, and a scan merge goes through a timer, the page list update
// and the progress timer to the selection of a page. The stages share g_vecImageUnits,
// m_vecPageFiles and the list control, whose indices must agree again once a job ends. The
// subjects are optional, so handlers test them before use.
const MainWindow::MessageRow MainWindow::kMessageRows[] = {
    {kMsgScanMerged, &MainWindow::OnScanMerged},
    {kMsgSelectCurrentPage, &MainWindow::OnSelectCurrentPage},
    {kMsgImportsAllowed, &MainWindow::OnImportsAllowed},
    {kMsgImportPagesReady, &MainWindow::OnImportPagesReady},
    {kMsgImportNode, &MainWindow::OnImportNode},
    {kMsgImportNodesDone, &MainWindow::OnImportNodesDone},
    {kMsgVideoFrame, &MainWindow::OnVideoFrame},
    {WM_VIDEO_FINISH, &MainWindow::OnVideoFinished},
    {kMsgPageListUpdated, &MainWindow::OnPageListUpdated},
    {kMsgRemoveKeyboardHook, &MainWindow::OnRemoveKeyboardHook},
    {kMsgInstallKeyboardHook, &MainWindow::OnInstallKeyboardHook},
    {kMsgPageDeleted, &MainWindow::OnPageDeleted},
    {kMsgColourModeChosen, &MainWindow::OnColourModeChosen},
    {kMsgDisplayOptionChosen, &MainWindow::OnDisplayOptionChosen},
    {kMsgCloseBarcodeWindow, &MainWindow::OnCloseBarcodeWindow},
    {kMsgShowBarcodes, &MainWindow::OnShowBarcodes},
    {kMsgRequestUserInfo, &MainWindow::OnRequestUserInfo},
    {kMsgLoggedOut, &MainWindow::OnLoggedOut},
    {kMsgTaskWarning, &MainWindow::OnTaskWarning},
    {kMsgLoginFinished, &MainWindow::OnLoginFinished},
    {kMsgOpenLoginPage, &MainWindow::OnOpenLoginPage},
    {kMsgNoNetwork, &MainWindow::OnNoNetwork},
    {kMsgRunAccountScript, &MainWindow::OnRunAccountScript},
    {kMsgShowUserInfo, &MainWindow::OnShowUserInfo},
    {kMsgShowWebBack, &MainWindow::OnShowWebBack},
    {kMsgHideWebBack, &MainWindow::OnHideWebBack},
    {kMsgWebGoBack, &MainWindow::OnWebGoBack},
    {kMsgFlyTaskWindow, &MainWindow::OnFlyTaskWindow},
    {kMsgTaskState, &MainWindow::OnTaskState},
    {kMsgFormulaTaskAdded, &MainWindow::OnFormulaTaskAdded},
    {kMsgRefreshUserPanel, &MainWindow::OnRefreshUserPanel},
    {kMsgSetWebTitle, &MainWindow::OnSetWebTitle},
    {kMsgShowLoginPrompt, &MainWindow::OnShowLoginPrompt},
    {kMsgShowLoginButton, &MainWindow::OnShowLoginButton},
    {kMsgOpenPersonalPage, &MainWindow::OnOpenPersonalPage},
};

// Every message goes on to the window library afterwards; the handled flag is left to it.
LRESULT MainWindow::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  // Timers share one message and are told apart by the id in wParam, so they bypass the table.
  if (uMsg == dui::WM_TIMER) {
    OnTimer(wParam);
  } else {
    for (const MessageRow& row : kMessageRows) {
      // The first matching row wins: a second row with the same id would never run. An id without
      // a row simply goes on to the library.
      if (row.id == uMsg) {
        (this->*row.handler)(wParam, lParam);
        break;
      }
    }
  }
  return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

void MainWindow::OnTimer(UINT_PTR id) {
  switch (id) {
    case kTimerDeferredLayout:
      // The side panel is placed in absolute pixels, so it follows a size change only here.
      LayoutTelescopicMenu();
      RefreshImageLayout(false);
      RefreshEdgeViewLayout();
      // A timer repeats until it is killed, so this makes the layout pass happen once per request.
      dui::KillTimer(GetHWND(), kTimerDeferredLayout);
      break;
    case kTimerScanMergeDone: OnScanMergeTimer(); break;
    case kTimerCloseProgress: OnCloseProgressTimer(); break;
    case kTimerFlyStep: OnFlyStepTimer(); break;
    default: break;
  }
}

void MainWindow::CloseProgressDialog(bool wait) {
  if (!m_pProgressDlg) return;
  // Sent, not posted, so the dialog has handled the close before it is deleted. Clearing the
  // pointer below makes a second call harmless.
  if (dui::IsWindow(m_pProgressDlg->GetHWND())) m_pProgressDlg->SendMessage(dui::WM_CLOSE);
  // This blocks the calling thread for a tenth of a second before the dialog object goes.
  if (wait) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  delete m_pProgressDlg;
  m_pProgressDlg = nullptr;
}

int MainWindow::FileListCount() const { return m_pFileList ? m_pFileList->GetCount() : 0; }

void MainWindow::UpdateSelectionButtons() {
  if (m_selection) m_selection->UpdateSelectionButtons();
}

void MainWindow::UpdateSelectedCount() {
  if (m_selection) m_selection->UpdateSelectedCount();
}

// Rebuilding from the page units makes index i mean the same page in both again.
void MainWindow::RebuildPageFiles() { m_vecPageFiles = g_vecImageUnits.file_paths(); }

// Import.

void MainWindow::OnImportsAllowed(WPARAM, LPARAM) { SetImportEnabled(true); }

void MainWindow::OnImportPagesReady(WPARAM, LPARAM) {
  // New pages join those already there, so the empty test below looks at the whole list: an import
  // whose files were all refused still continues when older pages exist.
  g_vecImageUnits.append(m_importThread->TakePages());
  // Refusals are collected here and told to the user at the end, on the empty path as well as
  // after the last node.
  for (PageFailure& refused : m_importThread->TakeRefusals()) m_importLeftOut.push_back(std::move(refused));
  if (g_vecImageUnits.empty()) {
    CloseProgressDialog(true);
    SetImportEnabled(true);
    EnableCloseButton();
    TellImportLeftOut();
    return;
  }
  m_vecPageFiles = m_importThread->GetFiles();
  g_nScanMode = kScanAppend;
  g_nScanPosition = -1;
  // From here until OnImportNodesDone, list selections and look changes are ignored, because the
  // list is only partly built.
  g_nListReady = 0;
  // Each entry comes back as one kMsgImportNode, and kMsgImportNodesDone ends the series.
  m_importThread->PostBuildTree(GetHWND(), kMsgImportNode, kMsgImportNodesDone, m_byListViewMode == 0 ? 1 : 0,
                                reinterpret_cast<LPARAM>(m_pFileList));
}

void MainWindow::OnImportNode(WPARAM wParam, LPARAM) {
  // The message hands over ownership of the entry, so it is freed here even when there is no list
  // to add it to.
  std::unique_ptr<stu_ListItem> entry(reinterpret_cast<stu_ListItem*>(wParam));
  if (entry && m_pFileList) m_pFileList->AddEntryNode(*entry, m_byListViewMode == 0 ? 1 : 0);
}

void MainWindow::OnImportNodesDone(WPARAM, LPARAM) {
  RebuildPageFiles();
  m_nListBuilt = 1;
  UpdateSelectionButtons();
  g_nImported = 1;
  ShowPageView();
  EnableCloseButton();
  SetVisible(u"PicIntensityLayout", false);
  SetImportEnabled(true);
  g_nImportNotice = 0;
  // With no current page, the first one counts as new; OnListItemSelect ignores an index equal to
  // the current page.
  m_nCurrentPage = -1;
  g_nCurrentPage = -1;
  // Selections count again from here, after the file names and the current page have been reset.
  g_nListReady = 1;
  if (m_byListViewMode == 0 && m_pFileList) {
    m_pFileList->SetShowThumbnail(0);
    m_pFileList->ShowThumbnailMode();
  }
  CloseProgressDialog(true);
  if (FileListCount() > 0) {
    if (m_pToolBar1row) m_pToolBar1row->SetVisible(true);
    if (m_pToolBar1rowTemp) m_pToolBar1rowTemp->SetVisible(false);
    SetEditToolsEnabled(true);
    ShowScannerListTip(false);
    ShowPage(0, -1);
    Select(u"t2_arrow", true);
    SetDisplayMode(2);
    // The tool bar came in: the page is placed again once the panes have their new sizes.
    dui::SetTimer(GetHWND(), kTimerDeferredLayout, kLayoutDelayMs);
  } else {
    ShowScannerListTip(true);
    ClearPageView();
  }
  UpdateSelectedCount();
  TellImportLeftOut();
}

// Scan merge.

void MainWindow::OnScanMerged(WPARAM, LPARAM) { dui::SetTimer(GetHWND(), kTimerScanMergeDone, 1); }

void MainWindow::OnScanMergeTimer() {
  // Killed first, so one merge gives one run even if a step below lets further messages through.
  dui::KillTimer(GetHWND(), kTimerScanMergeDone);
  if (m_pFileList) m_pFileList->selectAfterLoad = 1;
  EnableAllTools();
  // Taken before the list is reloaded, so it is still the old count: 5 listed and 8 page units
  // give 3 added. It is also the index of the first added page, which SelectCurrentPageSteps
  // relies on.
  m_nMergedCount = FileListCount();
  const int added = static_cast<int>(g_vecImageUnits.size()) - m_nMergedCount;
  if (added != 0) {
    ShowScannerListTip(false);
    // Counts merges that added pages, but stops at 2; deleting the last page with its own button
    // sets it back to 0.
    if (g_nToolState < 2) ++g_nToolState;
    SetEditToolsEnabled(true);
  }
  const int thumbnails = m_byListViewMode == 0 ? 1 : 0;
  if (g_nScanMode.load() == kScanReplaceCurrent) {
    const int current = g_nCurrentPage.load();
    // No new page in replace mode means the picture changed in place, so only its thumbnail is
    // loaded again and the indices stay valid.
    if (added == 0) {
      if (m_pFileList) m_pFileList->LoadItemThumbnail(current, true);
    } else {
      // The page is remembered by file name without its last extension, because the rebuild can
      // change its index. "a.jpg" is found again as "a.png", and "p.1.jpg" is looked up as "p.1".
      const QString key = current >= 0 && current < static_cast<int>(m_vecPageFiles.size())
                              ? QFileInfo(QString::fromStdU16String(m_vecPageFiles[current])).completeBaseName()
                              : QString();
      RebuildPageFiles();
      for (int i = 0; i < static_cast<int>(m_vecPageFiles.size()); ++i) {
        // The loop does not stop at a match, so the last of several equal names wins; without a
        // match the current index stays as it was.
        if (QFileInfo(QString::fromStdU16String(m_vecPageFiles[i])).completeBaseName() == key) g_nCurrentPage = i;
      }
      if (m_pFileList) {
        m_pFileList->LoadItems(m_vecPageFiles, thumbnails, 0);
        m_pFileList->thumbAnchor = g_nCurrentPage.load();
      }
    }
    // Posted, so the selection is made only after this handler has finished with the list.
    dui::PostMessage(GetHWND(), kMsgSelectCurrentPage);
  } else {
    RebuildPageFiles();
    if (m_pFileList) {
      m_pFileList->selectAfterLoad = 1;
      if (g_nScanMode.load() == kScanInsert) {
        m_pFileList->LoadItems(m_vecPageFiles, thumbnails, 0);
        m_pFileList->thumbAnchor = g_nCurrentPage.load();
      } else {
        m_pFileList->LoadItems(m_vecPageFiles, thumbnails, 2);
      }
    }
    UpdateSelectionButtons();
    if (FileListCount() == 0) {
      if (m_pToolBar1row) m_pToolBar1row->SetVisible(false);
      if (m_pToolBar1rowTemp) m_pToolBar1rowTemp->SetVisible(true);
    }
  }
  UpdateSelectionButtons();
  // Starts the closing stage: the cursor is reset and a timer then closes the progress dialogs.
  dui::PostMessage(GetHWND(), kMsgPageListUpdated);
}

void MainWindow::OnPageListUpdated(WPARAM, LPARAM) {
  m_pm.SetCursor(dui::UiCursor::Arrow);
  dui::SetTimer(GetHWND(), kTimerCloseProgress, 1);
  UpdateSelectedCount();
}

void MainWindow::OnCloseProgressTimer() {
  // The dialogs are closed here but not deleted. The window test keeps one that is already closed
  // from being told to close again.
  if (m_pProgressDlg2 && dui::IsWindow(m_pProgressDlg2->GetHWND())) m_pProgressDlg2->SendMessage(dui::WM_CLOSE);
  if (m_pProgressDlg && dui::IsWindow(m_pProgressDlg->GetHWND())) m_pProgressDlg->SendMessage(dui::WM_CLOSE);
  dui::KillTimer(GetHWND(), kTimerCloseProgress);
  // The page is selected once the progress dialogs have been closed.
  dui::PostMessage(GetHWND(), kMsgSelectCurrentPage);
  if (m_pFileList) {
    m_pFileList->NeedUpdate();
    m_pFileList->OnScroll(true);
  }
  EnableCloseButton();
}

// Selection and removal.

void MainWindow::OnSelectCurrentPage(WPARAM, LPARAM) { SelectCurrentPageSteps(); }

void MainWindow::SelectCurrentPageSteps() {
  // While either auxiliary pane is open the page being adjusted stays, so nothing is selected.
  if (!m_pFileList || IsVisible(u"ToolPane_AuxProcess") || IsVisible(u"ToolPane_AuxProcess2")) return;
  const int current = g_nCurrentPage.load();
  // Three cases: a valid current page is selected again; if the list was empty before the merge,
  // the first page is taken; with no current page, the first added one is, so index 5 after a
  // merge onto 5 pages. A current index past the end of a list that was not empty selects nothing.
  if (current > -1 && current < FileListCount()) {
    SelectTreeNode(current, m_sDelSel);
    if (m_pToolBar1row) m_pToolBar1row->SetVisible(true);
    if (m_pToolBar1rowTemp) m_pToolBar1rowTemp->SetVisible(false);
  } else if (m_nMergedCount == 0 && !g_vecImageUnits.empty()) {
    SelectTreeNode(0, 0);
  } else if (current <= -1) {
    SelectTreeNode(m_nMergedCount, m_nMergedCount);
  }
}

void MainWindow::SelectTreeNode(int index, int previous) {
  // Callers may pass an index that is out of range, such as the old count when nothing was added;
  // it is ignored here.
  if (!m_selection || index < 0 || index >= FileListCount() || m_vecPageFiles.empty()) return;
  m_selection->SelectTreeNode(index, previous, m_pFileList);
}

// The list's selection moved, by a click or by the arrow keys: its page is shown.
void MainWindow::OnListItemSelect() {
  if (g_nListReady == 0 || !m_pFileList || !m_selection) return;
  const int index = m_pFileList->GetCurSel();
  // Selecting the page already shown must not resolve its edit or reset its levels.
  if (index < 0 || index == m_nCurrentPage) return;
  // A page whose edit could not be saved stays shown, with the edit, and keeps the highlight.
  const auto keepShown = [this] { m_pFileList->SelectItem(m_nCurrentPage, false, false); };
  if (!ResolvePendingEdit()) return keepShown();
  ResetImageAdjustLevels(true, true, true);
  // The flag is set while pages are being deleted; the list's selection may then move without a
  // page being shown.
  if (m_selection->GetIgnoreListSelection()) return;
  if (IsAuxProcessOn() && !LeaveAuxProcessForOtherPage()) return keepShown();
  SelectTreeNode(index, m_sDelSel);
  // The frame tool works on the page shown, so its controls are made again and its button is
  // clicked by code to start it on the new page.
  if (m_nEditTool == 1) {
    CreateClipControls();
    if (dui::CControlUI* frameTool = Find(u"t2_rect")) m_pm.SendNotify(frameTool, QStringLiteral("click"));
  }
}

void MainWindow::OnPageDeleted(WPARAM wParam, LPARAM) {
  const auto index = static_cast<std::size_t>(wParam);
  if (m_pFileList && static_cast<int>(index) < m_pFileList->GetCount())
    m_pFileList->RemoveItem(static_cast<int>(index));
  if (FileListCount() == 0) {
    ClearPageView();
    ShowScannerListTip(true);
  }
  UpdateSelectionButtons();
  UpdateSelectedCount();
  // The name goes last, with its own range check, since the list and the name vector may differ in
  // length at this point.
  if (index < m_vecPageFiles.size()) m_vecPageFiles.erase(m_vecPageFiles.begin() + static_cast<std::ptrdiff_t>(index));
}

// Popup choices.

void MainWindow::OnColourModeChosen(WPARAM, LPARAM lParam) {
  // lParam carries the address of a zero-ended UTF-16 text, which must stay valid until this
  // handler has run. A null address only selects the current page again.
  if (const auto* option = reinterpret_cast<const char16_t*>(lParam)) SaveAuxProcessResult(QString::fromUtf16(option));
  SelectCurrentPageSteps();
}

void MainWindow::OnDisplayOptionChosen(WPARAM, LPARAM lParam) {
  if (const auto* option = reinterpret_cast<const char16_t*>(lParam))
    OnDisplayOptionSelected(QString::fromUtf16(option));
  SelectCurrentPageSteps();
}

// Key filter around modal dialogs.

void MainWindow::OnRemoveKeyboardHook(WPARAM, LPARAM) { RemoveKeyboardHook(); }
void MainWindow::OnInstallKeyboardHook(WPARAM, LPARAM) { InstallKeyboardHook(); }

// Barcodes.

void MainWindow::OnCloseBarcodeWindow(WPARAM, LPARAM) {
  if (m_subjects.barcodes) m_subjects.barcodes->Close();
}

void MainWindow::OnShowBarcodes(WPARAM, LPARAM) {
  if (!m_subjects.barcodes) return;
  // An earlier barcode window is closed first, so two never stand side by side through this path.
  m_subjects.barcodes->Close();
  const int current = m_nCurrentPage;
  const auto page = current >= 0 ? g_vecImageUnits.copy(static_cast<std::size_t>(current)) : std::nullopt;
  // With no page, or when the window does not open, the button is released so that it does not
  // look active.
  if (!page || !m_subjects.barcodes->Show(GetHWND(), page->filePath)) Select(u"btnBarcode", false);
}

// Video frames.

void MainWindow::OnVideoFrame(WPARAM wParam, LPARAM) {
  if (!m_subjects.video) return;
  auto* packet = reinterpret_cast<GRABBER_FRAME_PACKET*>(wParam);
  // wParam is the packet's address. Once there is a video subject, each packet must end in
  // FreePacket or PlayPacket, so every early return below has to free it.
  if (m_nPlayState == 0 || !packet) {
    if (packet) m_subjects.video->FreePacket(wParam);
    return;
  }
  // A frame that is thinned out is freed before the slider and the time are touched, so these
  // follow only the frames shown.
  if (!m_frameThinning.Show(packet->kind)) {
    m_subjects.video->FreePacket(wParam);
    return;
  }
  // The timestamp is read before PlayPacket, which takes the packet over.
  if (m_pSliderPlay) m_pSliderPlay->SetValue(PlaySliderValue(packet->timestamp, m_nVideoDuration));
  if (m_pPlayTime1) {
    m_pPlayTime1->SetText(PlayTimeText(packet->timestamp));
    m_pPlayTime1->NeedUpdate();
  }
  RECT display{};
  if (m_pImagePanel) {
    const dui::CControlUI* menu = Find(u"TelescopicMenu");
    // Without the side panel its right edge counts as 0; without a picture panel the area stays
    // empty.
    display = layout::VideoArea(m_pImagePanel->GetPos(), menu ? menu->GetPos().right : 0, g_nVideoStartMode != 0);
  }
  m_subjects.video->PlayPacket(wParam, display);
}

void MainWindow::OnVideoFinished(WPARAM, LPARAM) {
  g_logger.LogInfo("WM_VIDEO_FINISH");
  StopVideoPlayback();
  // The next video starts its thinning from the beginning instead of carrying on this one's state.
  m_frameThinning.Reset();
}

// The task window.

void MainWindow::OnTaskWarning(WPARAM wParam, LPARAM lParam) {
  if (m_hTaskWindow && dui::IsWindow(m_hTaskWindow)) dui::PostMessage(m_hTaskWindow, kMsgTaskWarning, wParam, lParam);
}

void MainWindow::OnFormulaTaskAdded(WPARAM wParam, LPARAM lParam) {
  if (m_hTaskWindow) dui::PostMessage(m_hTaskWindow, kMsgFormulaTaskAdded, wParam, lParam);
}

void MainWindow::OnFlyTaskWindow(WPARAM wParam, LPARAM) {
  // A nonzero wParam makes the task window fly; zero keeps the target that was set before the
  // message.
  if (wParam != 0) m_slideTarget = m_hTaskWindow;
  m_slidePath.clear();
  if (!m_slideTarget || !dui::IsWindow(m_slideTarget)) {
    m_slideTarget = nullptr;
    return;
  }
  dui::SetTimer(GetHWND(), kTimerFlyStep, 5);
  const RECT window = dui::GetWindowRect(m_slideTarget);
  const POINT from{(window.left + window.right) / 2, (window.top + window.bottom) / 2};
  dui::CControlUI* button = Find(u"MainTaskNone");
  // The three task buttons stand for states, and the flight aims at the visible one. If none is
  // visible, the complete button's place still serves, and without any button the target is 0,0.
  if (!button || !button->IsVisible()) button = Find(u"MainTaskProcess");
  if (!button || !button->IsVisible()) button = Find(u"MainTaskComplete");
  POINT to{0, 0};
  if (button) {
    const RECT pos = button->GetPos();
    to = {(pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2};
  }
  m_slidePath = FlyPath(from, to);
  m_slideStep = FlyShrinkStep(window);
}

void MainWindow::OnFlyStepTimer() {
  if (!m_slideTarget || !dui::IsWindow(m_slideTarget)) {
    // The target went away: nothing left to move or close.
    m_slidePath.clear();
    m_slideTarget = nullptr;
    dui::KillTimer(GetHWND(), kTimerFlyStep);
    return;
  }
  // An empty path means the flight is over. The task window is only hidden, so it can be shown
  // again; any other target is closed.
  if (m_slidePath.empty()) {
    dui::KillTimer(GetHWND(), kTimerFlyStep);
    if (m_slideTarget == m_hTaskWindow) {
      dui::ShowWindow(m_slideTarget, false);
    } else {
      dui::PostMessage(m_slideTarget, dui::WM_CLOSE);
    }
    m_slideTarget = nullptr;
    return;
  }
  // Each tick uses up one point, so the number of points sets how long the flight lasts.
  const POINT at = m_slidePath.front();
  m_slidePath.erase(m_slidePath.begin());
  const RECT next = FlyStepRect(dui::GetWindowRect(m_slideTarget), m_slideStep, at);
  dui::SetWindowPos(m_slideTarget, next.left, next.top, next.right - next.left, next.bottom - next.top);
}

void MainWindow::OnTaskState(WPARAM wParam, LPARAM) {
  // All three are hidden first, so at most one shows afterwards, and an unknown state leaves none.
  for (const char16_t* name : {u"MainTaskNone", u"MainTaskProcess", u"MainTaskComplete"}) SetVisible(name, false);
  switch (wParam) {
    case 0: SetVisible(u"MainTaskNone", true); break;
    case 1: SetVisible(u"MainTaskProcess", true); break;
    case SHOW_TASK_COMPLETE:
      g_logger.LogInfo("[%s--%d]Handle Message:SHOW_TASK_COMPLETE", "MainWindow::HandleCustomMessage", __LINE__);
      // The message alone does not prove that all work is done: an empty list shows no task, and
      // one task still pending keeps the running state. Only a list with nothing pending brings
      // the notice and the complete button.
      if (MainTaskList.size() == 0) {
        SetVisible(u"MainTaskNone", true);
      } else if (MainTaskList.count_pending() > 0) {
        SetVisible(u"MainTaskProcess", true);
      } else {
        ShowTrayNotice(TranslateText(QStringLiteral("后台任务执行完毕！")), QStringLiteral("OCR"), 3000);
        SetVisible(u"MainTaskComplete", true);
      }
      break;
    default: break;
  }
}

// The account and its web window.

void MainWindow::OnRequestUserInfo(WPARAM, LPARAM) {
  if (m_subjects.account) m_subjects.account->RequestUserInfo();
}

void MainWindow::OnLoggedOut(WPARAM, LPARAM) {
  if (m_subjects.account && m_subjects.account->IsWebWindowOpen()) m_subjects.account->CloseWebWindow();
  g_conctrlIni.SetString(u"UserInfo", u"IsLogin", u"false");
  SetVisible(u"btnLogin", true);
  SetVisible(u"btnUserInfo", false);
  if (IsVisible(u"UserLoginEnd")) {
    // Edits are dropped before edit mode is left, so there are none to settle on the way out.
    DropViewEdits();
    LeaveEditMode(true);
    if (m_pFileList) m_pFileList->SetFocus();
  }
  // Posted, so the prompt opens only after this logout has been dealt with.
  if (GetDeviceFamily(g_deviceId) == 8 && g_bOverseasDevice) dui::PostMessage(GetHWND(), kMsgShowLoginPrompt);
}

void MainWindow::OnLoginFinished(WPARAM, LPARAM) {
  if (m_subjects.account && m_subjects.account->IsWebWindowOpen()) m_subjects.account->CloseWebWindow();
  // The login window is closed first; the request for the user's data follows as a message of its
  // own.
  dui::PostMessage(GetHWND(), kMsgRequestUserInfo);
}

void MainWindow::OnOpenLoginPage(WPARAM, LPARAM) { ShowFormulaWebWindow(1); }

void MainWindow::OnNoNetwork(WPARAM, LPARAM) {
  AskUser(QStringLiteral("网络异常，请确保网络正常运行后再试！"), 0, false);
}

void MainWindow::OnRunAccountScript(WPARAM, LPARAM) {
  if (m_subjects.account) m_subjects.account->RunPendingScript();
}

void MainWindow::OnShowUserInfo(WPARAM, LPARAM) {
  SetVisible(u"btnLogin", false);
  SetVisible(u"btnUserInfo", true);
  auto* button = dynamic_cast<dui::CButtonUI*>(Find(u"btnUserInfo"));
  // The buttons have already been swapped by now, so the user button shows even when no details
  // can be fetched.
  if (!button || !m_subjects.account) return;
  const IAccountSubject::UserInfo info = m_subjects.account->FetchUserInfo();
  // The cached images are dropped so that a photo saved again under the same file name is read
  // anew.
  m_pm.RemoveAllImages();
  // A photo file "me.png" gives file='me.png' dest='5,5,34,34'; without one the stock picture is
  // used.
  const QString image = info.photo_file.isEmpty()
                            ? QStringLiteral("file='../user_login.png' source='0,0,44,40' dest='0,0,44,40'")
                            : QStringLiteral("file='%1' dest='5,5,34,34'").arg(info.photo_file);
  button->SetNormalImage(image);
  button->SetHotImage(image);
  button->SetPushedImage(image);
  button->SetText(info.name);
  // Only a request of origin 1 opens the panel; the others just refresh the button.
  if (g_nAccountRequestOrigin == 1) ShowUserInfoPanel(info);
}

void MainWindow::OnShowWebBack(WPARAM, LPARAM) {
  if (m_subjects.account && m_subjects.account->IsWebWindowOpen()) m_subjects.account->ShowWebBack(true);
}

void MainWindow::OnHideWebBack(WPARAM, LPARAM) {
  if (m_subjects.account && m_subjects.account->IsWebWindowOpen()) m_subjects.account->ShowWebBack(false);
}

void MainWindow::OnWebGoBack(WPARAM, LPARAM) {
  if (m_subjects.account && m_subjects.account->IsWebWindowOpen()) m_subjects.account->WebGoBack();
}

void MainWindow::OnRefreshUserPanel(WPARAM, LPARAM) { UpdateUserInfoPanel(); }

void MainWindow::OnSetWebTitle(WPARAM, LPARAM) {
  // The message carries no text: the account subject keeps the pending title, and it is applied
  // only while the web window is open.
  if (m_subjects.account && m_subjects.account->IsWebWindowOpen()) m_subjects.account->SetWebTitleFromPending();
}

void MainWindow::OnShowLoginPrompt(WPARAM, LPARAM) {
  if (m_subjects.dialogs) m_subjects.dialogs->ShowLoginPrompt(GetHWND());
}

void MainWindow::OnShowLoginButton(WPARAM, LPARAM) {
  // Only the buttons change here; unlike OnLoggedOut, the stored login setting stays as it is.
  SetVisible(u"btnLogin", true);
  SetVisible(u"btnUserInfo", false);
}

// Uses the same call as the login page, with 3 in place of 1 to choose the page.
void MainWindow::OnOpenPersonalPage(WPARAM, LPARAM) { ShowFormulaWebWindow(3); }
