// The video preview control: the grabber's host, the open cycle and the status machine.
#include "video_preview_control.h"

#include "video_draw_pen.h"
#include "video_surface.h"
#include "video_window_camera.h"

#include "foundation/logger.h"
#include "foundation/program_globals.h"
#include "foundation/video_engines.h"
#include "scanning/scan_state.h"

#include <dui/paint_manager.h>

#include <QCursor>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

// Hosts the grabber that opens the camera, shows its picture and records it, with m_status
// deciding which steps are allowed and whether the surface is visible. A paint without a preview
// starts a timer; its tick opens the device, and success ends the timer and tells the host by a
// posted message. Recording can close the device and open it again at another size. Message ids
// are kept here as well as in the grabber, so that StartPreview can set them again. After
// Shutdown, neither painting nor StartPreview opens the device.
int CaptureWidth = 1920;
int CaptureHeight = 1080;

namespace {

// The grabber's code for a camera or microphone name that matches no device.
constexpr int kNoSuchDevice = static_cast<int>(0x80004003u);
constexpr char16_t kFallbackMicrophone[] = u"USB Microphone";
constexpr char16_t kOwnMicrophone[] = u"TAVO MIC";

std::string Narrow(const std::u16string& text) { return CPublicData::WideToAnsi(text); }

// The laser pointer's cursor: the program's own picture, its hot spot in the middle.
const QCursor& LaserCursor() {
  // Built at the first call and then kept, because a QPixmap needs the GUI application to exist. A
  // picture that cannot be loaded is replaced by the cross cursor.
  static const QCursor cursor = [] {
    const QPixmap picture(dui::CPaintManagerUI::GetInstancePath() + QStringLiteral("skin/laser_cursor.png"));
    return picture.isNull() ? QCursor(Qt::CrossCursor) : QCursor(picture);
  }();
  return cursor;
}

}  // namespace

CPreviewVideoControl::CPreviewVideoControl(void* owner, HWND hostWindow, int unused, IVideoCameraCommands& camera)
    : m_owner(owner), m_hostWindow(hostWindow), m_unused(unused), m_camera(camera) {
  const VideoEngines* engines = VideoEnginesForUser();
  // Without engines there is no grabber, so the methods below have to test the pointer before they
  // use it.
  m_grabber = engines ? engines->create_grabber(hostWindow, SurfaceRect()) : nullptr;
  m_logFile = CPublicData::GetInfoPath() + u"QJ_log/Movanx.log";
  if (m_grabber) m_grabber->Initialize(m_logFile.c_str());
}

CPreviewVideoControl::~CPreviewVideoControl() {
  if (m_grabber) m_grabber->Deinitialize();
}

QString CPreviewVideoControl::GetClass() const { return QStringLiteral("PreviewVideoControl"); }

UINT CPreviewVideoControl::GetControlFlags() const {
  // An enabled control asks for the set-cursor events that DoEvent answers with ShowPickedCursor.
  return IsEnabled() ? dui::UIFLAG_SETCURSOR : CControlUI::GetControlFlags();
}

QWidget* CPreviewVideoControl::GetSurfaceWidget() const { return m_surface ? m_surface->Widget() : nullptr; }

// The grabber draws on a surface with its own origin, so just the size is taken: an item from (10,
// 20) to (650, 500) gives (0, 0, 640, 480).
RECT CPreviewVideoControl::SurfaceRect() const {
  return RECT{0, 0, m_rcItem.right - m_rcItem.left, m_rcItem.bottom - m_rcItem.top};
}

bool CPreviewVideoControl::IsInside(POINT point) const {
  return point.x >= m_rcItem.left && point.x < m_rcItem.right && point.y >= m_rcItem.top && point.y < m_rcItem.bottom;
}

// Creates the surface at the first placement. Its visibility is set again when Place reports true.
void CPreviewVideoControl::PlaceSurface() {
  if (!m_surface) m_surface = std::make_unique<VideoSurface>(m_hostWindow);
  if (!m_surface->Place(m_rcItem)) return;
  ShowSurfaceByStatus();
}

