// Clicks on the main window's controls, by table, and the import they start.
#include "main_window.h"

#include <file_dialogs.h>
#include <page_list.h>

#include <QWidget>

#include "import_choice.h"
#include "imageviews/dlg_aux_process_save.h"
#include "program_messages.h"

// Rows are checked in this order; a name without a row goes to the window library's buttons.
const MainWindow::ClickRow MainWindow::kClickRows[] = {
    {u"AddFile", &MainWindow::OnAddFileClick},
};

void MainWindow::OnClick(dui::TNotifyUI& msg) {
  const QString name = msg.pSender ? msg.pSender->GetName() : QString();
  for (const ClickRow& row : kClickRows) {
    if (name == QStringView(row.name)) {
      (this->*row.handler)(msg);
      return;
    }
  }
  WindowImplBase::OnClick(msg);
}

void MainWindow::OnAddFileClick(dui::TNotifyUI&) {
  if (m_pProgressDlg) return;  // an import or the close is under way
  if (m_nPlayState != 0 && m_subjects.video) {
    m_subjects.video->Stop();
    m_nPlayState = 0;
  }
  if (g_nCurrentPage.load() >= 0) LeaveEditMode(true);
  std::vector<std::u16string> files = ChooseImportFiles(GetHWND(), [](HWND owner) {
    std::vector<std::u16string> chosen;
    OpenImageFileFromFolder(chosen, false, owner);
    return chosen;
  });
  if (!files.empty()) ImportFiles(std::move(files));
}

void MainWindow::ImportFiles(std::vector<std::u16string> files) {
  if (files.empty() || m_pProgressDlg) return;
  m_pProgressDlg = new CDlgAuxProcessPreview(QStringLiteral("DlgChangeOneModal.xml"), nullptr);
  m_pProgressDlg->SetProcessMode(CDlgAuxProcessPreview::kOwnerWorksMode);
  if (m_pImagePanel) {
    m_pProgressDlg->Create(GetHWND(), QString(), dui::UI_WNDSTYLE_DIALOG, 0x100);
    const RECT panel = m_pImagePanel->GetPos();
    const QPoint origin = GetWidget()->mapToGlobal(QPoint(panel.left, panel.top));
    m_pProgressDlg->SetWindowPos(origin.x(), origin.y(), panel.right - panel.left, panel.bottom - panel.top);
    m_pProgressDlg->ShowWindow(true, false);
  }
  ShowScannerListTip(false);
  SetEnabled(u"AddFile", false);
  SetVisible(u"SignUpload", false);
  m_importThread->ImportFiles(std::move(files), {{GetHWND(), kMsgImportPagesReady}},
                              m_pProgressDlg ? m_pProgressDlg->GetHWND() : nullptr, kMsgProgress);
  DisableCloseButton();
}
