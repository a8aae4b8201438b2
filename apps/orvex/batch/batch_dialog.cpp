// The shared frame of the batch tools.
#include "batch/batch_dialog.h"

#include <exception>
#include <filesystem>

#include <QColorDialog>

#include <dui/basic_controls.h>
#include <dui/find_control.h>
#include <dui/runtime.h>
#include <win/messages.h>
#include <win/work_queue.h>

#include "batch/batch_tool_owner.h"
#include "foundation/file_dialogs.h"
#include "foundation/logger.h"
#include "foundation/message_box.h"
#include "foundation/program_messages.h"
#include "foundation/text_lookup.h"

namespace {

// The longest wait, about half a second, before a timer-driven dialog notices that its run has
// ended.
constexpr UINT kFinishPollMs = 500;
constexpr DWORD kStatusRed = 0xFFFF0000;
constexpr std::size_t kFailuresShown = 10;

}  // namespace

QString FailureListText(const std::vector<PageFailure>& failures) {
  return TranslateText(QStringLiteral("以下文件处理失败：")) + u'\n' + FailureLines(failures, kFailuresShown);
}

// Hooks the caller left empty are filled with the real dialogs; those it supplied are kept. The
// defaults capture this, so they are valid only as long as the dialog.
CBatchDialog::CBatchDialog(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks, Completion completion,
                           int successResult, QString skinFolder)
    : CPlainDialog(std::move(skinFolder), std::move(skinFile)),
      m_pOwner(owner),
      m_hooks(std::move(hooks)),
      m_completion(completion),
      m_nSuccessResult(successResult),
      m_finishTimer(kTimerBatchFinished) {
  if (!m_hooks.chooseFolder) {
    m_hooks.chooseFolder = [this](std::u16string& folder) {
      return SelectStorageFolder(folder, GetHWND(), kTargetFolderMode);
    };
  }
  if (!m_hooks.chooseColour) {
    // The colour has red in its lowest byte, so 0x0000FF opens the chooser on pure red.
    m_hooks.chooseColour = [this](DWORD& colour) { return ChooseColourFromDialog(0x0000FF, colour); };
  }
  if (!m_hooks.messageBox) {
    m_hooks.messageBox = [this](const QString& text, bool cancel) {
      return DuiMessageBox(GetHWND(), text, QString(), cancel ? 1 : 0, cancel ? 1 : 0, 0);
    };
  }
}

// The dialog must not go while its worker is running, so it asks for a stop and waits for the end.
// Messages are still handled during the wait, and the copied pointer keeps the run alive for the
// test.
CBatchDialog::~CBatchDialog() {
  if (GetHWND() != nullptr) win::kill_timer(GetHWND(), m_finishTimer);
  if (!m_run) return;
  m_run->RequestStop();
  dui::WaitWhilePumping([run = m_run] { return run->HasEnded(); });
}

bool CBatchDialog::PagesChanged() const { return m_run && m_run->PagesChanged(); }

bool CBatchDialog::IsRunActive() const { return m_run && !m_run->HasEnded(); }

void CBatchDialog::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) {
    OnWindowInit();
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK)) {
    OnClick(msg.pSender != nullptr ? msg.pSender->GetName() : QString());
  } else {
    OnOtherNotify(msg);
  }
}

void CBatchDialog::SetProgress(int done) {
  // A count above the total is ignored, so the bar and the label cannot show more than all pages.
  if (done > m_nTotal) return;
  if (auto* bar = dui::FindControlAs<dui::CProgressUI>(m_pm, u"MProgressCtrl")) bar->SetValue(done);
  if (dui::CControlUI* label = m_pm.FindControl(QStringLiteral("MProgress"))) {
    label->SetText(QStringLiteral("%1 / %2").arg(done).arg(m_nTotal));
  }
}

void CBatchDialog::ShowStatus(const QString& text, DWORD color) {
  auto* status = dui::FindControlAs<dui::CLabelUI>(m_pm, u"Status");
  if (status == nullptr) return;
  status->SetTextColor(color);
  status->SetText(text);
  status->SetVisible(true);
}

