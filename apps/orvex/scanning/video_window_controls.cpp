// The live-video window's notifications other than drawing: set-up, closing, recording, snapshots,
// the aspect choice, exposure, freeze, autofocus, mute and help.
#include "tip_window.h"
#include "video_preview_control.h"
#include "video_window.h"
#include "video_window_aspect_popup.h"
#include "video_window_camera.h"
#include "video_window_texts.h"

#include "foundation/app_paths.h"
#include "foundation/conctrl_ini.h"
#include "foundation/message_box.h"
#include "foundation/public_data.h"
#include "foundation/system_functions.h"
#include "foundation/text_lookup.h"
#include "scanning/scan_state.h"
#include "foundation/wait_dialog.h"

#include <dui/animation.h>
#include <dui/basic_controls.h>
#include <dui/containers.h>
#include <dui/find_control.h>
#include <dui/list.h>

#include <cassert>
#include <chrono>
#include <thread>

namespace {

// Turns the live-video window's notifications into actions on the preview control and into
// matching button states. Notify tries the button table first, then exposure and freeze, and
// leaves the rest to the drawing handlers. Set-up creates the preview control and gives it the
// message numbers that HandlePrivateMessage answers, and the device controls stay disabled until a
// preview is announced. The recording path and flag are set once a recording has really started;
// stopping, closing and losing the device each use the path to import the file. The exposure value
// is kept in the window, so it can be applied again to each newly opened preview and saved on
// closing.
struct ClickRow {
  const char16_t* name;
  void (CVideoDisplayWindow::*handler)(dui::TNotifyUI&);
};

// Controls that are switched on and off together by EnableDeviceControls, as the camera comes and
// goes. A name the skin does not have is skipped when the pointers are collected.
constexpr const char16_t* kDeviceControlNames[] = {u"StartRecording",  u"StopRecording",    u"MuteBtn",
                                                   u"UnMuteBtn",       u"video_automatic",  u"video_exposure_slider",
                                                   u"video_slash",     u"video_curve",      u"video_oval",
                                                   u"video_rectangle", u"video_triangle",   u"Color1",
                                                   u"Color2",          u"Color3",           u"Color4",
                                                   u"Color5",          u"ColorUser",        u"Video_DrawLineType",
                                                   u"Normal_Btn",      u"LaserPointer_Btn", u"Clear_Btn",
                                                   u"BackOff_Btn",     u"Enlarge_Btn",      u"Narrow_Btn",
                                                   u"Reset_Btn",       u"TempSign",         u"SaveImageBtn",
                                                   u"Freeze",          u"optEraser",        u"optText",
                                                   u"cmbFont",         u"sldFontSize"};

constexpr DWORD kPopupStyle = 0x96C80000;
constexpr DWORD kWindowEdge = 0x100;

bool Is(const dui::TNotifyUI& msg, const char* type) { return msg.sType == QLatin1String(type); }
// A notification may have no sender, so the pointer is tested before its name is read.
bool From(const dui::TNotifyUI& msg, const char16_t* name) {
  return msg.pSender && msg.pSender->GetName() == QStringView(name);
}

void SetVisible(dui::CPaintManagerUI& pm, const char16_t* name, bool visible) {
  if (dui::CControlUI* control = pm.FindControl(QString::fromUtf16(name))) control->SetVisible(visible);
}
void SetEnabled(dui::CPaintManagerUI& pm, const char16_t* name, bool enabled) {
  if (dui::CControlUI* control = pm.FindControl(QString::fromUtf16(name))) control->SetEnabled(enabled);
}

}  // namespace

