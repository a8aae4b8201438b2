// Recording from the scan window: a recording is a page with the video icon, balanced at its stop.
#include "foundation/logger.h"
#include "foundation/program_globals.h"
#include "foundation/program_messages.h"
#include "foundation/public_data.h"
#include "foundation/skin_frame.h"
#include "scanning/posted_text.h"
#include "scanning/preview_camera_control.h"
#include "scanning/scan_window.h"

namespace {

constexpr UINT kCameraReopenMs = 200;

}  // namespace

void ScanPreviewWindow::SetRecordingControls(bool startEnabled, bool stopEnabled, bool aspectEnabled) {
  if (m_pStartRecording) m_pStartRecording->SetEnabled(startEnabled);
  if (m_pStopRecording) m_pStopRecording->SetEnabled(stopEnabled);
  for (const char16_t* name : {u"4to3", u"16to9"}) {
    if (dui::CControlUI* aspect = m_pm.FindControl(QString::fromUtf16(name))) aspect->SetEnabled(aspectEnabled);
  }
}

void ScanPreviewWindow::OnStartRecording() {
  if (!m_pCameraControl) return;
  const std::u16string file = JoinFolder(g_appPaths.scanSaveFolder, RecordingFileName(CaptureTimeNow()));
  if (m_pCameraControl->StartRecord(file) == 1) {
    SetRecordingControls(false, false, false);
    ImageUnitCells page;
    page.isVideo = 1;
    page.filePath = file;
    page.previewPath = g_appPaths.programFolder + u"skin/Video_Small_Icon.png";
    m_results.AddRecording(std::move(page));
    EnableRadioBtn(false);
    // The recording's page gets its strip tile, and "StopRecording" its use, the way a
    // capture's source does.
    if (!PostText(GetHWND(), WM_IMAGE_PROCESS, file, false)) {
      g_logger.LogError("[%s--%d]The recording's page was not announced", __FUNCTION__, __LINE__);
    }
    return;
  }
  g_logger.LogError("[%s--%d]The recording did not start: %s", __FUNCTION__, __LINE__,
                    CPublicData::UnicodeToUtf8(file).c_str());
  m_pCameraControl->StopRecord();
  SetRecordingControls(true, false, true);
  dui::SetTimer(m_pCameraControl->GetHWND(), kTimerCameraOpen, kCameraReopenMs);
  HandOnRecording();
}

void ScanPreviewWindow::OnStopRecordingClick() {
  StopRecording();
  EnableGetPhoto(true);
  EnableRadioBtn(true);
}

void ScanPreviewWindow::StopRecording() {
  if (!m_pCameraControl) return;
  m_pCameraControl->ShowWindow(false, false);
  ShowSwitchWait();
  m_pCameraControl->StopRecord();
  CloseWaitDialog();
  ShowSwitchWait();
  EnableGetPhoto(false);
  // The recording buttons come back when the camera has opened again.
  SetRecordingControls(false, false, true);
  dui::SetTimer(m_pCameraControl->GetHWND(), kTimerCameraOpen, kCameraReopenMs);
  HandOnRecording();
}

// The recording's result: the window answers for the engine so that the counts balance.
void ScanPreviewWindow::HandOnRecording() {
  const std::u16string last = m_results.TakeLastRecording();
  if (last.empty() || m_results.FindVideoPage(last) < 0) return;
  if (!PostText(GetHWND(), kMsgCameraReopen9527, last, true)) {
    g_logger.LogError("[%s--%d]The recording's result was not posted", __FUNCTION__, __LINE__);
  }
}

// The aspect popup opens above its button unless one is open; it deletes itself and answers
// with 1414.
void ScanPreviewWindow::OnAspectButton(dui::CControlUI* sender) {
  if (m_bAspectPopupOpen || !sender) return;
  new CSkinFrame(GetHWND(), sender, u"videoStyle.xml", 0, CSkinFrame::kAspect);
  m_bAspectPopupOpen = true;
}