// Cancelling, or getting an empty folder, closes the dialog with 2. A caller that gets false must
// therefore stop and not start a run.
bool CBatchDialog::ChooseDestinationFolder(std::u16string& folder) {
  SetMainKeyboardHook(false);
  const int chosen = m_hooks.chooseFolder(folder);
  SetMainKeyboardHook(true);
  if (chosen != 0 && !folder.empty()) return true;
  Close(2);
  return false;
}

void CBatchDialog::SetMainKeyboardHook(bool installed) {
  const HWND main_window = m_pOwner == nullptr ? nullptr : m_pOwner->GetOwnerWindow();
  if (main_window == nullptr) return;
  if (installed) {
    // Removal is sent, so it is finished before the chooser opens; putting the hook back is only
    // posted and does not hold up this thread.
    win::post_message(main_window, kMsgInstallKeyboardHook, 0, 0);
  } else {
    win::send_message(main_window, kMsgRemoveKeyboardHook, 0, 0);
  }
}

bool CBatchDialog::ChooseColourFromDialog(DWORD initial, DWORD& colour) {
  SetMainKeyboardHook(false);
  // Takes the colour apart from the low byte up: red, green, blue. The result is put together the
  // same way, and a cancelled chooser leaves the caller's colour unchanged.
  const QColor chosen =
      QColorDialog::getColor(QColor(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF), GetWidget());
  SetMainKeyboardHook(true);
  if (!chosen.isValid()) return false;
  colour = static_cast<DWORD>(chosen.red()) | static_cast<DWORD>(chosen.green()) << 8 |
           static_cast<DWORD>(chosen.blue()) << 16;
  return true;
}

void CBatchDialog::ShowMissingSelection() {
  ShowStatus(TranslateText(QStringLiteral("请先在右侧列表中选取目标文件！")), kStatusRed);
}

void CBatchDialog::SetControlEnabled(const char16_t* name, bool enabled) {
  if (dui::CControlUI* control = m_pm.FindControl(QString::fromUtf16(name))) control->SetEnabled(enabled);
}

void CBatchDialog::SetControlShown(const char16_t* name, bool shown) {
  if (dui::CControlUI* control = m_pm.FindControl(QString::fromUtf16(name))) control->SetVisible(shown);
}

// The total has to be stored first, because SetProgress compares with it and prints it: 12 pages
// start as "0 / 12".
void CBatchDialog::PrepareProgress(int total) {
  m_nTotal = total;
  if (auto* bar = dui::FindControlAs<dui::CProgressUI>(m_pm, u"MProgressCtrl")) bar->SetMaxValue(total);
  SetProgress(0);
}

void CBatchDialog::ShowFailureBox(const std::vector<PageFailure>& failures) {
  if (!failures.empty()) m_hooks.messageBox(FailureListText(failures), false);
}

// Sets up the display, the run and the timer before queueing the work, so even a run that ends at
// once is noticed. The worker holds its own share of the run. The work runs off the window's
// thread and should touch only the BatchRun and what it captured.
void CBatchDialog::StartRun(int total, std::function<void(BatchRun&)> work) {
  PrepareProgress(total);
  auto run = std::make_shared<BatchRun>(GetHWND());
  m_run = run;
  if (m_completion == Completion::kTimer) win::set_timer(GetHWND(), m_finishTimer, kFinishPollMs);
  const bool queued = win::queue_work_item(
      [run, work = std::move(work)] {
        // A std::exception from the work is logged and the run still reaches End(). Without that,
        // Complete() and the destructor would wait for an end that never comes.
        try {
          work(*run);
        } catch (const std::exception& error) {
          g_logger.LogError("[%s--%d]Batch worker failed---ErrMsg = %s", __func__, __LINE__, error.what());
        }
        run->End();
      },
      win::WorkItemLength::long_item);
  if (!queued) {
    g_logger.LogError("[%s--%d]No worker for the batch run", __func__, __LINE__);
    // With no worker to do it, the run is ended here, so the dialog finishes by its usual path
    // instead of staying locked.
    run->End();
  }
}

