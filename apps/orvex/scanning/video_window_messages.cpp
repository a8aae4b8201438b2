// The live-video window's private messages and timers: preview opened, device lost, frames, recording
// progress, aspect chosen, drawing state, the wait dialog and the focus poll.
#include "focus_change.h"
#include "video_preview_control.h"
#include "video_window.h"
#include "video_window_aspect_popup.h"
#include "video_window_camera.h"
#include "video_window_texts.h"

#include "foundation/conctrl_ini.h"
#include "foundation/logger.h"
#include "scanning/scan_state.h"
#include "foundation/video_window_owner.h"

#include <dui/basic_controls.h>
#include <dui/containers.h>
#include <dui/find_control.h>

#include <movanx/movanx.h>

#include "foundation/video_engines.h"

#include <QWidget>

// Carries out the messages the window gets from its preview control, its aspect popup and itself,
// and returns false for a number it does not know. An opened preview is announced first, and the
// first frame of that same open then hides the wait dialog, reads the firmware version and may
// start autofocus, which the focus timer follows until the camera is done. A lost device and a
// change of aspect both stop the preview and disable the device controls, which the next announced
// open enables again. Frame and progress packets arrive as pointers in wParam and have to be given
// back on every path.
bool CVideoDisplayWindow::HandlePrivateMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case kPreviewOpened: OnPreviewOpened(wParam); return true;
    case kDeviceStop: OnDeviceStop(); return true;
    case kDeviceEvent:
      if (m_videoControl) m_videoControl->OnDeviceEvent();
      return true;
    case kFrame: OnFrame(wParam); return true;
    case kRecordProgress: OnRecordProgress(wParam); return true;
    case kAspectChosen: OnAspectChosen(wParam); return true;
    // The only case that can report a known message as unhandled, when the window has no control
    // tree yet.
    case kDrawState: return OnDrawState(wParam);
    case kShowWait: ShowWait(); return true;
    case kHideWait: HideWait(); return true;
    case kQueueDrained: m_drainsHandled = wParam; return true;
    case kRemoveTextEdit: RemoveTextEdit(reinterpret_cast<dui::CControlUI*>(lParam)); return true;
    default: return false;
  }
}

void CVideoDisplayWindow::EnableDeviceControls(bool enable) {
  for (dui::CControlUI* control : m_deviceControls) control->SetEnabled(enable);
}

// The number in wParam identifies the open. OnFrame compares it with the control's own count to
// tell frames of this open from those of a later one.
void CVideoDisplayWindow::OnPreviewOpened(WPARAM open) {
  m_announcedOpen = static_cast<int>(open);
  m_firstFrame = 1;
  // During a recording the controls keep the states that OnStartRecording gave them.
  if (!m_recording) {
    EnableDeviceControls(true);
    if (auto* normal = dui::FindControlAs<dui::COptionUI>(m_pm, u"Normal_Btn")) normal->Selected(true);
    if (m_exposureSlider) m_exposureSlider->SetValue(m_exposure);
  }
  // Each open gets the remembered exposure again, also during a recording.
  if (m_videoControl) m_videoControl->SetDeviceLevel(m_exposure);
}

// Deselects the operation group and "TempSign", and shows "Freeze" unticked.
void CVideoDisplayWindow::ResetOperationControls() {
  if (std::vector<dui::CControlUI*>* group = m_pm.GetOptionGroup(QStringLiteral("group_operation"))) {
    for (dui::CControlUI* control : *group)
      if (auto* option = dynamic_cast<dui::COptionUI*>(control)) option->Selected(false);
  }
  if (auto* sign = dui::FindControlAs<dui::COptionUI>(m_pm, u"TempSign")) sign->Selected(false);
  if (auto* freeze = dui::FindControlAs<dui::CCheckBoxUI>(m_pm, u"Freeze")) {
    freeze->SetCheck(false);
    freeze->SetVisible(true);
  }
}

// The order matters: stop the recording, import its file, clear the path, and only then reset the
// buttons through a made-up click. Were the path still set, OnStopRecording would import the file
// a second time.
void CVideoDisplayWindow::OnDeviceStop() {
  if (m_videoControl && m_videoControl->GetStatus() >= CPreviewVideoControl::kRecording) m_videoControl->StopRecord();
  if (!m_recordingPath.empty() && m_videoControl && m_videoControl->HasMediaInfo(m_recordingPath))
    ImportToPageList(m_recordingPath);
  m_recordingPath.clear();
  if (dui::CControlUI* stop = m_pm.FindControl(QStringLiteral("StopRecording"))) {
    dui::TNotifyUI click;
    click.sType = QString::fromLatin1(dui::DUI_MSGTYPE_CLICK);
    click.pSender = stop;
    // Goes through Notify, so a lost device resets the buttons in the same way as the user's own
    // click.
    Notify(click);
  }
  if (m_videoControl) {
    // The grabber keeps a lost camera open until it is closed, and would refuse to open it again.
    m_videoControl->StopPreview();
    // Set after StopPreview, so that this is the status left behind.
    m_videoControl->SetStatus(CPreviewVideoControl::kOpenDue);
    m_videoControl->Invalidate();
  }
  ResetOperationControls();
  // Must follow the made-up click, because OnStopRecording enables "StartRecording" and "Freeze",
  // which have to be off without a camera.
  EnableDeviceControls(false);
  m_recording = false;
}