void CPreviewVideoControl::ShowSurfaceByStatus() {
  if (m_surface) m_surface->Show(m_status >= kPreviewing);
}

// Use this when the status crosses kPreviewing, as the surface must then appear or vanish. Places
// that assign m_status directly leave the surface as it is.
void CPreviewVideoControl::SetStatus(int status) {
  m_status = status;
  ShowSurfaceByStatus();
}

void CPreviewVideoControl::SetPos(RECT rc, bool needInvalidate) {
  // The base class must store the rectangle first: the surface and the grabber's display size are
  // both taken from m_rcItem.
  CControlUI::SetPos(rc, needInvalidate);
  PlaceSurface();
  if (m_grabber) m_grabber->SetDisplayRect(SurfaceRect());
}

// Goes by the style code that SetPen kept: 0 is the move tool with the first line type, 25 the
// text tool with the same.
dui::UiCursor CPreviewVideoControl::ToolCursor() const {
  if (m_styleCode == 0) return dui::UiCursor::SizeAll;
  if (m_styleCode == 25) return dui::UiCursor::IBeam;
  return dui::UiCursor::Arrow;
}

void CPreviewVideoControl::ShowPickedCursor() {
  if (!m_pManager) return;
  QWidget* surface = m_surface ? m_surface->Widget() : nullptr;
  const POINT point = m_pManager->GetMousePos();
  if (!IsInside(point)) {
    m_pManager->SetCursor(dui::UiCursor::Arrow);
    return;
  }
  if (m_laser) {
    // The laser cursor is a picture of our own, not one of the manager's cursors, so it is set on
    // the widgets directly. The surface is a separate window and needs it as well.
    if (QWidget* widget = m_pManager->GetPaintWidget()) widget->setCursor(LaserCursor());
    if (surface) surface->setCursor(LaserCursor());
    return;
  }
  m_pManager->SetCursor(ToolCursor());
  // The surface copies the cursor that the manager has just put on the paint widget, so both show
  // the same one.
  if (surface) surface->setCursor(m_pManager->GetPaintWidget() ? m_pManager->GetPaintWidget()->cursor() : QCursor());
}

void CPreviewVideoControl::DoEvent(dui::TEventUI& event) {
  switch (event.Type) {
    case dui::UIEVENT_TIMER:
      if (event.wParam == kOpenTimer) {
        // StopPreview comes first because it may set the status to kClosed, which would overwrite
        // kOpenDue.
        StopPreview();
        m_status = kOpenDue;
        StartPreview();
      }
      CControlUI::DoEvent(event);
      return;
    case dui::UIEVENT_SETCURSOR: ShowPickedCursor(); return;
    case dui::UIEVENT_MOUSEMOVE:
      ShowPickedCursor();
      CControlUI::DoEvent(event);
      return;
    default: CControlUI::DoEvent(event); return;
  }
}

// Presents the picture while a preview runs. Otherwise it closes what is left and leaves the
// opening to the timer, so the painting itself does not wait for the device.
void CPreviewVideoControl::DoPaint(QPainter& painter, const RECT&) {
  PaintBkColor(painter);
  if (m_shutDown) return;
  if (m_status >= kPreviewing) {
    if (m_grabber) m_grabber->Paint(nullptr);
    return;
  }
  StopPreview();
  if (m_grabber) m_grabber->SetDisplayRect(SurfaceRect());
  // Set after StopPreview, which may have changed the status to kClosed.
  m_status = kWaitingForTimer;
  if (m_pManager) m_pManager->SetTimer(this, kOpenTimer, kOpenDelayMs);
  PaintText(painter);
}

void CPreviewVideoControl::PaintText(QPainter&) {
  if (m_status < kPreviewing) dui::PostMessage(m_hostWindow, kShowWaitMessage, 0, 0);
}

