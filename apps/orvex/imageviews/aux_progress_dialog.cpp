// The progress dialogs' shared window handling and worker.
#include "imageviews/aux_progress_dialog.h"

#include <win/messages.h>
#include <win/thread.h>

// Runs a dialog's step on one worker thread, started by the window-init notification, and then
// posts the close message to the dialog. Atomic flags carry the worker's state to the UI thread.
// The destructor pumps messages until the step has returned and only then joins.
AuxProgressDialog::AuxProgressDialog(QString skinFile, IAuxProcessOwner* owner,
                                     std::chrono::milliseconds constructorPause)
    : m_skinFile(std::move(skinFile)), m_owner(owner) {
  if (constructorPause.count() > 0) win::sleep_ms(static_cast<std::uint32_t>(constructorPause.count()));
}

AuxProgressDialog::~AuxProgressDialog() {
  if (!m_worker.joinable()) return;
  dui::WaitWhilePumping([this] { return !m_stepRunning.load(); });
  m_worker.join();
}

QString AuxProgressDialog::GetWindowClassName() const { return QStringLiteral("UISkinPickerDialog"); }

QString AuxProgressDialog::GetSkinFolder() { return QStringLiteral("skin/"); }

QString AuxProgressDialog::GetSkinFile() { return m_skinFile; }

void AuxProgressDialog::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == u"windowinit") {
    OnWindowInit();
    StartWorker();
  } else if (msg.sType == u"click" && msg.pSender && msg.pSender->GetName() == u"closebtn") {
    // A step interrupted half-way could leave a half-written page file.
    if (!IsStepRunning()) Close(dui::IDCANCEL);
  }
}

void AuxProgressDialog::StartWorker() {
  if (m_worker.joinable()) return;
  Step step = StepOfMode();
  if (!step.run) return;
  // Set before the thread exists, so neither a close click nor the destructor can take a step that
  // is about to start for a finished one.
  m_stepRunning = true;
  const HWND window = GetHWND();
  m_worker = std::thread([this, window, step = std::move(step)] {
    win::set_current_thread_name("progress step");
    step.run();
    m_running = 0;
    // Cleared before the pause, so the close button works again during it; the destructor's join
    // still waits the pause out.
    m_stepRunning = false;
    if (step.pauseBeforeClose.count() > 0) win::sleep_ms(static_cast<std::uint32_t>(step.pauseBeforeClose.count()));
    win::post_message(window, WM_CLOSE, 0, 0);
  });
}