// Owns the packet until it is handed to the control or, without a control, freed through the
// grabber; an early return would have to free it as well.
void CVideoDisplayWindow::OnFrame(WPARAM wParam) {
  auto* packet = reinterpret_cast<GRABBER_FRAME_PACKET*>(wParam);
  // Frames of an open not yet announced by 1325 leave the first-frame steps to the frames after it.
  if (m_firstFrame && (!m_videoControl || m_videoControl->GetOpenCount() == m_announcedOpen)) {
    PostMessage(kHideWait, 0, 0);
    m_firstFrame = 0;
    ReadFirmwareAtFirstFrame();
  }
  auto* save = dui::FindControlAs<dui::CButtonUI>(m_pm, u"SaveImageBtn");
  // Testing the button keeps this from running at every frame. OnPreviewOpened may already have
  // enabled it through the device control list, and the block is then skipped.
  if (save && !save->IsEnabled()) {
    save->SetEnabled(true);
    for (const char16_t* name : {u"StartRecording", u"Freeze"}) {
      if (dui::CControlUI* control = m_pm.FindControl(QString::fromUtf16(name))) {
        control->SetVisible(true);
        control->SetEnabled(true);
      }
    }
    if (dui::CControlUI* label = m_pm.FindControl(QStringLiteral("StartRecordingLabel"))) label->SetVisible(true);
    if (m_recordingInfo) {
      m_recordingInfo->SetVisible(true);
      m_recordingInfo->SetText(IdleRecordingText());
    }
  }
  if (m_videoControl)
    m_videoControl->OnFramePacket(packet);
  else
    VideoEnginesLoaded()->grabber()->FreeFramePacket(packet);
}

void CVideoDisplayWindow::ReadFirmwareAtFirstFrame() {
  constexpr const char* kFunction = "CVideoDisplayWindow::HandleMessage";
  // A failed read leaves the earlier version text in place and is only logged; the quality level
  // below is set either way.
  if (m_camera.ReadFwVersion(m_firmwareVersion) == 0) {
    g_logger.LogInfo("[%s--%d]FW Version:%s", kFunction, __LINE__, m_firmwareVersion.c_str());
    dui::CControlUI* autoFocus = m_pm.FindControl(QStringLiteral("BtnAutoFocus"));
    // Autofocus starts by itself only where the user could also start it, with the button visible
    // and a "YHW" version.
    if (m_firmwareVersion.starts_with("YHW") && autoFocus && autoFocus->IsVisible()) {
      ShowFocusWait();
      m_camera.SetDeviceFocusMode(2, 0);
    }
  } else {
    g_logger.LogError("[%s--%d]Can Not Read FW Version From Device", kFunction, __LINE__);
  }
  const int level = g_conctrlIni.GetInt(u"Extend", u"IQ_LEVEL_VIDEO", 1);
  // A missing control is logged like a failed switch.
  const int result = m_videoControl ? m_videoControl->SetImageQualityLevel(level) : FFMPEG_ERROR_NO_DEVICE;
  if (result != 0)
    g_logger.LogError("[%s--%d]SwitchIQByCameraControl_Roll Failed, nRet = %d", kFunction, __LINE__, result);
  else
    g_logger.LogInfo("[%s--%d]SwitchIQByCameraControl_Roll OK, nRet = %d", kFunction, __LINE__, result);
}

void CVideoDisplayWindow::OnRecordProgress(WPARAM wParam) {
  auto* progress = reinterpret_cast<GRABBER_PROGRESS*>(wParam);
  if (!progress) return;
  // The text is made before the packet is freed, since its values are read from the packet.
  if (m_recordingInfo)
    m_recordingInfo->SetText(RecordingProgressText(progress->timestamp, static_cast<std::uint64_t>(progress->size)));
  if (m_videoControl)
    m_videoControl->FreePacket(progress);
  else
    VideoEnginesLoaded()->grabber()->FreeFramePacket(progress);
}

