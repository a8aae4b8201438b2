// The shared shape of the erase and hole-fill windows.
#include "batch/page_tool_window.h"

#include <filesystem>

#include <dui/find_control.h>

#include "batch/batch_tool_owner.h"
#include "batch/page_rewrite.h"
#include "foundation/image_files.h"

// The navigator is given the inherited m_pm, which exists by then because base classes are
// constructed before members.
CPageToolWindow::CPageToolWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks)
    : CBatchDialog(std::move(skinFile), owner, std::move(hooks), Completion::kWorkerMessage),
      m_navigator(m_pm, QStringLiteral("HueContrast_")) {}

QString CPageToolWindow::GetWindowClassName() const { return QStringLiteral("UISkinPickerDialog"); }

void CPageToolWindow::OnWindowInit() {
  std::vector<std::u16string> files;
  // Without an owner the list stays empty, and Init then shows no page.
  if (Owner() != nullptr) Owner()->GetCheckedFiles(files, false);
  EnableInput(true);
  // ShowCurrentPage is virtual, so a tool's own preview is used both here and at each later page
  // change. No layout function is passed, which leaves the placing to UpdateLayout.
  m_navigator.Init(
      std::move(files), PreviewOwner{PreviewOwnerKind::kBatchEraseOrFillHole, nullptr}, [this] { ShowCurrentPage(); },
      true);
}

void CPageToolWindow::ShowCurrentPage() {
  m_navigator.ShowFile(m_navigator.CurrentFile(), ImageControlEx2::kModePlain);
}

void CPageToolWindow::OnClick(const QString& name) {
  // The navigator gets the click first; only names it does not claim are compared with the
  // window's own buttons.
  if (m_navigator.OnClick(name)) return;
  if (name == u"ScanCheckButton") OnStart();
  if (name == u"closebtn") Close(2);
}

void CPageToolWindow::OnOtherNotify(dui::TNotifyUI& msg) {
  // A message without a sender gets an empty name, which matches no paging control and goes on to
  // the tool.
  const QString name = msg.pSender != nullptr ? msg.pSender->GetName() : QString();
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS) && m_navigator.OnKillFocus(name)) return;
  OnToolNotify(msg);
}

// Paging, the options and the tool's fields stay usable during a run.
void CPageToolWindow::EnableInput(bool enabled) {
  SetControlShown(u"MProgress", !enabled);
  SetControlShown(u"Status", !enabled);
  SetControlShown(u"MProgressCtrl", !enabled);
  // The start button is not switched here; OnStart turns it off and handles the case where no run
  // begins.
  SetControlEnabled(u"closebtn", enabled);
}

void CPageToolWindow::OnStart() {
  if (IsRunActive()) return;
  // Turned off before the run is started and turned on again below only when none was, so a second
  // click cannot fall in between.
  SetControlEnabled(u"ScanCheckButton", false);
  // Runs on the worker for each ticked page. The file is checked first, so one that is not a whole
  // JPEG is reported without the library being run on it. PageWriter() is asked anew per page,
  // which lets an option changed during the run count from the next page.
  const bool started = StartTickedPageRun([this](const IMG_INDEX_PATH& page) -> PageResult {
    if (const FileProblem problem = JpegFileProblem(std::filesystem::path(page.path)); problem != FileProblem::kNone) {
      return problem;
    }
    return RewritePageFiles(page, PageWriter());
  });
  if (!started) SetControlEnabled(u"ScanCheckButton", true);
}

LRESULT CPageToolWindow::HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if (uMsg == dui::WM_KEYDOWN) {
    // Every key stops here; the arrows page while their buttons are enabled.
    const QString suffix = wParam == dui::VK_LEFT ? QStringLiteral("Preview") : QStringLiteral("Nextview");
    // suffix is "Nextview" for any key but the left arrow, so the key itself has to be tested here
    // as well.
    if ((wParam == dui::VK_LEFT || wParam == dui::VK_RIGHT) && m_navigator.IsButtonEnabled(suffix)) {
      if (dui::CControlUI* button = m_pm.FindControl(m_navigator.ButtonName(suffix))) {
        // Sent as a click on the button, so that an arrow key takes the same path through OnClick
        // as the mouse.
        m_pm.SendNotify(button, QLatin1String(dui::DUI_MSGTYPE_CLICK));
      }
    }
    return 0;
  }
  return CBatchDialog::HandleDialogMessage(uMsg, wParam, lParam, bHandled);
}
