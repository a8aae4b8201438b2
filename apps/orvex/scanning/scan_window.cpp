// The scan window: skin, camera control, layout, wait popups, closing and the hand-back.
#include "scanning/scan_window.h"

#include <dui/find_control.h>
#include <win/text.h>

#include <chrono>
#include <thread>

#include "foundation/app_paths.h"
#include "foundation/controls/preview_strip.h"
#include "foundation/device_files.h"
#include "foundation/flash_popup.h"
#include "foundation/image_files.h"
#include "foundation/logger.h"
#include "foundation/message_box.h"
#include "foundation/page_list.h"
#include "foundation/program_globals.h"
#include "foundation/program_messages.h"
#include "foundation/text_lookup.h"
#include "foundation/wait_dialog.h"
#include "online/settings_dialog.h"
#include "scanning/focus_change.h"
#include "scanning/preview_camera_control.h"
#include "scanning/preview_strip_view.h"

namespace {

// BusyMessage waits this long between pausing the preview and putting up its message box.
constexpr int kBusyPauseMs = 200;
// Where the wait popup covers the camera picture: inside "previewHor", 5 px in from each side.
constexpr int kWaitPopupLeft = 171;
constexpr int kWaitPopupTop = 45;
constexpr int kWaitPopupShrink = 10;

// Blocks the calling thread, so a pause taken on the window's own thread also holds up its
// messages; keep the values short.
void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// The scan mode is read once, here: a later change of g_nScanMode does not alter how m_results was
// set up. The file check captures owner by value, so it does not depend on this window's members.
ScanPreviewWindow::ScanPreviewWindow(ScanHostWindow* owner)
    : m_pOwner(owner),
      m_strStorageAtOpen(g_appPaths.scanSaveFolder),
      m_stripView(std::make_unique<PreviewStripView>()),
      m_results(m_stripView.get(), g_appPaths.baseFolder, g_nScanMode.load() == kScanReplaceCurrent,
                [owner](const std::u16string& path, const char* callInfo) {
                  // Without an owner there is nobody to ask, and the check answers 0.
                  return owner ? owner->CheckFileValidityWithWndMsg(path, callInfo) : 0;
                }) {}

ScanPreviewWindow::~ScanPreviewWindow() { CloseFocusPopup(10); }

QString ScanPreviewWindow::GetWindowClassName() const { return QStringLiteral("ScanPreviewWindow"); }
QString ScanPreviewWindow::GetSkinFolder() { return QStringLiteral("skin/Language_Other/"); }
QString ScanPreviewWindow::GetSkinFile() { return QStringLiteral("PreviewDialogHigh.xml"); }

// The tag is compared without regard to case. Null for any other tag says that this window has no
// control of its own for it.
dui::CControlUI* ScanPreviewWindow::CreateControl(const QString& className) {
  if (className.compare(QLatin1String(kPreviewListTag), Qt::CaseInsensitive) == 0) return new CMyDuiPreviewListUI;
  return nullptr;
}

LRESULT ScanPreviewWindow::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  const LRESULT result = WindowImplBase::OnCreate(uMsg, wParam, lParam, bHandled);
  // A non-zero result from the base ends creation before the device limits and the full-screen
  // step.
  if (result != 0) return result;
  // The skin name is the same one GetSkinFile returns.
  CPublicData::ApplyDeviceUILimit(u"PreviewDialogHigh.xml", &m_pm, &g_vecDeviceUILimit);
  FullScreen();
  return result;
}

// ScanWindowLink.
HWND ScanPreviewWindow::ScanWindowHandle() const { return GetHWND(); }
void ScanPreviewWindow::CloseScanWindow(UINT code) { Close(code); }
dui::CControlUI* ScanPreviewWindow::FindScanControl(const QString& name) { return m_pm.FindControl(name); }
// Hands out the result list itself, not a copy, so what a caller changes is what OnFinalMessage
// later works through.
std::vector<ImageUnitCells>& ScanPreviewWindow::ScannedPages() { return m_results.Pages(); }
PreviewCameraControl* ScanPreviewWindow::CameraControl() { return m_pCameraControl; }

// No camera control counts as idle, so OnClose is not held up when the control was never made or
// is already gone.
bool ScanPreviewWindow::IsCameraIdle() const { return !m_pCameraControl || m_pCameraControl->IsIdle(); }

