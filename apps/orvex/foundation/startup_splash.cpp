// The start-up splash window and its initialisation worker.
#include "startup_splash.h"

#include "app_paths.h"
#include "fonts_enumerator.h"
#include "logger.h"
#include "public_data.h"
#include "skin_folder.h"

#include <dui/runtime.h>
#include <jwapp/jwapp.h>

#include <utility>

// Shows the start-up animation while InitData runs on a worker thread. Window initialisation
// starts the worker and the minimum-time timer; when the timer fires, FinishAndClose runs the UI
// thread's own work, handles messages until m_workerDone is set, joins the thread and closes the
// window.
CSetupWindowLibary::CSetupWindowLibary(std::u16string languageCode) : m_languageCode(std::move(languageCode)) {}

CSetupWindowLibary::~CSetupWindowLibary() {
  // Destroying a std::thread that is still joinable terminates the program, so a splash that goes
  // away before FinishAndClose waits for its worker here.
  if (m_worker.joinable()) m_worker.join();
}

QString CSetupWindowLibary::GetWindowClassName() const { return QStringLiteral("SetupWindowLibary"); }
QString CSetupWindowLibary::GetSkinFolder() { return SkinFolderOfLanguage(m_languageCode); }
QString CSetupWindowLibary::GetSkinFile() { return QStringLiteral("SetupLibary_Orvex.xml"); }

dui::CControlUI* CSetupWindowLibary::CreateControl(const QString& className) {
  if (className.compare(QLatin1String("AnimLayout"), Qt::CaseInsensitive) == 0) return new dui::CAnimLayoutUI;
  return nullptr;
}

void CSetupWindowLibary::Notify(dui::TNotifyUI& msg) {
  if (msg.sType != QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) return;
  storageFolderReady = 1;
  m_pAnimLayoutBk = dynamic_cast<dui::CAnimLayoutUI*>(m_pm.FindControl(QStringLiteral("AnimLayoutBk")));
  StartWorker();
  dui::SetTimer(GetHWND(), kMinimumShowTimer, kMinimumShowMs);
  if (m_pAnimLayoutBk) m_pAnimLayoutBk->StartEffect();
}

void CSetupWindowLibary::StartWorker() {
  m_worker = std::thread([this] {
    InitData();
    // Set last, so a true flag means that InitData has returned and the join is short.
    m_workerDone = true;
  });
}

LRESULT CSetupWindowLibary::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  bHandled = false;
  if (uMsg == dui::WM_TIMER && wParam == kMinimumShowTimer) FinishAndClose();
  return 0;
}

// Waits for the worker while the window keeps handling its messages, so the animation plays on.
void CSetupWindowLibary::FinishAndClose() {
  // A timer left running could fire while WaitWhilePumping handles messages and enter this method
  // again.
  dui::KillTimer(GetHWND(), kMinimumShowTimer);
  // The exchange empties the member before the call, so the work runs at most once.
  if (const std::function<void()> work = std::exchange(m_workWhileShown, nullptr)) work();
  dui::WaitWhilePumping([this] { return m_workerDone.load(); });
  if (m_worker.joinable()) m_worker.join();
  Close(1);
}

void CSetupWindowLibary::InitData() {
  const std::string logFolder = CPublicData::WideToAnsi(CPublicData::GetInfoPath()) + "QJ_log/";
  JW_AppInitialize(logFolder.c_str(), "model/");
  g_logger.LogInfo("[%s--%d]CurrentExeModulePath:%s", "CSetupWindowLibary::InitData", __LINE__,
                   CPublicData::WideToAnsi(CPublicData::GetModulePath()).c_str());
  ApplyStorageFolderRule();
  g_fontsEnumerator.Enumerate();
  g_fontsEnumerator.SortFonts();
}
