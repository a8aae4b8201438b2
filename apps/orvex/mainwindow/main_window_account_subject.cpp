// The main window's account calls passed to the OCR area's account service and its web window.
#include "main_window_account_subject.h"

#include <program_globals.h>
#include <system_functions.h>

#include "ocr/account_session.h"
#include "ocr/formula_net_request.h"
#include "ocr/formula_task_window.h"
#include "ocr/formula_web_bridge.h"
#include "ocr/formula_web_windows.h"
#include "scanning/camera_firmware.h"

// Passes the window's account and formula requests on to free functions and to the web window
// behind m_web. Script text and title reach that window through globals, not arguments. While
// m_web is null, the web window calls do nothing.
bool ProgramAccount::IsLoggedIn() const { return IsAccountLoggedIn(); }

bool ProgramAccount::IsNetworkAvailable() { return CheckNetworkConnectionStatus(); }

void ProgramAccount::RequestUserInfo() { RequestAccountUserInfo(); }

IAccountSubject::UserInfo ProgramAccount::FetchUserInfo() {
  const AccountPanelInfo info = FetchAccountPanelInfo();
  return UserInfo{info.name, info.photo_file};
}

// A null m_web counts as closed. ShowFormulaWebWindow asks this before RunWebWindow, which does
// not itself check for an open window.
bool ProgramAccount::IsWebWindowOpen() const { return m_web && m_web->IsOpen(); }

void ProgramAccount::CloseWebWindow() {
  if (m_web) m_web->Close();
}

void ProgramAccount::RunWebWindow(HWND owner, int page) {
  if (m_web) m_web->Run(owner, page);
}

void ProgramAccount::RunPendingScript() {
  // The global is read only now, so it must be set before this call, and a second write before
  // then replaces the first script.
  if (m_web) m_web->RunScript(g_strCallbackScript);
}

void ProgramAccount::ShowWebBack(bool show) {
  if (m_web) m_web->ShowGoBack(show);
}

void ProgramAccount::WebGoBack() {
  if (m_web) m_web->GoBack();
}

void ProgramAccount::SetWebTitleFromPending() {
  if (m_web) m_web->SetTitle(g_strWebTitle);
}

// Any nonzero result counts as connected, a negative one included.
bool ProgramFormula::IsScannerConnected() { return IsDeviceConnected(g_vecDeviceParam) != 0; }

std::u16string ProgramFormula::NextDocumentPath() { return NextFormulaDocumentPath(); }

void ProgramFormula::RunTask(HWND owner, const std::u16string& image, const std::u16string& document,
                             std::vector<RECT> regions) {
  ShowFormulaTaskWindow(owner, image, document, std::move(regions));
}
