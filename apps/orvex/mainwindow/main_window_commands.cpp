// The main window's window and file commands: closing, the caption buttons, the scan and
// live-video windows, the import, the storage location, the dialogs of other areas and the
// task window.
#include "main_window.h"

#include <app_paths.h>
#include <conctrl_ini.h>
#include <dui/runtime.h>
#include <file_dialogs.h>
#include <file_functions.h>
#include <file_problems.h>
#include <logger.h>
#include <page_list.h>
#include <public_data.h>
#include <shell/open.h>
#include <skin_frame.h>
#include <start_mode_chooser.h>
#include <text_lookup.h>
#include <win/work_queue.h>

#include <QUrl>
#include <QWidget>
#include <utility>

#include "imageviews/dlg_aux_process_save.h"
#include "imageviews/image_control_ex.h"
#include "import_choice.h"
#include "ocr/main_task.h"
#include "program_messages.h"
#include "scan_merge.h"

namespace {

constexpr int kTaskWindowWidth = 885;
constexpr int kTaskWindowHeight = 710;

}  // namespace

void MainWindow::OnCloseClick() {
  // An unsettled edit is asked about only while the list is visible and a page is current; when
  // ResolvePendingEdit returns false the program stays open.
  if (m_pFileList && m_pFileList->IsVisible() && m_nCurrentPage >= 0 && !ResolvePendingEdit()) return;
  StopVideoPlayback();
  // Pending tasks refuse the exit before the user is asked to confirm it, so nobody confirms an
  // exit that cannot happen.
  if (MainTaskList.count_pending() > 0) {
    AskUser(QStringLiteral("后台任务尚未执行完毕，不可退出软件。"), 0, false);
    return;
  }
  if (AskUser(QStringLiteral("缓存数据将被清空，确定退出？"), 1, true) != 1) return;
  // The busy window covers the program while it closes. Having m_pProgressDlg set also makes
  // Notify drop further clicks, so a second close click does not get here.
  if (!m_pProgressDlg) {
    dui::CControlUI* background = Find(u"background");
    ShowBusyWindow(background ? background->GetPos() : RECT{0, 0, 0, 0});
    if (m_pProgressDlg) m_pProgressDlg->FullScreen();
  }
  m_pm.SetCursor(dui::UiCursor::Wait);
  g_logger.LogInfo("[%s-Close_MainProgram-%d]Start To Close MainProgram", "MainWindow::Notify", __LINE__);
  // The temp folder goes first; the removal then posts WM_CLOSE to this window.
  const HWND window = GetHWND();
  // The lambda captures the window handle by value and not this object. When the work cannot be
  // queued, the removal runs right here on the calling thread, so the close goes on either way.
  if (!win::queue_work_item([window] { CPublicData::DeleteTmpFiles(window); })) CPublicData::DeleteTmpFiles(window);
}

// The busy window over the given area of the main window, shown without a modal loop.
void MainWindow::ShowBusyWindow(const RECT& area) {
  m_pProgressDlg = new CDlgAuxProcessPreview(QStringLiteral("DlgChangeOneModal.xml"), nullptr);
  m_pProgressDlg->SetProcessMode(CDlgAuxProcessPreview::kOwnerWorksMode);
  if (!m_pProgressDlg->Create(GetHWND(), QString(), dui::UI_WNDSTYLE_DIALOG, 0x100)) return;
  // The area is given in the main window's own coordinates, while the busy window is placed on the
  // screen, so its corner is mapped first. Width and height need no mapping: an area from left 10
  // to right 210 gives a width of 200.
  const QPoint origin = GetWidget()->mapToGlobal(QPoint(area.left, area.top));
  m_pProgressDlg->SetWindowPos(origin.x(), origin.y(), area.right - area.left, area.bottom - area.top);
  m_pProgressDlg->ShowWindow(true, false);
}

// The caption's buttons follow the window's state (OnSize).
void MainWindow::OnMaximizeClick() {
  SendMessage(dui::WM_SYSCOMMAND, IsMaximized() ? dui::SC_RESTORE : dui::SC_MAXIMIZE, 0);
}

void MainWindow::OnMinimizeClick() { SendMessage(dui::WM_SYSCOMMAND, dui::SC_MINIMIZE, 0); }

void MainWindow::OnScanClick() {
  StopVideoPlayback();
  if (g_nListReady == 0) return;  // the list is still building its items
  // With pages in the list the edit is settled and the tools are put back before another window
  // opens; an edit that is not settled keeps the scan from starting. With an empty list this part
  // is skipped.
  if (m_pImageView && FileListCount() > 0) {
    if (!ResolvePendingEdit()) return;
    LeaveEditTool();
    if (m_pToolTab) m_pToolTab->SetVisible(false);
    dui::SetTimer(GetHWND(), kTimerDeferredLayout, kLayoutDelayMs);
    EnableColorButtons(true);
    if (g_nCurrentPage.load() >= 0) {
      Select(u"t2_arrow", true);
    } else {
      Select(u"t2_arrow", false);
      SetEnabled(u"t2_arrow", false);
      SetEnabled(u"Printer", false);
    }
  }
  // One handler serves both the preview1 and the VideoPreview control; this global, not the
  // clicked control, decides which window opens.
  if (g_nVideoStartMode != 0) {
    OpenVideoWindow();
  } else {
    OpenScanPreview(kScanAppend);
  }
}