// Returns 0 when the device is open, 1 when there was nothing to try, or else the grabber's code.
// On failure the status is left alone and the open timer is not killed.
int CPreviewVideoControl::StartPreview() {
  if (m_shutDown || !m_camera.IsDeviceConnected()) return 1;
  for (const CPublicData::DEVICE_PARAM& device : g_vecDeviceParam) {
    // The first entry with the chosen pid supplies the audio name and vid; without a match the
    // earlier values stay.
    if (g_devicePid != device.pid) continue;
    g_deviceAudioName = device.audioName;
    g_deviceVid = device.vid;
    break;
  }
  if (!m_grabber) return 1;
  // The host and the message ids go in before the device opens, because frames may be posted as
  // soon as it streams.
  m_grabber->SetHostWindow(m_hostWindow);
  m_grabber->SetStopMessage(m_stopMessage);
  m_grabber->SetDeviceEventMessage(m_deviceEventMessage);
  m_grabber->SetFrameMessage(m_frameMessage, m_frameThread);
  m_grabber->SetRecordProgressMessage(m_progressMessage);
  if (m_recordSize)
    m_grabber->SetVideoSize(RecordWidth, RecordHeight);
  else
    m_grabber->SetVideoSize(CaptureWidth, CaptureHeight);
  const int result = OpenWithMicrophoneFallback();
  if (result == 0) {
    m_microphone.clear();
    SetStatus(kPreviewing);
    // Without this a further tick would close the running preview and open it again.
    if (m_pManager) m_pManager->KillTimer(this, kOpenTimer);
    // The camera already streams: frames of this open may reach the host before this message, which
    // carries the open's number so that the host can tell them apart.
    ++m_opens;
    dui::PostMessage(m_hostWindow, kPreviewOpenedMessage, static_cast<WPARAM>(m_opens), 0);
  }
  return result;
}

// Expects a grabber, which StartPreview has tested. A second attempt is made just when the device
// was not found and the microphone asked for was the program's own; other errors go back to the
// caller at once.
int CPreviewVideoControl::OpenWithMicrophoneFallback() {
  constexpr const char* kFunction = "CPreviewVideoControl::StartPreview";
  int result = m_grabber->OpenDevice(g_devicePid.c_str(), g_deviceAudioName.c_str());
  if (result == 0) {
    g_logger.LogInfo("[%s--%d]FFmpeg_OpenDevice By [VideoPid:%s And AudioName:%s] OK", kFunction, __LINE__,
                     Narrow(g_devicePid).c_str(), Narrow(g_deviceAudioName).c_str());
  } else if (result == kNoSuchDevice) {
    g_logger.LogError("[%s--%d]FFmpeg_OpenDevice By [VideoPid:%s And AudioName:%s] Failed", kFunction, __LINE__,
                      Narrow(g_devicePid).c_str(), Narrow(g_deviceAudioName).c_str());
    if (g_deviceAudioName == kOwnMicrophone) {
      // The global audio name is left unchanged, so the next open tries the program's own
      // microphone first again.
      m_microphone = kFallbackMicrophone;
      result = m_grabber->OpenDevice(g_devicePid.c_str(), m_microphone.c_str());
      if (result == 0)
        g_logger.LogInfo("[%s--%d]Retry FFmpeg_OpenDevice By [VideoPid:%s And AudioName:%s] OK", kFunction, __LINE__,
                         Narrow(g_devicePid).c_str(), Narrow(m_microphone).c_str());
    }
  }
  return result;
}

// Ends the control's work for good. The flag is set first, so that a paint cannot start the timer
// again, and a recording is stopped before its device is closed.
void CPreviewVideoControl::Shutdown() {
  m_shutDown = true;
  if (m_pManager) m_pManager->KillTimer(this, kOpenTimer);
  if (m_status >= kRecording && m_grabber) m_grabber->StopRecord();
  m_recordSize = false;
  StopPreview();
  // A frame still being decoded is then given back by the grabber instead of posted to the host.
  if (m_grabber) m_grabber->SetHostWindow(nullptr);
}

// Does nothing when already closed, so callers need not check the status first.
int CPreviewVideoControl::StopPreview() {
  if (m_status > kClosed) {
    if (m_grabber) m_grabber->CloseDevice(0);
    SetStatus(kClosed);
    // A frame of the closed device may still be waiting in the message queue; OnFramePacket gives
    // the next one back instead of showing it.
    m_dropNextFrame = 1;
  }
  return 0;
}

