// The PNG export window.
#include "export/png_window.h"

#include <dui/basic_controls.h>
#include <dui/find_control.h>
#include <win/messages.h>

#include "export/export_names.h"
#include "foundation/export_window_owner.h"
#include "foundation/image_files.h"
#include "foundation/program_messages.h"
#include "foundation/text_lookup.h"

namespace {

// Converts the ticked images to PNG on a worker thread while the window stays responsive. OnStart
// settles sources, folder and targets, locks the input, then starts the timer and the worker. The
// worker posts its progress and clears m_bRunning at the end; the timer sees that and calls
// Finish, which joins the thread and closes the window or reports failures. m_sources and
// m_failures are left to the worker until that join.
constexpr UINT kFinishPollMs = 500;
constexpr int kPngCompression = 9;

}  // namespace

CPNGWindow::CPNGWindow(const QString& skinFile, IExportWindowOwner* owner, ExportWindowHooks hooks)
    : CPlainDialog(QStringLiteral("skin/Language_Other/"), skinFile), m_pOwner(owner), m_hooks(std::move(hooks)) {
  // The handle is asked for when a hook runs, since the window need not exist yet during
  // construction.
  FillDefaultHooks(m_hooks, [this] { return GetHWND(); });
}

CPNGWindow::~CPNGWindow() {
  if (GetHWND() != nullptr) win::kill_timer(GetHWND(), kTimerPngFinished);
  // The worker looks at this between images, so the join waits for the current image at most. A
  // thread still joinable at its destruction would end the program.
  m_bStop = true;
  if (m_worker.joinable()) m_worker.join();
}

QString CPNGWindow::GetWindowClassName() const { return QStringLiteral("UI_PNG_Dialog"); }

void CPNGWindow::Notify(dui::TNotifyUI& msg) {
  const QString name = msg.pSender != nullptr ? msg.pSender->GetName() : QString();
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) {
    EnableInput(1);
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK)) {
    if (name == u"ButtonOK") OnStart();
    if (name == u"closebtn") Close(2);
  }
}

// 1 is the idle state with usable buttons, 0 the running one with progress shown and closing
// disabled.
void CPNGWindow::EnableInput(int flag) {
  for (const char16_t* name : {u"closebtn", u"ButtonOK"}) {
    if (dui::CControlUI* control = m_pm.FindControl(QString::fromUtf16(name))) control->SetEnabled(flag == 1);
  }
  for (const char16_t* name : {u"MProgress", u"Status"}) {
    if (dui::CControlUI* control = m_pm.FindControl(QString::fromUtf16(name))) control->SetVisible(flag == 0);
  }
}

void CPNGWindow::SetProgress(int done) {
  if (auto* bar = dui::FindControlAs<dui::CProgressUI>(m_pm, u"MProgressCtrl")) bar->SetValue(done);
  if (dui::CControlUI* label = m_pm.FindControl(QStringLiteral("MProgress"))) {
    label->SetText(QStringLiteral("%1 / %2").arg(done).arg(m_nFileCount));
  }
}

void CPNGWindow::OnStart() {
  m_sources.clear();
  if (m_pOwner != nullptr) m_pOwner->GetCheckedFiles(m_sources, false);
  if (m_sources.empty()) {
    ShowRedStatus(m_pm, QStringLiteral("Status"), TranslateText(QStringLiteral("请先在右侧列表中选取目标文件！")));
    return;
  }
  std::u16string folder;
  const int chosen = WithKeyboardHookReleased(m_pOwner, [&] { return m_hooks.chooseFolder(folder); });
  // Cancelling the folder choice closes the window, while the refusals below leave it open for
  // another try.
  if (chosen == 0 || folder.empty()) {
    Close(2);
    return;
  }
  if (IsSameFolder(std::filesystem::path(folder), std::filesystem::path(m_sources.front()).parent_path())) {
    m_hooks.messageBox(TranslateText(QStringLiteral("存储位置不允许与当前文件相同！")), false);
    return;
  }
  // Targets run parallel to m_sources; the worker pairs them by index.
  const std::vector<std::filesystem::path> targets = OutputPathsByTitle(m_sources, folder, ".png");
  if (AnyFileExists(targets) &&
      m_hooks.messageBox(TranslateText(QStringLiteral("该文件夹下存在同名文件，是否覆盖？")), true) != 1) {
    return;
  }
  m_sFolder = folder;
  m_nFileCount = static_cast<int>(m_sources.size());
  m_failures.Clear();
  if (auto* bar = dui::FindControlAs<dui::CProgressUI>(m_pm, u"MProgressCtrl")) bar->SetMaxValue(m_nFileCount);
  SetProgress(0);
  EnableInput(0);
  if (dui::CControlUI* status = m_pm.FindControl(QStringLiteral("Status"))) status->SetText(QString());
  win::set_timer(GetHWND(), kTimerPngFinished, kFinishPollMs);
  // Set before the thread starts: a short job could otherwise clear it first, and this line would
  // leave it true for good.
  m_bRunning = true;
  const HWND window = GetHWND();
  m_worker = std::thread([this, targets, window] {
    for (std::size_t i = 0; i < m_sources.size() && !m_bStop.load(); ++i) {
      if (ConvertImageToPng(std::filesystem::path(m_sources[i]), targets[i], kPngCompression) != 0) {
        m_failures.Add(targets[i].filename().u16string());
      }
      // Posted rather than shown directly, so that the controls are touched on the window's thread
      // only.
      win::post_message(window, kMsgExportProgress, i + 1, 0);
    }
    m_bRunning = false;
  });
}

void CPNGWindow::Finish() {
  win::kill_timer(GetHWND(), kTimerPngFinished);
  // Joined before the failures are read, and so that OnStart can assign a new thread later.
  if (m_worker.joinable()) m_worker.join();
  if (m_failures.Count() == 0) {
    Close(1);
    return;
  }
  EnableInput(1);
  ShowRedStatus(m_pm, QStringLiteral("Status"), FailedFilesText(m_failures.Count(), m_failures.First()));
}

LRESULT CPNGWindow::HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if (uMsg == dui::WM_TIMER && wParam == kTimerPngFinished) {
    // Ticks during the export do nothing; the end is noticed at the next tick, about half a second
    // later at most.
    if (!m_bRunning) Finish();
    return 0;
  }
  if (uMsg == kMsgExportProgress) {
    SetProgress(static_cast<int>(wParam));
    return 0;
  }
  return CPlainDialog::HandleDialogMessage(uMsg, wParam, lParam, bHandled);
}