void MainWindow::OnAddFileClick() {
  StopVideoPlayback();
  if (g_nCurrentPage.load() >= 0 && m_pImageView) {
    // An unsaved edit of the shown page is saved or let go as the user answers, as on leaving the
    // page; one that could not be saved stays, and nothing is imported.
    if (!LeaveEditMode(true)) return;
    m_pImageView->ReloadImage();
  }
  PictureChooser chooser = m_subjects.choose_pictures;
  if (!chooser) {
    // Every chosen file comes back, those past the chooser's limit last: the import names them.
    chooser = [](HWND owner) {
      std::vector<std::u16string> chosen;
      std::vector<std::u16string> beyondLimit;
      OpenImageFileFromFolder(chosen, false, owner, &beyondLimit);
      // The files past the limit are appended behind the accepted ones, so ChooseImportFiles sees
      // the whole choice in one list and can give each left-out file a reason.
      chosen.insert(chosen.end(), beyondLimit.begin(), beyondLimit.end());
      return chosen;
    };
  }
  ImportChoice choice = ChooseImportFiles(GetHWND(), chooser);
  // The left-out files are kept in the member before the import starts. When no file remains to
  // import they are told at once; otherwise they stay there while the import runs.
  m_importLeftOut = std::move(choice.leftOut);
  if (choice.files.empty()) {
    TellImportLeftOut();
    return;
  }
  ImportFiles(std::move(choice.files));
}

// One summary of the files an import did not add, each with its reason.
void MainWindow::TellImportLeftOut() {
  if (m_importLeftOut.empty()) return;
  // The member is emptied before the message is shown, so a second call finds nothing and the same
  // files are not told twice.
  const std::vector<PageFailure> leftOut = std::exchange(m_importLeftOut, {});
  AskUser(TranslateText(QStringLiteral("以下文件没有导入：")) + u'\n' + FailureLines(leftOut, kLeftOutShown), 0, false);
}

void MainWindow::ImportFiles(std::vector<std::u16string> files) {
  if (files.empty() || m_pProgressDlg) return;
  // This must come before the import thread starts: it sets m_pProgressDlg, whose handle the
  // thread is given below for its progress messages. The same pointer makes a second ImportFiles
  // call return at the top.
  ShowBusyWindow(m_pImagePanel ? m_pImagePanel->GetPos() : RECT{0, 0, 0, 0});
  ShowScannerListTip(false);
  SetImportEnabled(false);
  SetVisible(u"SignUpload", false);
  m_importThread->ImportFiles(std::move(files), {{GetHWND(), kMsgImportPagesReady}},
                              m_pProgressDlg ? m_pProgressDlg->GetHWND() : nullptr, kMsgProgress);
  DisableCloseButton();
}

void MainWindow::OpenScanPreview(int mode) {
  if (!m_subjects.scan_window) return;
  g_nScanMode = mode;
  HideViewSelection();
  // The last argument tells the scan window whether the program already holds pages. The returned
  // hand-over separates a run without pages from one that had pages but hands none over, and only
  // the first ends at the next line.
  const ScanHandOver handOver = m_subjects.scan_window->RunScan(*this, mode, !m_vecPageFiles.empty());
  if (!handOver.had_pages) return;
  if (m_pFileList) m_pFileList->OnScroll(false);
  // There is nothing to merge, so the view and layout are refreshed and the close button is given
  // back here, without starting a merge.
  if (handOver.pages.empty()) {
    if (m_pImageView) m_pImageView->NeedUpdate();
    RefreshImageLayout(false);
    EnableCloseButton();
    return;
  }
  // This dialog has a pointer of its own. Notify tests only m_pProgressDlg, so this one does not
  // stop the main window's notifications.
  if (handOver.show_progress && !m_pProgressDlg2) {
    m_pProgressDlg2 = new CDlgAuxProcessPreview(QStringLiteral("DlgChangeOneModal.xml"), nullptr);
    m_pProgressDlg2->SetProcessMode(CDlgAuxProcessPreview::kOwnerWorksMode);
    if (m_pProgressDlg2->Create(GetHWND(), QString(), dui::UI_WNDSTYLE_DIALOG, 0x100)) {
      m_pProgressDlg2->FullScreen();
      m_pProgressDlg2->ShowWindow(true, true);
      m_pProgressDlg2->SendMessage(kMsgProgress, 0, 0);
    }
  }
  auto job = std::make_unique<SCAN_IMPORT_JOB>();
  job->pages = handOver.pages;
  job->owner = GetHWND();
  // The insert position is copied into the job, so a later change of m_nInsertAnchor does not move
  // pages already handed over. The job itself is moved into StartScanMerge, which owns it from
  // then on.
  job->insertIndex = m_nInsertAnchor;
  m_scanMerge = StartScanMerge(std::move(job));
}