void ScanPreviewWindow::CreateCameraControl() {
  auto* container = dui::FindControlAs<dui::CContainerUI>(m_pm, u"previewContainer");
  if (!container) return;
  // An earlier control leaves the container before the new one is made, so the container holds one
  // camera control at a time.
  if (m_pCameraControl) container->Remove(m_pCameraControl);
  // The control gets the address of the counters inside m_results, so both sides see the same
  // numbers, and the control must not outlive m_results.
  m_pCameraControl = new PreviewCameraControl(&m_results.Counters(), GetHWND());
  m_pCameraControl->SetScanWindow(this);
  container->Add(m_pCameraControl);
  SetPreviewAspect(4, 3);
}

// Fits an a:b picture into "previewHor" by width first, then by height if that is too tall. For
// 4:3 in a row of 1000 x 600, the width gives 3 * (1000 / 4) = 750, more than 600, so the height
// becomes 600 and the width 600 * 4 / 3 = 800. A missing control or a side of zero or less changes
// nothing, which also keeps the division by a and b valid.
void ScanPreviewWindow::SetPreviewAspect(int a, int b) {
  dui::CControlUI* row = m_pm.FindControl(QStringLiteral("previewHor"));
  dui::CControlUI* column = m_pm.FindControl(QStringLiteral("previewVer"));
  dui::CControlUI* container = m_pm.FindControl(QStringLiteral("previewContainer"));
  if (!row || !column || !container || a <= 0 || b <= 0) return;
  int width = row->GetWidth();
  const int available = row->GetHeight();
  // Dividing first drops the remainder: a width of 1003 at 4:3 gives 250 * 3 = 750.
  int height = b * (width / a);
  if (height > available) {
    height = available;
    width = available * a / b;
  }
  column->SetFixedWidth(width);
  container->SetFixedHeight(height);
}

// The picture keeps 4:3 inside what the title bar and the capture bar leave of the window.
LRESULT ScanPreviewWindow::OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  // Every size message except a minimize puts the window back to full screen before anything is
  // measured.
  if (wParam != dui::SIZE_MINIMIZED) {
    FullScreen();
    ShowWindow(true, false);
  }
  dui::CControlUI* container = m_pm.FindControl(QStringLiteral("previewContainer"));
  dui::CControlUI* row = m_pm.FindControl(QStringLiteral("previewHor"));
  if (m_pm.GetRoot() && container && row) {
    // Measured in the layout of the new size: the controls still have the places of the size before
    // (a window going full screen kept the narrow picture of its start-up size, stretched upright).
    m_pm.NeedUpdate();
    m_pm.UpdateLayout();
    int width = row->GetWidth();
    const RECT window = GetWindowRect();
    // Starts from the whole window height and takes off the two bands; a band the skin lacks takes
    // nothing.
    int free_height = window.bottom - window.top;
    for (const char16_t* name : {u"background", u"tool_bar"}) {
      if (dui::CControlUI* band = m_pm.FindControl(QString::fromUtf16(name))) free_height -= band->GetHeight();
    }
    // A fixed height of 0 hands the row's height back to the layout, so an old fixed value cannot
    // keep it taller than the free space.
    if (free_height < row->GetHeight()) row->SetFixedHeight(0);
    // With 900 px free, a row 1920 wide would need 1920 / 4 * 3 = 1440, so the width drops to 900
    // * 4 / 3 = 1200. A row 1100 wide needs 825 and keeps its width.
    if (free_height < width / 4 * 3) width = free_height * 4 / 3;
    if (dui::CControlUI* column = m_pm.FindControl(QStringLiteral("previewVer"))) column->SetFixedWidth(width);
    // Drops the fixed height SetPreviewAspect may have set, so the container follows the column
    // again.
    container->SetFixedHeight(0);
    container->NeedUpdate();
    if (dui::CControlUI* bar = m_pm.FindControl(QStringLiteral("tool_bar"))) bar->NeedUpdate();
    // Posted, not sent: the camera control handles the new size from the queue instead of in the
    // middle of this layout work.
    if (m_pCameraControl) dui::PostMessage(m_pCameraControl->GetHWND(), uMsg, wParam, lParam);
  }
  // Left unhandled so that the usual size processing still runs.
  bHandled = false;
  return 0;
}

