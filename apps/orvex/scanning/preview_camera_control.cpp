// The camera host control: engine set-up, the mode operations, the camera open with its retry,
// the device loss and the start of a recording.
#include "scanning/preview_camera_control.h"

#include <dui/paint_manager.h>

#include <fontconfig/fontconfig.h>

#include <QWidget>

#include <ctime>
#include <filesystem>

#include "foundation/conctrl_ini.h"
#include "foundation/logger.h"
#include "foundation/program_globals.h"
#include "foundation/program_messages.h"
#include "foundation/public_data.h"
#include "foundation/system_functions.h"
#include "foundation/text_lookup.h"
#include "scanning/preview_camera_control_rules.h"

namespace {

// Drives the camera engine behind the preview popup. The constructor creates the popup first and
// then the engine, which is told the popup's handle and the messages to report with. OpenCamera
// looks up the sizes for the current device, opens it and, on failure, sets a timer for the next
// try; OnDeviceEvent closes a lost camera and sets the same timer. The engine pointer may be null,
// so the public operations test it, while the private helpers rely on their caller's test.
// m_nRecording links the start, the stop, the clock and the idle check.
constexpr int kDeviceLost = 2;
constexpr int kReopenAfterLossMs = 1000;
constexpr int kOverlayList = 1;

std::string Utf8(const std::u16string& text) { return CPublicData::UnicodeToUtf8(text); }

// Folds only the letters a to z; any other character must match exactly.
bool SameIgnoringCase(const std::u16string& a, const std::u16string& b) {
  auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

// "QJ_log/camvex<year>-<month>-<day>.log" in the user info folder.
std::u16string EngineLogFile() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  // tm_year counts from 1900 and tm_mon from 0, so 124, 2 and 7 give "camvex2024-03-07.log".
  std::snprintf(name, sizeof name, "QJ_log/camvex%.04d-%.02d-%.02d.log", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  const std::u16string file = CPublicData::GetInfoPath() + CPublicData::Utf8ToUnicode(name);
  std::error_code error;
  // The overload with an error code does not throw; when the folder cannot be made, the path is
  // returned all the same.
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
  return file;
}

// The file of the font fontconfig picks for a language ("ko", "vi"); empty when none.
std::string FontFileForLanguage(const char* language) {
  std::string file;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return file;
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
  // Fontconfig expects both substitutions before FcFontMatch, otherwise the match ignores the
  // configured rules and defaults.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* path = nullptr;
    // The path belongs to the match, so it is copied into the string before the match is
    // destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) file = reinterpret_cast<char*>(path);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

}  // namespace

PreviewCameraControl::PreviewCameraControl(ScanCaptureCounters* owner, HWND parent, CameraEngineMaker maker)
    : m_pOwner(owner), m_hParent(parent), m_engineMaker(std::move(maker)) {
  if (m_pOwner) {
    m_pOwner->PageSourceCount = 0;
    m_pOwner->PageResultCount = 0;
    m_pOwner->PageFailedCount = 0;
  }
  SynthesisSide = 0;
  // The picture lies over the scan window, which keeps the keyboard: shown, it takes no focus.
  Create(m_hParent, QStringLiteral("PreviewCameraControl"), dui::WS_POPUP, dui::WS_EX_NOACTIVATE);
  BecomeRenderSurface();
  m_pCamDevice = m_engineMaker.create();
  // Without an engine the control still exists as a window, and its operations do nothing or
  // return their failure or default value.
  if (!m_pCamDevice) return;
  m_pCamDevice->TAVO_SetGdiMode(g_conctrlIni.GetInt(u"Extend", u"GDI_MODE", 1));
  InitializeEngine();
  m_pCamDevice->TAVO_SetResultFolder(g_appPaths.baseFolder.c_str());
  m_pCamDevice->TAVO_SetSourceFolder(g_appPaths.sourcesFolder.c_str());
  m_pCamDevice->TAVO_SetOutputFolder(g_appPaths.scanSaveFolder.c_str());
  const RECT& rc = GetPos();
  // Needs the handle that Create made above, which is why the popup comes before the engine.
  m_pCamDevice->TAVO_SetHostWindow(GetHWND(), rc.left, rc.top, rc.right, rc.bottom);
  m_pCamDevice->TAVO_SetDeviceNames(g_devicePid.c_str(), g_deviceAudioName.c_str());
  m_pCamDevice->TAVO_SetStreamMessages(kMsgEngineAudio, kMsgEngineFirstFrame);
  m_pCamDevice->TAVO_SetTriggerMessage(kMsgEngineCaptureTrigger);
  m_pCamDevice->TAVO_SetProcessMessage(WM_IMAGE_PROCESS);
  m_pCamDevice->TAVO_SetImageMessage(kMsgEngineFileResult);
  m_pCamDevice->TAVO_SetRecordMessage(kMsgEngineRecording);
  m_pCamDevice->TAVO_SetDeviceEventMessage(kMsgEngineDeviceEvent);
}

// The timers go first so that none stays set for a window on its way out; the engine is shut down
// before the maker takes it back.
PreviewCameraControl::~PreviewCameraControl() {
  if (GetHWND()) {
    dui::KillTimer(GetHWND(), kTimerCameraOpen);
    dui::KillTimer(GetHWND(), kTimerDualPageOverlay);
  }
  if (m_pCamDevice) {
    m_pCamDevice->TAVO_Deinitialize();
    m_engineMaker.release(m_pCamDevice);
  }
}

void PreviewCameraControl::SetScanWindow(ScanWindowLink* scanWindow) { m_pScanWindow = scanWindow; }

QString PreviewCameraControl::GetWindowClassName() const { return QStringLiteral("PreviewCameraControl"); }

void PreviewCameraControl::DoEvent(dui::TEventUI& event) { CControlUI::DoEvent(event); }

// The engine draws the preview into the popup.
void PreviewCameraControl::PaintBkImage(QPainter&) {}

void PreviewCameraControl::InitializeEngine() { m_pCamDevice->TAVO_Initialize(EngineLogFile().c_str()); }

void PreviewCameraControl::PausePreview(bool pause) {
  if (m_pCamDevice) m_pCamDevice->TAVO_PausePreview(pause);
}

int PreviewCameraControl::SetRotateAngle(int angle) {
  // The angle is kept even without an engine, so RotateAngle reports the last one asked for.
  m_nRotateAngle = angle;
  return m_pCamDevice ? m_pCamDevice->TAVO_SetAngle(angle) : 0;
}

void PreviewCameraControl::AutoFocus() {
  if (m_pCamDevice) m_pCamDevice->TAVO_SetAutoFocus();
}

void PreviewCameraControl::EnableBarcode(int enable) {
  if (m_pCamDevice) m_pCamDevice->TAVO_SetBarcode(enable, kMsgEngineBarcodes);
}

void PreviewCameraControl::SetMultiPage(int on) {
  if (m_pCamDevice) m_pCamDevice->TAVO_SetMultiPage(on);
}

void PreviewCameraControl::SetPageTurnDetect(int on) {
  m_nPageTurnDetect = on;
  if (m_pCamDevice) m_pCamDevice->TAVO_SetPageTurnDetect(on);
}

void PreviewCameraControl::SetGdiMode(int mode) {
  if (m_pCamDevice) m_pCamDevice->TAVO_SetGdiMode(mode);
}

void PreviewCameraControl::SetImageQualityLevel(int level) {
  if (m_pCamDevice) m_pCamDevice->TAVO_SetImageQualityLevel(level);
}

// A step is worked out from the range and value read from the camera at this moment, so both reads
// must succeed before anything is set. The engine's 0 means success and becomes true here.
bool PreviewCameraControl::ChangeExposure(ExposureChoice choice) {
  if (!m_pCamDevice || choice == ExposureChoice::kNone) return false;
  if (choice == ExposureChoice::kAutomatic) return m_pCamDevice->TAVO_SetAutoExposure() == 0;
  int minimum = 0;
  int maximum = 0;
  int value = 0;
  if (m_pCamDevice->TAVO_GetExposureRange(&minimum, &maximum) != 0 || m_pCamDevice->TAVO_GetExposureValue(&value) != 0)
    return false;
  return m_pCamDevice->TAVO_SetManualExposure(SteppedExposure(minimum, maximum, value, choice)) == 0;
}

void PreviewCameraControl::SetScanStyle(int style) {
  if (!m_pCamDevice) return;
  // Clears the overlay of the style before, so that the area hint of style 5 does not remain in
  // another style.
  m_pCamDevice->TAVO_WaterMark_Clear(0, kOverlayList);
  switch (style) {
    case 1:
      m_pCamDevice->TAVO_SetProcessType(4);
      // SetTimer with the same id restarts the timer, so choosing style 1 again begins a new wait
      // of 3000 ms.
      dui::SetTimer(GetHWND(), kTimerDualPageOverlay, 3000);
      break;
    case 2:
    case 4: m_pCamDevice->TAVO_SetProcessType(1); break;
    case 5:
      m_pCamDevice->TAVO_SetProcessType(3);
      ShowAreaHint(true);
      break;
    default: m_pCamDevice->TAVO_SetProcessType(0); break;
  }
}

// Replaces the overlay instead of adding to it; a null text only clears it.
void PreviewCameraControl::ShowOverlayText(const char16_t* text) {
  if (!m_pCamDevice) return;
  m_pCamDevice->TAVO_WaterMark_Clear(0, kOverlayList);
  if (text) m_pCamDevice->TAVO_WaterMark_Add(0, kOverlayList, 1, 20, 0, 0, 0, text, 237, 176, 113, 255);
}

void PreviewCameraControl::ShowAreaHint(bool show) {
  if (!m_pCamDevice) return;
  m_pCamDevice->TAVO_WaterMark_Clear(0, kOverlayList);
  if (!show) return;
  const QString hint = TranslateText(QStringLiteral("请使用Ctrl+鼠标框选扫描区域"));
  // The pointer from utf16() belongs to hint, so hint has to live until the call returns.
  ShowOverlayText(reinterpret_cast<const char16_t*>(hint.utf16()));
}

// Idle means that the owner's counters show every capture answered and no recording runs; without
// an owner only the recording counts.
bool PreviewCameraControl::IsIdle() const {
  const bool counted = !m_pOwner || m_pOwner->AllAnswered();
  return counted && m_nRecording == 0;
}

// Returns 1 when the recording runs and 0 when it does not. The open preview device is closed
// first, and the popup is resized to the recording frame before the engine starts.
int PreviewCameraControl::StartRecord(const std::u16string& file) {
  if (!m_pCamDevice) return 0;
  m_pCamDevice->TAVO_CloseDevice(0);
  dui::CControlUI* container =
      m_pScanWindow ? m_pScanWindow->FindScanControl(QStringLiteral("previewContainer")) : nullptr;
  // Falls back to the control's own rectangle when there is no scan window or it has no such
  // container.
  const RECT container_pos = container ? container->GetPos() : GetPos();
  const POINT origin = ParentClientOrigin();
  // Set ahead of the resize and the engine's start, and taken back below if the engine refuses.
  m_nRecording = 1;
  const RECT frame = RecordingFrame(container_pos, RecordWidth);
  SetWindowPos(frame.left + origin.x, frame.top + origin.y, frame.right - frame.left, frame.bottom - frame.top - 2);
  ShowWindow(true, false);
  if (m_pCamDevice->TAVO_StartRecord(0, RecordWidth, RecordHeight, file.c_str()) != 0) {
    m_nRecording = 0;
    return 0;
  }
  // The start time and the flag must both be in place before ShowRecordingTime, which computes
  // from the one and returns early without the other.
  m_recordingStart = std::chrono::steady_clock::now();
  m_nRecordedBytes = 0;
  ShowRecordingTime();
  dui::SetTimer(GetHWND(), kTimerRecordingClock, kRecordingClockMs);
  return 1;
}

int PreviewCameraControl::StopRecord() {
  if (m_pCamDevice) m_pCamDevice->TAVO_StopRecord();
  // Shows the final time while m_nRecording is still set; after it is cleared, ShowRecordingTime
  // would do nothing.
  if (m_nRecording) ShowRecordingTime();
  if (GetHWND()) dui::KillTimer(GetHWND(), kTimerRecordingClock);
  m_nRecording = 0;
  return 1;
}

void PreviewCameraControl::ShowRecordingTime() {
  if (!m_pScanWindow || !m_nRecording) return;
  // The steady clock does not jump when the system time is changed during a recording.
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_recordingStart);
  m_pScanWindow->SetRecordingTime(QString::fromStdString(RecordingProgressText(m_nRecordedBytes, elapsed.count())));
}

void PreviewCameraControl::CloseCamera() {
  if (m_pCamDevice) m_pCamDevice->TAVO_CloseDevice(0);
}

void PreviewCameraControl::EnableCaptureTrigger(int enable) { m_nCaptureTrigger = enable; }

// The popup is placed in screen coordinates while GetPos is relative to the parent's client area,
// so callers add this origin. It is 0, 0 while there is no parent widget.
POINT PreviewCameraControl::ParentClientOrigin() const {
  QWidget* parent = m_pManager ? m_pManager->GetPaintWidget() : nullptr;
  if (!parent) return POINT{0, 0};
  const QPoint origin = parent->mapToGlobal(QPoint(0, 0));
  return POINT{origin.x(), origin.y()};
}

void PreviewCameraControl::PlacePreview() {
  const RECT& rc = GetPos();
  const POINT origin = ParentClientOrigin();
  SetWindowPos(rc.left + origin.x, rc.top + origin.y, rc.right - rc.left, rc.bottom - rc.top);
  ShowWindow(true, false);
}

void PreviewCameraControl::HidePreview() { ShowWindow(false, false); }

// Loads sizes, zoom and names from the first device table entry whose pid matches the current one.
// Without a match nothing changes, and OpenCamera goes on with the default size it has just set.
// The engine must not be null.
void PreviewCameraControl::ApplyDeviceEntry() {
  for (const CPublicData::DEVICE_PARAM& device : g_vecDeviceParam) {
    if (!SameIgnoringCase(device.pid, g_devicePid)) continue;
    g_deviceAudioName = device.audioName;
    g_deviceVid = device.vid;
    const CameraSizes sizes = CameraSizesFor(device.Resolution, GetDeviceFamily(g_deviceId), device.ShowName);
    GrabWidth = sizes.grabWidth;
    GrabHeight = sizes.grabHeight;
    m_pCamDevice->TAVO_SetGrabScale(sizes.grabScale);
    m_pCamDevice->TAVO_SetGrabSize(GrabWidth, GrabHeight);
    // autoCut is in hundredths: 250 is passed on as a zoom of 2.5, while 200 or less takes the
    // other branch.
    if (device.autoCut > 200)
      m_pCamDevice->TAVO_SetDigitalZoom(1, static_cast<float>(device.autoCut / 100.0));
    else
      m_pCamDevice->TAVO_SetDigitalZoom(0, 50.0f);
    // The constructor passed the names too, but the audio name may just have changed with the
    // entry.
    m_pCamDevice->TAVO_SetDeviceNames(g_devicePid.c_str(), g_deviceAudioName.c_str());
    m_openWidth = sizes.openWidth;
    m_openHeight = sizes.openHeight;
    return;
  }
}

// Only Korean and Vietnamese get a font of their own; for other languages, or when no file is
// found, the engine keeps the font it has.
void PreviewCameraControl::SetOverlayFont() {
  const char* language = g_strLanguageCode == u"kor" ? "ko" : g_strLanguageCode == u"vie" ? "vi" : nullptr;
  if (!language) return;
  const std::string font = FontFileForLanguage(language);
  g_logger.LogInfo("[%s--%d]fontpath for %s is %s", __func__, __LINE__, Utf8(g_strLanguageCode).c_str(), font.c_str());
  if (!font.empty()) m_pCamDevice->TAVO_SetFontFile(CPublicData::Utf8ToUnicode(font).c_str());
}

void PreviewCameraControl::OpenCamera() {
  // Stopping the timer makes it fire once for each try; the failure path at the end sets it again.
  dui::KillTimer(GetHWND(), kTimerCameraOpen);
  if (!m_pCamDevice) return;
  const int status = m_pCamDevice->TAVO_GetDeviceStatus();
  g_logger.LogInfo("[%s--%d]WM_DEVICE_MONITOR: dev_status = %d", __func__, __LINE__, status);
  HidePreview();
  // With an empty device table the timer is not set again, so the tries end here until something
  // else calls for an open.
  if (g_vecDeviceParam.empty()) return;
  // The defaults come before ApplyDeviceEntry, so a size left from an earlier device cannot carry
  // over when the current one has no entry.
  m_openWidth = 2592;
  m_openHeight = 1944;
  ApplyDeviceEntry();
  SetOverlayFont();
  const int result = m_pCamDevice->TAVO_OpenDevice(0, m_openWidth, m_openHeight, 50, 50);
  if (result == 0) {
    g_logger.LogInfo("[%s--%d]OpenDevice OK, Device Info: DevName = %s, DevPid = %s", __func__, __LINE__,
                     Utf8(g_deviceName).c_str(), Utf8(g_devicePid).c_str());
    PlacePreview();
    // The style is applied again after each open, which also brings back its overlay.
    SetScanStyle(CurrentScanStyle);
    m_nFirstFrame = 1;
    return;
  }
  // A missing camera is not logged as an error, since the retry every 200 ms would otherwise write
  // about five lines a second while none is connected.
  if (result != CDLL_CamvexImp::QC_ERR_NO_CAMERA) {
    g_logger.LogError(
        "[%s--%d]OpenDevice Failed, Device Info: DevName = %s, DevPid = %s, AudioName = %s, nWidth = %d, nHeight = "
        "%d, nRet = %d",
        __func__, __LINE__, Utf8(g_deviceName).c_str(), Utf8(g_devicePid).c_str(), Utf8(g_deviceAudioName).c_str(),
        m_openWidth, m_openHeight, result);
  }
  // The engine is set up afresh here, but the open itself waits for the next timer try.
  if (result == CDLL_CamvexImp::QC_ERR_NOT_INITIALIZED) {
    m_pCamDevice->TAVO_Deinitialize();
    InitializeEngine();
    g_logger.LogInfo("[%s--%d]m_pCamDevice->Initialize, Current Device Info: DevName = %s, DevPid = %s", __func__,
                     __LINE__, Utf8(g_deviceName).c_str(), Utf8(g_devicePid).c_str());
  }
  dui::SetTimer(GetHWND(), kTimerCameraOpen, kCameraOpenRetryMs);
}

// Handles only the loss of the device and ignores other device events. The recording is stopped
// before the device is closed, and the reopening is left to the timer so that this call does not
// block.
void PreviewCameraControl::OnDeviceEvent() {
  if (!m_pCamDevice || m_pCamDevice->TAVO_GetDeviceStatus() != kDeviceLost) return;
  g_logger.LogInfo("[%s--%d]EC_DEVICE_LOST!", __func__, __LINE__);
  if (m_nRecording && m_pScanWindow) {
    m_pScanWindow->StopRecording();
    // Comes after StopRecording so that the zero time is what remains on display.
    m_pScanWindow->SetRecordingTime(QStringLiteral("00:00:00"));
  }
  HidePreview();
  if (m_pScanWindow) m_pScanWindow->EnableRadioBtn(true);
  g_logger.LogInfo("[%s--%d]Calling m_pCamDevice->CloseDevice", __func__, __LINE__);
  m_pCamDevice->TAVO_CloseDevice(0);
  // The camera needs a moment before it can be opened again; the window keeps painting meanwhile.
  dui::SetTimer(GetHWND(), kTimerCameraOpen, kReopenAfterLossMs);
  // From here on only the scan window is concerned; the reopening is already arranged and does not
  // depend on it.
  if (!m_pScanWindow) return;
  // A further loss while the wait dialog is up must not open a second one.
  if (!m_pScanWindow->IsWaitDialogShown()) {
    m_pScanWindow->CloseSettingsDialog();
    m_pScanWindow->ShowWaitDialog();
  }
  m_pScanWindow->EnableGetPhoto(false);
  for (const QString& name : {QStringLiteral("StartRecording"), QStringLiteral("StopRecording")}) {
    // A button that the scan window does not have is passed over.
    if (dui::CControlUI* button = m_pScanWindow->FindScanControl(name)) button->SetEnabled(false);
  }
}