// The order of the tests matters, because several of them let a notification go on to a later one.
// A click missing from the button table reaches NotifyDrawClick further down, and a selection
// change not stopped by the freeze test ends in OnDrawSelectChanged.
void CVideoDisplayWindow::Notify(dui::TNotifyUI& msg) {
  if (Is(msg, dui::DUI_MSGTYPE_WINDOWINIT)) {
    OnWindowInit();
    return;
  }
  if (Is(msg, dui::DUI_MSGTYPE_CLICK) && NotifyClick(msg)) return;
  // No message type is tested here, so whatever this option sends selects automatic exposure and
  // goes no further.
  if (From(msg, u"video_automatic")) {
    OnAutomaticExposure();
    return;
  }
  if (Is(msg, dui::DUI_MSGTYPE_VALUECHANGED) && From(msg, u"video_exposure_slider")) {
    OnExposureChanged();
    return;
  }
  // Only a false result stops here. After true, the same selection change also reaches
  // OnDrawSelectChanged.
  if (Is(msg, dui::DUI_MSGTYPE_SELECTCHANGED) && From(msg, u"Freeze") && !OnFreezeChanged(msg.pSender)) return;
  if (Is(msg, dui::DUI_MSGTYPE_CLICK) && NotifyDrawClick(msg)) return;
  if (Is(msg, dui::DUI_MSGTYPE_SELECTCHANGED)) {
    OnDrawSelectChanged(msg);
    return;
  }
  if (Is(msg, dui::DUI_MSGTYPE_DROPDOWN) && From(msg, u"Video_DrawColor")) {
    OnPenColourDropdown();
  } else if (Is(msg, dui::DUI_MSGTYPE_DROPDOWN) && From(msg, u"Video_DrawLineType")) {
    OnLineTypeChosen(false);
  } else if (Is(msg, dui::DUI_MSGTYPE_ITEMSELECT) && From(msg, u"Video_DrawLineType")) {
    OnLineTypeChosen(true);
  } else if (Is(msg, dui::DUI_MSGTYPE_VALUECHANGED) && From(msg, u"Line_width_slider")) {
    OnLineWidthChanged();
  } else if (Is(msg, dui::DUI_MSGTYPE_VALUECHANGED) && From(msg, u"sldFontSize")) {
    OnFontSizeChanged();
  } else if (Is(msg, dui::DUI_MSGTYPE_TEXTCHANGED) && From(msg, u"edtDrawText")) {
    OnDrawTextChanged(msg.pSender);
  } else if (Is(msg, dui::DUI_MSGTYPE_KILLFOCUS) && From(msg, u"edtDrawText")) {
    OnDrawTextKillFocus(msg.pSender);
  }
}

// The window's buttons; rows are checked in this order.
bool CVideoDisplayWindow::NotifyClick(dui::TNotifyUI& msg) {
  static constexpr ClickRow kClicks[] = {
      {u"closebtn", &CVideoDisplayWindow::OnCloseButton},
      {u"SettingBtn", &CVideoDisplayWindow::OnSettingButton},
      {u"HelpBtn", &CVideoDisplayWindow::OnHelpButton},
      {u"StartRecording", &CVideoDisplayWindow::OnStartRecording},
      {u"StopRecording", &CVideoDisplayWindow::OnStopRecording},
      {u"SaveImageBtn", &CVideoDisplayWindow::OnSaveImage},
      {u"Reset_Btn", &CVideoDisplayWindow::OnResetButton},
      {u"MuteBtn", &CVideoDisplayWindow::OnMute},
      {u"UnMuteBtn", &CVideoDisplayWindow::OnUnMute},
      {u"BtnAutoFocus", &CVideoDisplayWindow::OnAutoFocus},
      {u"conBtn4to3", &CVideoDisplayWindow::OnAspectButton},
      {u"conBtn16to9", &CVideoDisplayWindow::OnAspectButton},
  };
  // The first row with the sender's name wins, and the click then counts as handled even if the
  // handler did nothing. Both aspect buttons share one handler, which tells them apart by
  // msg.pSender.
  for (const ClickRow& row : kClicks) {
    if (!From(msg, row.name)) continue;
    (this->*row.handler)(msg);
    return true;
  }
  return false;
}