LRESULT ScanPreviewWindow::OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if (m_pPreviewList) {
    // The wheel movement is the signed high word of wParam. The 16-bit cast keeps the sign: 0xFF88
    // becomes -120, where a plain int would read 65416 and scroll the wrong way.
    const auto delta = static_cast<std::int16_t>((wParam >> 16) & 0xFFFF);
    if (delta < 0) {
      // One message moves one page whatever the size of the movement.
      m_pPreviewList->ScrollPageDown();
    } else {
      m_pPreviewList->ScrollPageUp();
    }
  }
  return WindowImplBase::OnMouseWheel(uMsg, wParam, lParam, bHandled);
}

// The camera control's popup lives inside this window's widget: the control, its engine and its
// popup go before the widget takes the popup with it.
LRESULT ScanPreviewWindow::OnDestroy(UINT, WPARAM, LPARAM, bool& bHandled) {
  if (m_pCameraControl) {
    // The timer belongs to the camera control's handle, so it is stopped while the control still
    // exists to give that handle.
    dui::KillTimer(m_pCameraControl->GetHWND(), kTimerCameraOpen);
    if (auto* container = dui::FindControlAs<dui::CContainerUI>(m_pm, u"previewContainer")) {
      container->Remove(m_pCameraControl);
    }
    // Cleared even when the container was not found, so the null checks elsewhere treat the camera
    // as gone.
    m_pCameraControl = nullptr;
  }
  bHandled = false;
  return 0;
}

// A busy camera keeps the window open: a page still waits for its result, or a recording runs.
void ScanPreviewWindow::BusyMessage() {
  if (m_pCameraControl) m_pCameraControl->PausePreview(true);
  pause_ms(kBusyPauseMs);
  // A running recording decides the text, even if pages are waiting for results too.
  const bool recording = m_pCameraControl && m_pCameraControl->IsRecording();
  DuiMessageBox(GetHWND(), TranslateText(recording ? QStringLiteral("录像中") : QStringLiteral("处理中，请稍后！")),
                QString(), 0, 0, 0);
  if (m_pCameraControl) m_pCameraControl->PausePreview(false);
}

// A busy camera refuses the close. Otherwise recording stops first, then the settings dialog and
// the wait popup close, and the camera control is closed last, before the window's own closing
// goes on.
LRESULT ScanPreviewWindow::OnClose(UINT, WPARAM, LPARAM, bool& bHandled) {
  if (!IsCameraIdle()) {
    BusyMessage();
    // Marking the message handled keeps the default close from destroying the window.
    bHandled = true;
    return 0;
  }
  if (m_pCameraControl) m_pCameraControl->StopRecord();
  CloseSettingsDialog();
  CloseWaitDialog();
  // Sent, not posted, so the camera control has dealt with its close before this window goes
  // further.
  if (m_pCameraControl) dui::SendMessage(m_pCameraControl->GetHWND(), dui::WM_CLOSE);
  bHandled = false;
  return 0;
}

void ScanPreviewWindow::OnFinalMessage(HWND hWnd) {
  std::vector<ImageUnitCells>& pages = m_results.Pages();
  g_logger.LogInfo("[%s--%d]Return to Mainwindow, Scanned File Count = %d", "ScanPreviewWindow::OnFinalMessage",
                   __LINE__, static_cast<int>(pages.size()));
  if (m_pOwner) m_pOwner->DisableCloseButton();
  // Only an append scan that captured something moves the current page: with 10 pages in the list
  // it becomes 10, the index just past the last one.
  if (g_nScanMode.load() == kScanAppend && !pages.empty()) {
    g_nCurrentPage = static_cast<int>(g_vecImageUnits.size());
  }
  for (ImageUnitCells& page : pages) {
    // A recording has no JPEG files to stamp with a resolution.
    if (page.isVideo) continue;
    // -1 means no custom resolution is set, and the page keeps the dpi of its capture record.
    if (g_nCustomResolution != -1) page.dpi = g_nCustomResolution;
    for (const std::u16string* path : {&page.basePath, &page.filePath}) {
      SetTavoJpegDpi(std::filesystem::path(win::utf16_to_utf8(*path)), page.dpi);
    }
  }
  WindowImplBase::OnFinalMessage(hWnd);
}