void CVideoDisplayWindow::OnAspectChosen(WPARAM wParam) {
  // Comes first and for every choice, 0 included, because OnAspectButton ignores clicks as long as
  // this pointer is set.
  m_aspectPopup.reset();
  for (const char16_t* name : {u"conBtn4to3", u"conBtn16to9"}) {
    dui::CControlUI* container = m_pm.FindControl(QString::fromUtf16(name));
    if (!container) continue;
    if (dui::CControlUI* select = m_pm.FindSubControlByName(container, QStringLiteral("labSelect")))
      select->SetVisible(false);
    if (dui::CControlUI* unselect = m_pm.FindSubControlByName(container, QStringLiteral("labUnselect")))
      unselect->SetVisible(true);
  }
  // Choosing the aspect already in use does not restart the preview: with CaptureWidth at 2592,
  // choice 1 only closes the popup, while choice 2 switches to 1920 × 1080.
  if (wParam == 1 && CaptureWidth != 2592)
    ChangeAspect(2592, 1944, 1600, 1200, QStringLiteral("conBtn4to3"), QStringLiteral("conBtn16to9"));
  else if (wParam == 2 && CaptureWidth != 1920)
    ChangeAspect(1920, 1080, 1920, 1080, QStringLiteral("conBtn16to9"), QStringLiteral("conBtn4to3"));
}

// The sizes are changed between StopPreview and StartPreview, so the new preview starts with all
// four already set.
void CVideoDisplayWindow::ChangeAspect(int captureWidth, int captureHeight, int recordWidth, int recordHeight,
                                       const QString& shown, const QString& hidden) {
  // The wait dialog is asked for by message and appears after this method has returned; the first
  // frame of the new open posts kHideWait.
  PostMessage(kShowWait, 0, 0);
  if (m_videoControl) m_videoControl->StopPreview();
  CaptureWidth = captureWidth;
  CaptureHeight = captureHeight;
  RecordWidth = recordWidth;
  RecordHeight = recordHeight;
  if (dui::CControlUI* label = m_pm.FindControl(QStringLiteral("labRecordResolution")))
    label->SetText(QString::asprintf("%d × %d", RecordWidth, RecordHeight));
  dui::CControlUI* shownButton = m_pm.FindControl(shown);
  if (shownButton && !shownButton->IsOwnVisible()) {
    shownButton->SetVisible(true);
    if (dui::CControlUI* hiddenButton = m_pm.FindControl(hidden)) hiddenButton->SetVisible(false);
  }
  ResetOperationControls();
  // Makes the next open go through the first-frame steps again, including the firmware read.
  m_firstFrame = 1;
  EnableDeviceControls(false);
  if (m_videoControl) m_videoControl->StartPreview();
}

bool CVideoDisplayWindow::OnDrawState(WPARAM wParam) {
  if (!m_pm.GetRoot()) return false;
  auto* eraser = dui::FindControlAs<dui::COptionUI>(m_pm, u"optEraser");
  if (!eraser) return true;
  if (wParam == 0) {
    // A selected eraser hands over to "Normal_Btn" before it is disabled, so the window is not
    // left with a disabled tool selected.
    if (eraser->IsSelected()) {
      if (auto* normal = dui::FindControlAs<dui::COptionUI>(m_pm, u"Normal_Btn")) normal->Selected(true);
    }
    eraser->SetEnabled(false);
  } else {
    eraser->SetEnabled(true);
  }
  return true;
}

void CVideoDisplayWindow::OnFocusPoll() {
  if (!m_firmwareVersion.starts_with("YHW")) return;
  m_camera.GetDeviceFocusInfo(&m_focusType, &m_focusPosition, &m_focusState);
  // Any other state leaves the timer running, and the question is asked again at the next tick.
  if (m_focusState != 1) return;
  dui::KillTimer(GetHWND(), kFocusTimer);
  CloseFocusChange(m_focusDialog);
}

// The focus wait popup goes over the middle of the video; the poll closes it once the camera is in focus.
void CVideoDisplayWindow::ShowFocusWait() {
  OpenFocusChange(m_focusDialog, GetHWND());
  QWidget* popup = m_focusDialog ? m_focusDialog->GetWidget() : nullptr;
  if (popup && m_videoControl && GetWidget()) {
    const RECT video = m_videoControl->GetPos();
    const QPoint topLeft = GetWidget()->mapToGlobal(QPoint(video.left, video.top));
    // Half of the spare room goes on each side: a video 1280 wide starting at screen x 100 and a
    // popup 300 wide give 100 + 980 / 2 = 590.
    m_focusDialog->SetWindowPos(topLeft.x() + (video.right - video.left - popup->width()) / 2,
                                topLeft.y() + (video.bottom - video.top - popup->height()) / 2, popup->width(),
                                popup->height());
  }
  // Started even if the popup could not be placed, since the poll also ends the timer.
  dui::SetTimer(GetHWND(), kFocusTimer, kFocusDelayMs);
}