// Looks the controls up once and keeps plain pointers to them, which the window's control tree
// owns. Without "horVideoWindow" the list stays empty, and EnableDeviceControls then changes
// nothing.
void CVideoDisplayWindow::CollectDeviceControls() {
  m_deviceControls.clear();
  if (!m_pm.FindControl(QStringLiteral("horVideoWindow"))) return;
  for (const char16_t* name : kDeviceControlNames)
    if (dui::CControlUI* control = m_pm.FindControl(QString::fromUtf16(name))) m_deviceControls.push_back(control);
}

// The device controls are collected first because EnableDeviceControls(false) further down works
// on that list.
void CVideoDisplayWindow::OnWindowInit() {
  CollectDeviceControls();
  m_videoHor = m_pm.FindControl(QStringLiteral("VideoHor"));
  m_recordingInfo = dui::FindControlAs<dui::CLabelUI>(m_pm, u"RecordingVideoInfo");
  m_videoShowContainer = dui::FindControlAs<dui::CContainerUI>(m_pm, u"VideoShowContainer");
  assert(m_videoHor && m_recordingInfo && m_videoShowContainer);
  // OnFrame takes the disabled state of this button as the sign that the recording controls have
  // still to be shown.
  SetEnabled(m_pm, u"SaveImageBtn", false);
  // The control is created only once, even if the initialisation message should come again.
  if (!m_videoControl && m_videoShowContainer) {
    m_videoControl = new CPreviewVideoControl(&m_owner, GetHWND(), 0, m_camera);
    m_videoShowContainer->Add(m_videoControl);
    m_videoControl->SetVisible(true);
    // These numbers must match the cases in HandlePrivateMessage, which is where the control's
    // reports come back to the window.
    m_videoControl->SetStopMessage(kDeviceStop);
    m_videoControl->SetDeviceEventMessage(kDeviceEvent);
    m_videoControl->SetFrameMessage(kFrame, 0);
    m_videoControl->SetRecordProgressMessage(kRecordProgress);
    // A window already closing shuts the new control down at once.
    if (m_closing) m_videoControl->Shutdown();
  }
  m_exposureSlider = dui::FindControlAs<dui::CSliderUI>(m_pm, u"video_exposure_slider");
  assert(m_exposureSlider);
  // The slider, m_exposure and the "video_automatic" option must agree from the start, since
  // OnPreviewOpened sends m_exposure to the camera.
  if (m_exposureSlider) m_exposureSlider->SetValue(kAutoExposure);
  m_exposure = kAutoExposure;
  if (auto* automatic = dui::FindControlAs<dui::COptionUI>(m_pm, u"video_automatic")) automatic->Selected(true);
  ApplyDrawDefaults();
  if (std::vector<dui::CControlUI*>* group = m_pm.GetOptionGroup(QStringLiteral("group_operation")))
    for (dui::CControlUI* control : *group) control->SetEnabled(false);
  SetEnabled(m_pm, u"StartRecording", false);
  if (auto* normal = dui::FindControlAs<dui::COptionUI>(m_pm, u"Normal_Btn")) normal->Selected(false, false);
  // OnPreviewOpened enables these again.
  EnableDeviceControls(false);
  if (auto* anim = dui::FindControlAs<dui::CAnimLayoutUI>(m_pm, u"AnimLayoutBk")) anim->StartEffect(45);
  if (auto* first = dui::FindControlAs<dui::COptionUI>(m_pm, u"Color1")) first->Selected(true);
  m_fontCombo = dui::FindControlAs<dui::CComboUI>(m_pm, u"cmbFont");
  m_fontSizeSlider = dui::FindControlAs<dui::CSliderUI>(m_pm, u"sldFontSize");
  FillFontList();
  ApplyCaptureAspect();
  SelectDefaultFont();
}