// The wait popups.

void ScanPreviewWindow::ShowWaitPopup(const QString& skinFile, const QString& name) {
  // Both wait popups use this one pointer, so showing either replaces the one before.
  m_pWaitDialog = std::make_unique<CWaitDialog>(skinFile);
  m_pWaitDialog->Create(GetHWND(), name, dui::WS_POPUP, dui::WS_EX_TOOLWINDOW | dui::WS_EX_TOPMOST);
  m_pWaitDialog->CenterWindow();
  m_pWaitDialog->ShowWindow(true, false);
  const RECT window = GetWindowRect();
  // Without the row the popup stays centred, as CenterWindow left it.
  if (dui::CControlUI* row = m_pm.FindControl(QStringLiteral("previewHor"))) {
    m_pWaitDialog->SetWindowPos(window.left + kWaitPopupLeft, window.top + kWaitPopupTop,
                                row->GetWidth() - kWaitPopupShrink, row->GetHeight() - kWaitPopupShrink);
  }
  // The storage folder stays locked until CloseWaitDialog has EnableSetPathWhenIdle decide again.
  if (m_pSetPath) m_pSetPath->SetEnabled(false);
}

void ScanPreviewWindow::ShowWaitDialog() {
  for (dui::COptionUI* rotation : {m_pRotateLeft, m_pRotateRight}) {
    if (!rotation) continue;
    rotation->Selected(false, false);
    rotation->SetEnabled(false);
  }
  // The 150 ms pause is spent only if a focus popup was open.
  CloseFocusPopup(150);
  ShowWaitPopup(QStringLiteral("WaitDialog.xml"), QStringLiteral("pWaitDialog"));
}

void ScanPreviewWindow::ShowSwitchWait() {
  ShowWaitPopup(QStringLiteral("ExchangeModelDialog.xml"), QStringLiteral("ExchangeModelDialog"));
}

void ScanPreviewWindow::CloseWaitDialog() {
  {
    // The lock covers just the closing and freeing of the popup and is released before the path
    // button is updated. Calling this with no popup open is harmless and still updates the button.
    std::lock_guard lock(m_waitDialogLock);
    if (m_pWaitDialog) {
      if (m_pWaitDialog->GetHWND()) m_pWaitDialog->SendMessage(dui::WM_CLOSE);
      m_pWaitDialog.reset();
    }
  }
  // The storage folder may change only in an append scan, and only while no page is half done.
  EnableSetPathWhenIdle();
}

bool ScanPreviewWindow::IsWaitDialogShown() const { return m_pWaitDialog != nullptr; }

void ScanPreviewWindow::EnableGetPhoto(bool enable) {
  if (m_pGetPhoto) m_pGetPhoto->SetEnabled(enable);
  m_pm.Invalidate();
}

void ScanPreviewWindow::SetRecordingTime(const QString& text) {
  if (dui::CControlUI* label = m_pm.FindControl(QStringLiteral("labRecordingTime"))) {
    label->SetText(text);
    label->NeedUpdate();
  }
}

// The focus popup and the settings dialog.

void ScanPreviewWindow::ShowFocusWait() {
  // Clears an earlier popup and its timer first, so repeated calls leave one popup and one poll
  // running.
  CloseFocusPopup(10);
  OpenFocusChange(m_pFocusPopup, m_pCameraControl ? m_pCameraControl->GetHWND() : GetHWND());
  dui::SetTimer(GetHWND(), kTimerFocusPoll, kFocusPollMs);
}

void ScanPreviewWindow::CloseFocusPopup(int pauseMs) {
  // The poll stops before the popup closes, and even when there is no popup. The handle is tested
  // because the destructor also comes through here.
  if (GetHWND()) dui::KillTimer(GetHWND(), kTimerFocusPoll);
  if (!m_pFocusPopup) return;
  CloseFocusChange(m_pFocusPopup);
  pause_ms(pauseMs);
}

void ScanPreviewWindow::CloseSettingsDialog() {
  if (m_pSettingDialog && m_pSettingDialog->GetHWND()) m_pSettingDialog->SendMessage(dui::WM_CLOSE);
}