// Needs a running preview, else it returns 1. When the grabber refuses, StopRecord clears the
// recording state again.
int CPreviewVideoControl::StartRecord(const std::u16string& path, bool stretch) {
  if (m_status < kPreviewing || !m_grabber) return 1;
  m_recordSize = true;
  // The size is handed over in StartPreview, so a different one needs the device closed and opened
  // again. That happens when both width and height differ; m_recordSize must be set before it.
  if (CaptureWidth != RecordWidth && CaptureHeight != RecordHeight) {
    StopPreview();
    StartPreview();
  }
  m_grabber->StretchRecord(stretch);
  const int result = m_grabber->StartRecord(path.c_str());
  if (result == 0)
    m_status = kRecording;
  else
    StopRecord();
  return result;
}

int CPreviewVideoControl::StopRecord() {
  if (m_grabber) m_grabber->StopRecord();
  // Cleared before the preview may be closed, so that the next open uses the capture size.
  m_recordSize = false;
  if (m_status > kPreviewing) {
    m_status = kPreviewing;
    const std::vector<CPublicData::DEVICE_PARAM> devices = CPublicData::ListConnectedDevices(&g_vecDeviceParam);
    // When both sides of the first connected device's size differ from the record size, the
    // preview is closed; the next paint then starts the timer that opens it again.
    if (!devices.empty() && devices.front().VideoWidth != RecordWidth && devices.front().VideoHeight != RecordHeight) {
      StopPreview();
      m_status = kClosed;
    }
  }
  return 0;
}

int CPreviewVideoControl::PauseRecord() {
  g_logger.LogInfo("[%s--%d]status is %d", "CPreviewVideoControl::PauseRecord", __LINE__, m_status);
  const int result = m_grabber ? m_grabber->PauseDevice(true) : FFMPEG_ERROR_NO_DEVICE;
  // Two frozen states remember what was interrupted: a plain preview becomes kFrozen, anything
  // else kRecordingFrozen, and ContinueRecord leads each back. A failed call leaves the status as
  // it was.
  if (result == 0) m_status = m_status == kPreviewing ? kFrozen : kRecordingFrozen;
  return result;
}

int CPreviewVideoControl::ContinueRecord() {
  const int result = m_grabber ? m_grabber->PauseDevice(false) : FFMPEG_ERROR_NO_DEVICE;
  if (result == 0) m_status = m_status == kFrozen ? kPreviewing : kRecording;
  g_logger.LogInfo("[%s--%d]status is %d", "CPreviewVideoControl::ContinueRecord", __LINE__, m_status);
  return result;
}

// Asks just whether the grabber can read the file; the length and size it reports are thrown away.
bool CPreviewVideoControl::HasMediaInfo(const std::u16string& path) {
  int seconds = 0, width = 0, height = 0;
  return m_grabber && m_grabber->MediaInfo(path.c_str(), &seconds, &width, &height) != 0;
}

// Each packet goes back to the grabber, either to be freed or to be handled, so the caller must
// not use it afterwards.
void CPreviewVideoControl::OnFramePacket(GRABBER_FRAME_PACKET* packet) {
  if (!m_grabber) return;
  if (m_dropNextFrame) {
    m_grabber->FreeFramePacket(packet);
    m_dropNextFrame = 0;
    return;
  }
  m_grabber->OnFramePacket(packet, nullptr);
}

void CPreviewVideoControl::FreePacket(GRABBER_FRAME_PACKET* record) {
  if (m_grabber) m_grabber->FreeFramePacket(record);
}

int CPreviewVideoControl::Capture(const std::u16string& path) {
  return m_grabber ? m_grabber->Capture(path.c_str()) : FFMPEG_ERROR_NO_DEVICE;
}

int CPreviewVideoControl::SetPen(int shape, int lineType, int colour, int thickness, int) {
  const PenStyle style = PenStyleOf(shape, lineType);
  if (m_grabber) {
    m_grabber->PutStyle(style.sent);
    // The colour has red in the low byte: 0x0000FF is sent as 255, 0, 0.
    m_grabber->PutColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    m_grabber->PutThick(thickness & 0xFF);
  }
  // The kept code can differ from the sent one: text with line type 4 sends 0 but keeps 25, which
  // gives the text cursor.
  m_styleCode = style.kept;
  return 0;
}