void CBatchDialog::StartPageRun(std::vector<IMG_INDEX_PATH> pages,
                                std::function<PageResult(const IMG_INDEX_PATH&)> perPage) {
  const int total = static_cast<int>(pages.size());
  StartRun(total, [pages = std::move(pages), perPage = std::move(perPage)](BatchRun& run) {
    int done = 0;
    for (const IMG_INDEX_PATH& page : pages) {
      // Checked between pages, so a stop lets the page in hand finish.
      if (run.StopRequested()) break;
      const PageResult result = perPage(page);
      // Only done and counted pages move the bar, and only done ones mark the list as changed.
      // With 5 pages of which one fails, the progress ends at "4 / 5".
      switch (result.outcome) {
        case PageOutcome::kDone:
          run.MarkPageChanged();
          run.ReportProgress(++done);
          break;
        case PageOutcome::kCounted: run.ReportProgress(++done); break;
        case PageOutcome::kFailed: run.ReportFailure(page.path, result.problem); break;
        case PageOutcome::kSkipped: break;
      }
    }
  });
}

// Returns false with the input still enabled when nothing is ticked or there is no owner. On true
// the input stays locked until Complete() unlocks it.
bool CBatchDialog::StartTickedPageRun(std::function<PageResult(const IMG_INDEX_PATH&)> perPage) {
  std::vector<IMG_INDEX_PATH> pages;
  if (m_pOwner != nullptr) m_pOwner->GetCheckedPathIndexes(pages, false);
  if (pages.empty()) {
    ShowMissingSelection();
    return false;
  }
  EnableInput(false);
  StartPageRun(std::move(pages), std::move(perPage));
  return true;
}

void CBatchDialog::Complete() {
  // The timer and the done message can both lead here, and the wait and the message box below
  // handle further messages. Setting the flag first makes a second call return at once.
  if (m_bCompleted || !m_run) return;
  m_bCompleted = true;
  win::kill_timer(GetHWND(), m_finishTimer);
  // The failures are read only after the run has fully ended, so the worker can no longer add to
  // them.
  dui::WaitWhilePumping([run = m_run] { return run->HasEnded(); });
  EnableInput(true);
  const std::vector<PageFailure> failures = m_run->Failures();
  // The box comes before Close, while the dialog is still there to own it. One failed page among
  // many is enough to close with 2 instead of the success result.
  ShowFailureBox(failures);
  // Done is said only for a run in which every page worked.
  Close(m_bCloseRequested || !failures.empty() ? 2 : m_nSuccessResult);
}

// Timer ticks, progress and the done message from the worker, and requests to close all meet here
// on the window's thread.
LRESULT CBatchDialog::HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  switch (uMsg) {
    case dui::WM_TIMER:
      if (wParam == m_finishTimer && m_run && !m_run->IsRunning()) Complete();
      return 0;
    case kMsgBatchToolProgress: SetProgress(static_cast<int>(wParam)); return 0;
    case kMsgBatchToolDone:
      // A timer-driven dialog normally leaves the end to its next tick, but after a close request
      // the done message completes it without that wait.
      if (m_completion == Completion::kWorkerMessage || m_bCloseRequested) Complete();
      return 0;
    case dui::WM_CLOSE:
      // A close during a run stops it after the page in hand; the run's end closes with 2.
      if (IsRunActive() && !m_bCompleted) {
        m_bCloseRequested = true;
        m_run->RequestStop();
        return 0;
      }
      // A close without a result becomes Close(2), the cancel code. One that carries a value is
      // passed on as not handled.
      if (wParam == 0) {
        Close(2);
        return 0;
      }
      bHandled = false;
      return 0;
    default: break;
  }
  bHandled = false;
  return 0;
}