void MainWindow::OpenVideoWindow() {
  if (m_subjects.scan_window) m_subjects.scan_window->RunVideo(*this);
}

int MainWindow::CheckFileValidityWithWndMsg(const std::u16string& path, const char* callInfo) {
  return m_selection ? m_selection->CheckFileValidityWithWndMsg(path, callInfo) : 0;
}

void MainWindow::ShowExposureOptions(HWND scanWindow, dui::CControlUI* button) {
  // The panel deletes itself when it closes and tells the scan window the chosen option (1393).
  new CSkinFrame(scanWindow, button, u"ScanToolbarExpLabelOption.xml", 0, CSkinFrame::kExposure);
}

void MainWindow::OnOpenLocationClick() {
  const int current = m_nCurrentPage;
  // A copy of the page entry is used, so the path stays valid if the shared list changes
  // meanwhile. Without a current page, or when the copy comes back empty, the scan folder is
  // opened instead.
  const auto page = current >= 0 ? g_vecImageUnits.copy(static_cast<std::size_t>(current)) : std::nullopt;
  if (!page) {
    if (!OpenFolder(g_appPaths.scanSaveFolder)) AskUser(NothingOpenedText(g_appPaths.scanSaveFolder), 0, false);
    return;
  }
  if (!ShowFileInExplorer(page->filePath)) AskUser(NothingOpenedText(page->filePath), 0, false);
}

// Only a web address is opened; nothing in the program sets one yet.
void MainWindow::OnCustomClick() {
  const QUrl link(QString::fromStdU16String(m_customLink), QUrl::StrictMode);
  if (link.isValid() && (link.scheme() == u"http" || link.scheme() == u"https")) {
    shell::OpenWithDefaultApplication(m_customLink);
  }
  // The button changes its look on any click, whether or not a link was opened. All three states
  // come from one picture: rows 0 to 17 for normal, rows 17 to 33 for hot and pushed.
  if (auto* button = dynamic_cast<dui::CButtonUI*>(Find(u"CustomBtn"))) {
    const QString file = QString::fromStdU16String(g_appPaths.tempFolder) + QStringLiteral("url_img_custom.png");
    button->SetNormalImage(QStringLiteral("file='%1' source='0,0,23,17'").arg(file));
    button->SetHotImage(QStringLiteral("file='%1' source='0,17,23,33'").arg(file));
    button->SetPushedImage(QStringLiteral("file='%1' source='0,17,23,33'").arg(file));
  }
  g_conctrlIni.SetString(u"CustomBtn", u"CustomBtnFlg", u"true");
}

void MainWindow::OnReportClick() {
  StopVideoPlayback();
  if (!m_subjects.dialogs) return;
  if (m_subjects.dialogs->ShowProblemReport(GetHWND()) == 1) {
    AskUser(QStringLiteral("您的问题已经反馈成功，我们的客服人员会在48小时之内与您取得联系！"), 2, false);
  }
}

void MainWindow::OnSettingsClick() {
  if (m_pImageView) LeaveEditMode(true);
  StopVideoPlayback();
  if (!m_subjects.dialogs) return;
  // The button stays disabled for as long as ShowSettings runs, which keeps a second click from
  // opening the settings again.
  SetEnabled(u"SettingBtn1", false);
  m_subjects.dialogs->ShowSettings(GetHWND());
  SetEnabled(u"SettingBtn1", true);
}

void MainWindow::OnHelpClick() {
  if (m_subjects.dialogs) m_subjects.dialogs->ShowHelp(GetHWND());
}

void MainWindow::OnLoginClick() { ShowFormulaWebWindow(1); }

void MainWindow::OnUserInfoClick() {
  if (!m_subjects.account) return;
  // The user info is requested before the page that follows is opened.
  m_subjects.account->RequestUserInfo();
  ShowFormulaWebWindow(3);
}

void MainWindow::OnTaskButtonClick() {
  // The stored handle may outlive its window, so it is tested for a live window as well as for
  // null.
  if (!m_hTaskWindow || !dui::IsWindow(m_hTaskWindow)) return;
  const RECT owner = dui::GetWindowRect(GetHWND());
  // Centres the task window on the main window by taking half of what is left of the sum of the
  // edges. With the owner from 100 to 1300, (100 + 1300 - 885) / 2 gives 257, so the window
  // reaches 1142 and both share a centre near 700. The top follows the same sum with the height.
  // The result is not limited to the screen: an owner narrower than the task window gives a left
  // edge outside the owner's.
  const int left = (owner.left + owner.right - kTaskWindowWidth) / 2;
  const int top = (owner.top + owner.bottom - kTaskWindowHeight) / 2;
  dui::SetWindowPos(m_hTaskWindow, left, top, kTaskWindowWidth, kTaskWindowHeight);
  dui::ShowWindow(m_hTaskWindow, true);
}