// Derives the recording size from the capture size instead of copying it: a 4:3 capture is
// recorded at 1600 × 1200 and any other at 1920 × 1080. OnAspectChosen passes the same pairs, so a
// change there belongs here too. Only the button of the current aspect is shown.
void CVideoDisplayWindow::ApplyCaptureAspect() {
  const bool fourToThree = CPublicData::IsAspect4To3(CaptureWidth, CaptureHeight);
  RecordWidth = fourToThree ? 1600 : 1920;
  RecordHeight = fourToThree ? 1200 : 1080;
  SetVisible(m_pm, u"conBtn4to3", fourToThree);
  SetVisible(m_pm, u"conBtn16to9", !fourToThree);
  if (dui::CControlUI* label = m_pm.FindControl(QStringLiteral("labRecordResolution")))
    label->SetText(QString::asprintf("%d × %d", RecordWidth, RecordHeight));
}

// Closing during a recording needs the user's consent; any answer but 1 leaves both the window and
// the recording as they are. With consent, the recording is stopped and imported before the
// preview is stopped.
void CVideoDisplayWindow::OnCloseButton(dui::TNotifyUI&) {
  if (m_videoControl && m_videoControl->GetStatus() >= CPreviewVideoControl::kRecording) {
    const int answer =
        DuiMessageBox(GetHWND(), QStringLiteral("当前正在录像，是否保存录像文件并立即返回？"), QString(), 1, 1, 0);
    if (answer != 1) return;
    SetVisible(m_pm, u"StartRecording", true);
    SetVisible(m_pm, u"StopRecording", false);
    // Read again because the status may have changed while the question was open, for instance
    // through a lost device, and there would then be no recording left to stop.
    const int status = m_videoControl->GetStatus();
    if (status == CPreviewVideoControl::kRecording || status == CPreviewVideoControl::kRecordingFrozen) {
      m_videoControl->StopRecord();
      // A file without media information is not imported. The path is cleared afterwards so that
      // no later stop can import the same recording again.
      if (!m_recordingPath.empty() && m_videoControl->HasMediaInfo(m_recordingPath)) ImportToPageList(m_recordingPath);
      m_recordingPath.clear();
    }
    m_videoControl->StopPreview();
    m_recording = false;
  }
  ResetRecordingControls();
  // Saved on each confirmed close, whether or not anything was recorded.
  g_conctrlIni.SetString(u"ExposureDegree", u"ExposureDegreeValue", QString::number(m_exposure).toStdU16String());
  if (m_waitDialog) {
    m_waitDialog->SendMessage(dui::WM_CLOSE, 0, 0);
    m_waitDialog.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Posted, not sent, so that this handler and Notify return before the window handles the close.
  PostMessage(dui::WM_CLOSE, 0, 0);
}

// Puts the recording buttons, labels and text into their idle state without touching the preview
// control, so the caller must have stopped a recording first.
void CVideoDisplayWindow::ResetRecordingControls() {
  SetVisible(m_pm, u"StartRecording", true);
  SetVisible(m_pm, u"StopRecording", false);
  SetEnabled(m_pm, u"Freeze", true);
  SetVisible(m_pm, u"StartRecordingLabel", false);
  SetVisible(m_pm, u"RecordingLabel", false);
  SetVisible(m_pm, u"StopRecordingLabel", true);
  if (m_recordingInfo) m_recordingInfo->SetText(IdleRecordingText());
}

void CVideoDisplayWindow::OnSettingButton(dui::TNotifyUI&) {}

void CVideoDisplayWindow::OnHelpButton(dui::TNotifyUI&) { OpenOnlineHelpOrSay(GetHWND(), 0); }

void CVideoDisplayWindow::OnStartRecording(dui::TNotifyUI&) {
  if (!m_videoControl) return;
  const int status = m_videoControl->GetStatus();
  // Recording starts only from a status strictly between kClosed and kRecording, that is, with an
  // open preview and no recording yet.
  if (status >= CPreviewVideoControl::kRecording || status <= CPreviewVideoControl::kClosed) return;
  m_videoControl->SetDeviceLevel(m_exposure);
  const std::u16string path = VideoCaptureFileName(g_appPaths.scanSaveFolder, TranslateText(QStringLiteral("video_")),
                                                   QDateTime::currentDateTime(), QStringLiteral(".mp4"));
  // A recording the grabber refuses leaves the window idle, as it was.
  if (m_videoControl->StartRecord(path, true) != 0) return;
  // Set only after StartRecord has succeeded, so a refused start leaves no path that a later stop
  // would try to import.
  m_recordingPath = path;
  m_recording = true;
  SetVisible(m_pm, u"StartRecording", false);
  SetVisible(m_pm, u"StopRecording", true);
  SetVisible(m_pm, u"StartRecordingLabel", false);
  SetVisible(m_pm, u"RecordingLabel", true);
  SetVisible(m_pm, u"StopRecordingLabel", false);
  // The aspect must not change during a recording, because ChangeAspect stops the preview and
  // replaces the recording size. OnStopRecording unlocks the three controls.
  for (const char16_t* name : {u"conBtn4to3", u"conBtn16to9", u"Freeze"}) SetEnabled(m_pm, name, false);
}

// Runs for the user's click and also for the click that OnDeviceStop makes up. In the second case
// the path is already empty, so only the buttons and the flag are reset here and nothing is
// imported twice.
void CVideoDisplayWindow::OnStopRecording(dui::TNotifyUI&) {
  // The recording has to be stopped before HasMediaInfo examines its file.
  if (m_videoControl) m_videoControl->StopRecord();
  SetEnabled(m_pm, u"StartRecording", true);
  SetVisible(m_pm, u"StartRecording", true);
  SetVisible(m_pm, u"StopRecording", false);
  SetVisible(m_pm, u"StartRecordingLabel", false);
  SetVisible(m_pm, u"RecordingLabel", false);
  SetVisible(m_pm, u"StopRecordingLabel", true);
  for (const char16_t* name : {u"conBtn4to3", u"conBtn16to9", u"Freeze"}) SetEnabled(m_pm, name, true);
  m_recording = false;
  if (!m_recordingPath.empty() && m_videoControl && m_videoControl->HasMediaInfo(m_recordingPath)) {
    ImportToPageList(m_recordingPath);
    m_recordingPath.clear();
  }
}

void CVideoDisplayWindow::OnSaveImage(dui::TNotifyUI&) {
  if (!m_videoControl || m_videoControl->GetStatus() <= CPreviewVideoControl::kClosed) return;
  const std::u16string path = VideoCaptureFileName(g_appPaths.scanSaveFolder, TranslateText(QStringLiteral("image_")),
                                                   QDateTime::currentDateTime(), QStringLiteral(".jpg"));
  // Only a capture that returned 0 has its file added to the page list.
  if (m_videoControl->Capture(path) == 0) ImportToPageList(path);
  CTipWindow tip(QStringLiteral("TipWindow.xml"));
  if (!tip.Create(GetHWND(), QStringLiteral("TipWindow"), kPopupStyle, kWindowEdge)) return;
  tip.CenterWindow();
  tip.ShowModal();
}

void CVideoDisplayWindow::OnResetButton(dui::TNotifyUI&) {
  if (m_videoControl && m_videoControl->GetStatus() >= CPreviewVideoControl::kPreviewing) m_videoControl->Redraw();
}

void CVideoDisplayWindow::OnMute(dui::TNotifyUI&) {
  SetVisible(m_pm, u"MuteBtn", false);
  SetVisible(m_pm, u"Mute", false);
  SetVisible(m_pm, u"UnMuteBtn", true);
  SetVisible(m_pm, u"UnMute", true);
}

void CVideoDisplayWindow::OnUnMute(dui::TNotifyUI&) {
  SetVisible(m_pm, u"MuteBtn", true);
  SetVisible(m_pm, u"Mute", true);
  SetVisible(m_pm, u"UnMuteBtn", false);
  SetVisible(m_pm, u"UnMute", false);
}

void CVideoDisplayWindow::OnAutoFocus(dui::TNotifyUI&) {
  // The version is read at the first frame, so until then this click does nothing, just as on a
  // camera with another version prefix.
  if (!m_firmwareVersion.starts_with("YHW")) return;
  // Opens the wait popup and starts the timer; OnFocusPoll closes the popup and stops the timer
  // when the camera reports state 1.
  ShowFocusWait();
  m_camera.SetDeviceFocusMode(2, 0);
}

// While a popup is open, further clicks are ignored. OnAspectChosen destroys the popup and turns
// the two labels back, also when nothing was chosen.
void CVideoDisplayWindow::OnAspectButton(dui::TNotifyUI& msg) {
  if (m_aspectPopup) return;
  if (dui::CControlUI* select = m_pm.FindSubControlByName(msg.pSender, QStringLiteral("labSelect")))
    select->SetVisible(true);
  if (dui::CControlUI* unselect = m_pm.FindSubControlByName(msg.pSender, QStringLiteral("labUnselect")))
    unselect->SetVisible(false);
  OpenAspectPopup(msg.pSender);
}

bool CVideoDisplayWindow::OpenAspectPopup(dui::CControlUI* button) {
  auto popup = std::make_unique<CVideoAspectPopup>(GetHWND());
  // The member takes the popup over only once it is open. After a failure the local pointer
  // destroys it and m_aspectPopup stays null, so the next click can try again.
  if (!popup->Open(GetWidget(), button->GetPos())) return false;
  m_aspectPopup = std::move(popup);
  return true;
}

// Automatic exposure is an ordinary value of the same setting: kAutoExposure goes to the slider,
// to m_exposure and to the camera, and is saved on closing like a manual value.
void CVideoDisplayWindow::OnAutomaticExposure() {
  if (m_exposureSlider) m_exposureSlider->SetValue(kAutoExposure);
  m_exposure = kAutoExposure;
  if (m_videoControl) m_videoControl->SetDeviceLevel(kAutoExposure);
}

// The value is remembered even without a preview control, and OnPreviewOpened applies it later.
void CVideoDisplayWindow::OnExposureChanged() {
  if (!m_exposureSlider) return;
  m_exposure = m_exposureSlider->GetValue();
  if (m_videoControl) m_videoControl->SetDeviceLevel(m_exposure);
}

// The result tells Notify whether the selection change may go on to the drawing handler; it does
// not say whether freezing succeeded.
bool CVideoDisplayWindow::OnFreezeChanged(dui::CControlUI* sender) {
  auto* freeze = dynamic_cast<dui::COptionUI*>(sender);
  if (!freeze || !m_videoControl) return true;
  if (freeze->IsSelected()) {
    m_videoControl->PauseRecord();
    // The status is checked after the call because the timer belongs to kFrozen alone; a pause
    // that ends in another status, such as kRecordingFrozen, starts no timer.
    if (m_videoControl->GetStatus() == CPreviewVideoControl::kFrozen)
      dui::SetTimer(GetHWND(), kFreezeTimer, kFreezeDelayMs);
    for (const char16_t* name : {u"StartRecording", u"StopRecording", u"BtnAutoFocus"}) SetEnabled(m_pm, name, false);
    return true;
  }
  // With no open preview there is nothing to continue, so the three buttons keep their state and
  // the drawing handler is not called.
  if (m_videoControl->GetStatus() <= CPreviewVideoControl::kClosed) return false;
  m_videoControl->ContinueRecord();
  // The timer goes on as long as the control still reports kFrozen.
  if (m_videoControl->GetStatus() != CPreviewVideoControl::kFrozen) dui::KillTimer(GetHWND(), kFreezeTimer);
  for (const char16_t* name : {u"StartRecording", u"StopRecording", u"BtnAutoFocus"}) SetEnabled(m_pm, name, true);
  return true;
}
