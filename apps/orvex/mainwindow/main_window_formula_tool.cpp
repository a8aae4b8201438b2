// The formula tool: regions framed on the shown page are recognised as formulas by the account
// service, which needs a known scanner, the network and a signed-in account.
#include "main_window.h"

#include <conctrl_ini.h>
#include <dui/runtime.h>
#include <logger.h>
#include <program_globals.h>

#include "imageviews/image_control_ex.h"
#include "imageviews/multiple_rect_control.h"
#include "main_window_page_rules.h"
#include "program_messages.h"

namespace {

// Lets the user frame formulas on the shown page and hands the regions to the recognition task.
// Selecting the tool checks the scanner and the network, opens the pane and lays a region control
// over the view. Saving repeats both checks and also needs a stored login before the task runs.
// The region control is found by its name each time, since no pointer to it is kept.
constexpr int kFormulaEditTool = 15;
constexpr int kMaxFormulaRegions = 9;
// LeaveEditTool looks for the same name to remove the control, so the two strings must stay equal.
const QString kRegionsName = QStringLiteral("MultipleRectControl");

}  // namespace

bool MainWindow::IsFormulaScannerMissing() {
  if (m_subjects.formula && m_subjects.formula->IsScannerConnected()) return false;
  // The change this causes does not restart the tool, because OnFormulaToolSelected returns when
  // the option is not selected.
  Select(u"t2_Formula", false);
  AskUser(QStringLiteral("设备异常，请检查设备连接后重试！"), 0, false);
  return true;
}

bool MainWindow::IsNetworkAvailable() { return m_subjects.account && m_subjects.account->IsNetworkAvailable(); }

// Only the selection of the option starts the tool; its deselection by another tool does not.
void MainWindow::OnFormulaToolSelected() {
  if (!IsSelected(u"t2_Formula") || g_nCurrentPage.load() < 0 || !m_pImageView) return;
  if (IsFormulaScannerMissing()) return;
  // The scanner is checked before the network, so with both missing the user gets just the scanner
  // message.
  if (!IsNetworkAvailable()) {
    dui::PostMessage(GetHWND(), kMsgNoNetwork);
    m_pImageView->CancelFrameSelection();
    // Selects the arrow in place of the formula option and puts the view back into pan mode, as
    // the tool has not started.
    LeaveEditMode(true);
    if (m_pFileList) m_pFileList->SetFocus();
    return;
  }
  OpenToolPane(u"ToolPane_Formula", true, true);
  // Selecting the tool again would otherwise leave two controls of one name, and the lookup on
  // saving could find the old one.
  if (dui::CControlUI* old = m_pm.FindSubControlByName(m_pImageView, kRegionsName)) m_pImageView->Remove(old);
  auto* regions = new CMultipleRectControl;
  regions->SetMaxRectCount(kMaxFormulaRegions);
  regions->SetName(kRegionsName);
  m_pImageView->Add(regions);
  m_nEditTool = kFormulaEditTool;
  m_pImageView->SetMode(kFormulaEditTool);
  // Set before the login state is refreshed, so the request origin is already in place when that
  // work begins.
  g_nAccountRequestOrigin = 1;
  RefreshLoginState();
}

void MainWindow::OnFormulaSaveClick() {
  // Checked again because the scanner may have been unplugged since the tool was chosen. It also
  // ensures that m_subjects.formula is set for the task below.
  if (IsFormulaScannerMissing() || !m_pImageView) return;
  auto* control = dynamic_cast<CMultipleRectControl*>(m_pm.FindSubControlByName(m_pImageView, kRegionsName));
  std::vector<RECT> regions;
  if (control) {
    const RECT view = control->GetPos();
    // The regions are framed on the control as shown, so the scale is worked out from its size and
    // the picture's own size.
    control->GetRects(
        regions, main_window_pages::FormulaRegionScale(view.right - view.left, view.bottom - view.top,
                                                       m_pImageView->GetImageWidth(), m_pImageView->GetImageHeight()));
  }
  if (regions.empty()) {
    AskUser(QStringLiteral("请准确框选公式，每个框为一条公式"), 0, false);
    return;
  }
  if (!IsNetworkAvailable()) {
    dui::PostMessage(GetHWND(), kMsgNoNetwork);
    return;
  }
  // Only the exact text "true" counts as signed in. A missing entry gives an empty string, and the
  // click then ends without a task.
  if (g_conctrlIni.GetString(u"UserInfo", u"IsLogin", u"") != u"true") return;
  g_logger.LogDebug("[%s--%d]Formula Start Btn", "MainWindow::Notify", __LINE__);
  m_subjects.formula->RunTask(GetHWND(), m_pImageView->GetImageFile(), m_subjects.formula->NextDocumentPath(),
                              std::move(regions));
}

void MainWindow::OnFormulaCancelClick() {
  // Comes before LeaveEditMode, which would ask whether to save if the view still reported a
  // change.
  DropViewEdits();
  LeaveEditMode(true);
  if (m_pFileList) m_pFileList->SetFocus();
}