// This setter and the three after it store the id even without a grabber and pass it on at once
// when there is one; StartPreview sends the stored values again.
void CPreviewVideoControl::SetStopMessage(UINT id) {
  m_stopMessage = id;
  if (m_grabber) m_grabber->SetStopMessage(id);
}
void CPreviewVideoControl::SetDeviceEventMessage(UINT id) {
  m_deviceEventMessage = id;
  if (m_grabber) m_grabber->SetDeviceEventMessage(id);
}
void CPreviewVideoControl::SetFrameMessage(UINT id, DWORD threadId) {
  m_frameMessage = id;
  m_frameThread = threadId;
  if (m_grabber) m_grabber->SetFrameMessage(id, threadId);
}
void CPreviewVideoControl::SetRecordProgressMessage(UINT id) {
  m_progressMessage = id;
  if (m_grabber) m_grabber->SetRecordProgressMessage(id);
}

int CPreviewVideoControl::SetDeviceLevel(int value) {
  return m_grabber ? m_grabber->SetDeviceLevel(value) : FFMPEG_ERROR_NO_DEVICE;
}
int CPreviewVideoControl::SetImageQualityLevel(int level) {
  return m_grabber ? m_grabber->SetImageQualityLevel(level) : FFMPEG_ERROR_NO_DEVICE;
}
void CPreviewVideoControl::SetDrawMode(bool on) {
  if (m_grabber) m_grabber->SetDrawMode(on, -1);
}
int CPreviewVideoControl::SetDrawParams(const std::u16string& text, const LOGFONTW& font, int x, int y) {
  // The caller gives window coordinates and the grabber counts from the control's corner, as for
  // the mouse calls below.
  return m_grabber ? m_grabber->SetDrawParams(text.c_str(), font, x - m_rcItem.left, y - m_rcItem.top) : 0;
}
void CPreviewVideoControl::Revoke() {
  if (m_grabber) m_grabber->Revoke();
}
void CPreviewVideoControl::Clear() {
  if (m_grabber) m_grabber->Clear();
}
void CPreviewVideoControl::Scale(int step) {
  if (m_grabber) m_grabber->Scale(step);
}
void CPreviewVideoControl::Redraw() {
  if (m_grabber) m_grabber->Redraw();
}
// The drawing surface is a window of its own that nothing repaints while the picture stands still: the
// picture is presented again with the shapes.
void CPreviewVideoControl::RedrawShapes() {
  if (!m_grabber) return;
  m_grabber->RedrawShapes();
  m_grabber->Paint(nullptr);
}
void CPreviewVideoControl::OnDeviceEvent() {
  if (m_grabber) m_grabber->OnDeviceEvent(0, 0);
}

void CPreviewVideoControl::OnLButtonDown(UINT keys, int x, int y) {
  // With the control's left edge at 10, a press at x = 110 reaches the grabber as 100.
  if (m_grabber) m_grabber->OnLButtonDown(keys, x - m_rcItem.left, y - m_rcItem.top);
}
void CPreviewVideoControl::OnMouseMove(UINT keys, int x, int y) {
  if (m_grabber) m_grabber->OnMouseMove(keys, x - m_rcItem.left, y - m_rcItem.top);
}
void CPreviewVideoControl::OnLButtonUp(UINT keys, int x, int y) {
  if (!m_grabber) return;
  m_grabber->OnLButtonUp(keys, x - m_rcItem.left, y - m_rcItem.top);
  // Asked after the release has been passed on, so the answer includes the finished stroke. The
  // host is told when it differs from m_drawState.
  const int state = m_grabber->GetDrawState();
  if (state != m_drawState) dui::PostMessage(m_hostWindow, kDrawStateMessage, static_cast<WPARAM>(state), 0);
}

// The pointer's look changes with the next cursor or mouse-move event, when ShowPickedCursor reads
// this.
void CPreviewVideoControl::SetLaser(bool on) { m_laser = on ? 1 : 0; }
