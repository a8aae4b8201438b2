// The preview popup's window procedure: engine results and events relayed to the scan window,
// every engine block given back once, the popup kept over the preview area.
#include "scanning/preview_camera_control.h"

#include <QWidget>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "foundation/conctrl_ini.h"
#include "foundation/image_files.h"
#include "foundation/logger.h"
#include "foundation/program_messages.h"
#include "foundation/public_data.h"
#include "foundation/text_lookup.h"
#include "scanning/camera_firmware.h"
#include "scanning/preview_camera_control_rules.h"

namespace {

// Turns the popup's window messages into camera calls, scan window updates and layout work.
// HandleMessage casts wParam or lParam back to the block the engine posted and passes it to a
// handler. The handlers take what they need before they free the block through the device, then
// tell the scan window by posted messages that carry a heap copy of the path. m_pScanWindow and
// m_pCamDevice can be null when a message arrives, so both are tested before use. m_nRecording
// decides whether the popup follows its container and whether recording progress is shown.
constexpr std::size_t kPathChars = 260;
// Upper limit on the records read from one result block, whatever count the message claims.
constexpr int kMaxResultRecords = 2;

// A zero-terminated text read no further than its field.
std::u16string BoundedPath(const char16_t* text) {
  // The length test comes before the read, so a field filled to its last character needs no
  // terminator: 260 non-zero characters give a text of 260. A null pointer is not handled here;
  // callers check first.
  std::size_t length = 0;
  while (length < kPathChars && text[length]) ++length;
  return std::u16string(text, length);
}

// A heap copy the receiver deletes with delete[].
char16_t* HeapCopy(const std::u16string& text) {
  // One element more than the text holds, since the copy below leaves the terminator out: 5
  // characters take 6 elements.
  auto* copy = new char16_t[text.size() + 1];
  std::copy(text.begin(), text.end(), copy);
  copy[text.size()] = u'\0';
  return copy;
}

// Searching backwards from position 0 can match only at the very start: "YHW1" passes, "xYHW" and
// an empty version do not.
bool StartsWithYhw(const std::string& version) { return version.rfind("YHW", 0) == 0; }

}  // namespace


LRESULT PreviewCameraControl::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case dui::WM_MOVE:
    case dui::WM_SIZE:
      // While a recording runs the popup keeps its place; otherwise it takes the container's
      // rectangle first and is then placed. Both messages still go on to the base class.
      if (m_pScanWindow && !m_nRecording) {
        if (dui::CControlUI* container = m_pScanWindow->FindScanControl(QStringLiteral("previewContainer")))
          SetPos(container->GetPos());
        PlacePreview();
      }
      return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    case dui::WM_CLOSE:
      // The close request is handed to the scan window and answered with 0, so the base class does
      // not see it and does no closing of its own here.
      CloseBarcodeWindow();
      if (m_pScanWindow) m_pScanWindow->CloseScanWindow(1);
      return 0;
    case dui::WM_TIMER:
      if (wParam == kTimerCameraOpen) {
        // Posted rather than called, so OpenCamera runs from a later message and not inside the
        // timer's.
        PostMessage(kMsgReopenDevice);
        return 0;
      }
      if (wParam == kTimerRecordingClock) {
        ShowRecordingTime();
        return 0;
      }
      if (wParam == kTimerDualPageOverlay) {
        if (m_pCamDevice) m_pCamDevice->TAVO_SetDualPageOverlay(4);
        // Killing the timer on its first tick makes it a one-shot, even when there was no device
        // to set the overlay on.
        dui::KillTimer(GetHWND(), kTimerDualPageOverlay);
        return 0;
      }
      break;
    case dui::WM_MOUSEMOVE:
    case dui::WM_LBUTTONDOWN:
    case dui::WM_LBUTTONUP:
    case dui::WM_LBUTTONDBLCLK:
    case dui::WM_RBUTTONUP: {
      // Without a device these mouse messages are swallowed, not passed to the base class.
      if (!m_pCamDevice) return 0;
      const int keys = static_cast<int>(wParam);
      const int x = dui::GET_X_LPARAM(lParam);
      const int y = dui::GET_Y_LPARAM(lParam);
      if (uMsg == dui::WM_MOUSEMOVE) m_pCamDevice->TAVO_OnMouseMove(keys, x, y);
      if (uMsg == dui::WM_LBUTTONDOWN) m_pCamDevice->TAVO_OnLButtonDown(keys, x, y);
      if (uMsg == dui::WM_LBUTTONUP) m_pCamDevice->TAVO_OnLButtonUp(keys, x, y);
      if (uMsg == dui::WM_RBUTTONUP) m_pCamDevice->TAVO_OnRButtonUp(keys, x, y);
      if (uMsg == dui::WM_LBUTTONDBLCLK || uMsg == dui::WM_RBUTTONUP) m_pCamDevice->TAVO_OnLButtonDblClk(keys, x, y);
      return 0;
    }
    case dui::WM_MOUSEWHEEL: {
      const QPoint point(dui::GET_X_LPARAM(lParam), dui::GET_Y_LPARAM(lParam));
      QWidget* popup = GetWidget();
      // Wheel messages carry screen coordinates, so the popup's rectangle is mapped to the screen
      // before the test. A wheel turn outside it, or without a device, gets the default handling.
      if (!m_pCamDevice || !popup || !QRect(popup->mapToGlobal(QPoint(0, 0)), popup->size()).contains(point)) break;
      m_pCamDevice->TAVO_OnMouseWheel(LOWORD(wParam), dui::GET_WHEEL_DELTA_WPARAM(wParam), point.x(), point.y());
      return 0;
    }
    case kMsgEngineFirstFrame: OnPreviewFrame(); return 0;
    case kMsgEngineRecording: OnRecordProgress(wParam); return 0;
    case kMsgEngineAudio:
      if (m_pCamDevice)
        m_pCamDevice->TAVO_OnAudioPacket(reinterpret_cast<QC_AUDIO_PACKET*>(wParam));
      else
        g_logger.LogError("%s[%d]device lost,memory overflow", __func__, __LINE__);
      return 0;
    case WM_IMAGE_PROCESS: OnProcessedImages(wParam, lParam); return 0;
    case kMsgEngineDeviceEvent: OnDeviceEvent(); return 0;
    case kMsgEngineFileResult: OnSourceSaved(wParam, lParam); return 0;
    case kMsgEngineCaptureTrigger: OnCaptureTrigger(); return 0;
    case kMsgReopenDevice: OpenCamera(); return 0;
    case kMsgEngineBarcodes: OnBarcodes(wParam, lParam); return 0;
    case kMsgCloseBarcodeWindow: OnBarcodeWindowClosed(); return 0;
    default: break;
  }
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void PreviewCameraControl::OnPreviewFrame() {
  QWidget* popup = GetWidget();
  // Runs on each frame message, and before the device test, so the wait dialog goes away even if
  // the device has been lost meanwhile.
  if (popup && popup->isVisible() && m_pScanWindow) m_pScanWindow->CloseWaitDialog();
  if (!m_pCamDevice) {
    g_logger.LogError("%s[%d]device lost,memory overflow", __func__, __LINE__);
    return;
  }
  // m_nFirstFrame lets the one-time set-up run on a single frame; the layout check runs on every
  // frame that finds a device.
  if (m_nFirstFrame) OnFirstFrame();
  KeepPreviewLayout();
}

void PreviewCameraControl::OnFirstFrame() {
  SetImageQualityLevel(g_conctrlIni.GetInt(u"Extend", u"IQ_LEVEL_SCANNER", 0));
  if (m_pScanWindow) {
    if (dui::CControlUI* button = m_pScanWindow->FindScanControl(QStringLiteral("StartRecording")))
      button->SetEnabled(true);
    m_pScanWindow->EnableRadioBtn(true);
  }
  if (CurrentScanStyle == 4) {
    const QString text = TranslateText(QStringLiteral("请放置正面，进行扫描"));
    ShowOverlayText(reinterpret_cast<const char16_t*>(text.utf16()));
  }
  // Cleared before the firmware is read, because the steps below can return early. Left set, a
  // failed read would repeat the whole set-up on the next frame.
  m_nFirstFrame = 0;
  if (ReadFwVersion(m_strFwVersion) != 0) {
    g_logger.LogError("[%s--%d]Can Not Read FW Version From Device", __func__, __LINE__);
    return;
  }
  g_logger.LogInfo("[%s--%d]FW Version:%s", __func__, __LINE__, m_strFwVersion.c_str());
  if (!StartsWithYhw(m_strFwVersion) || !m_pScanWindow) return;
  dui::CControlUI* focus = m_pScanWindow->FindScanControl(QStringLiteral("BtnAutoFocus"));
  // The automatic focus run needs firmware starting with "YHW" and a visible focus button;
  // otherwise the set-up ends here without the focus wait.
  if (!focus || !focus->IsVisible()) return;
  m_pScanWindow->ShowFocusWait();
  SetDeviceFocusMode(2, 0);
}

void PreviewCameraControl::KeepPreviewLayout() {
  if (m_pScanWindow) {
    dui::CControlUI* container = m_pScanWindow->FindScanControl(QStringLiteral("previewContainer"));
    dui::CControlUI* row = m_pScanWindow->FindScanControl(QStringLiteral("previewHor"));
    // Only top and bottom are compared. A container that has drifted from its row vertically is
    // laid out again through a WM_SIZE posted to the scan window, handled after this frame.
    if (container && row &&
        (container->GetPos().top != row->GetPos().top || container->GetPos().bottom != row->GetPos().bottom)) {
      container->SetFixedHeight(0);
      container->NeedUpdate();
      dui::PostMessage(m_pScanWindow->ScanWindowHandle(), dui::WM_SIZE);
    }
  }
  // A popup whose widget size differs from the control's own size posts itself WM_SIZE, which
  // leads back to PlacePreview unless a recording runs.
  if (QWidget* popup = GetWidget(); popup && (popup->width() != GetWidth() || popup->height() != GetHeight()))
    PostMessage(dui::WM_SIZE);
  NeedUpdate();
}

void PreviewCameraControl::OnRecordProgress(WPARAM wParam) {
  auto* progress = reinterpret_cast<QC_RECORD_PROGRESS*>(wParam);
  if (!progress) {
    g_logger.LogError("%s[%d] Image Process event got empty date!", __func__, __LINE__);
    return;
  }
  // The values are copied because the block is freed on the next line. Freeing comes before the
  // recording test, so a late report is given back too.
  const QC_RECORD_PROGRESS values = *progress;
  if (m_pCamDevice) m_pCamDevice->TAVO_Free(progress);
  // A report queued before the recording stopped would overwrite the label the stop left.
  if (!m_nRecording) return;
  m_nRecordedBytes = values.bytes;
  ShowRecordingTime();
}

void PreviewCameraControl::OnProcessedImages(WPARAM wParam, LPARAM lParam) {
  auto* records = reinterpret_cast<QC_IMAGE_RESULT*>(wParam);
  if (!records) {
    g_logger.LogError("%s[%d] Image Process event got empty date!", __func__, __LINE__);
    return;
  }
  // Keeps the loop inside the block: a count of 5 becomes 2 and a negative one 0.
  const int count = static_cast<int>(std::clamp<LPARAM>(lParam, 0, kMaxResultRecords));
  for (int i = 0; i < count && m_pScanWindow; ++i) {
    const QC_IMAGE_RESULT& record = records[i];
    const std::u16string path = BoundedPath(record.path);
    std::vector<ImageUnitCells>& pages = m_pScanWindow->ScannedPages();
    // The displayed file is tried first over all pages and the preview file only if that finds
    // nothing, so a page's own file wins over another page's preview.
    auto page = std::find_if(pages.begin(), pages.end(), [&](const ImageUnitCells& p) { return p.filePath == path; });
    if (page == pages.end())
      page = std::find_if(pages.begin(), pages.end(), [&](const ImageUnitCells& p) { return p.previewPath == path; });
    if (record.error != 0) {
      g_logger.LogError("%s[%d] Image Process event got error,error code is [%d]", __func__, __LINE__, record.error);
      // The scan window counts the failed result and drops the page, so its counters still meet.
      const LPARAM kind = record.error == CDLL_CamvexImp::QC_ERR_WRITE_FILE ? kResultNotWritten : kResultFailed;
      // The page is not erased here. The receiver needs it to find the capture by path, and it
      // gets the page's filePath even when the match was made by previewPath.
      if (page != pages.end())
        dui::PostMessage(m_pScanWindow->ScanWindowHandle(), kMsgCameraReopen9527,
                         reinterpret_cast<WPARAM>(HeapCopy(page->filePath)), kind);
      continue;
    }
    if (page == pages.end()) continue;
    // The sizes are those of the page's fields, so the record's fields must be at least as large
    // and laid out the same way.
    std::memcpy(&page->outline, &record.corners, sizeof page->outline);
    std::memcpy(&page->edges, &record.edges, sizeof page->edges);
    IMAGE_FILE_INFO info;
    GetImageInfo(&info, std::filesystem::path(page->filePath), 1);
    // The size is read from the file on disk and stored before the message is posted, so the
    // receiver finds it in the page.
    page->width = info.width;
    page->height = info.height;
    // The copy now belongs to the receiver. lParam carries the video flag in the place where a
    // failure carries its result kind.
    dui::PostMessage(m_pScanWindow->ScanWindowHandle(), kMsgCameraReopen9527,
                     reinterpret_cast<WPARAM>(HeapCopy(page->filePath)), page->isVideo);
  }
  // Freed once after the loop, since the records are read in place up to here.
  if (m_pCamDevice) m_pCamDevice->TAVO_Free(records);
}

void PreviewCameraControl::OnSourceSaved(WPARAM wParam, LPARAM lParam) {
  auto* saved = reinterpret_cast<char16_t*>(lParam);
  if (!saved) return;
  // Copied and freed before the scan window is tested, so a missing window does not keep the block
  // from going back.
  const std::u16string path = BoundedPath(saved);
  if (m_pCamDevice) m_pCamDevice->TAVO_Free(saved);
  if (!m_pScanWindow) return;
  std::vector<ImageUnitCells>& pages = m_pScanWindow->ScannedPages();
  // Zero means the source was saved. The page is then matched by file title rather than whole
  // path, and a path that fits no page is dropped without a message.
  if (wParam == 0) {
    const std::u16string title = CPublicData::GetFileTitle(path);
    const bool known = std::any_of(pages.begin(), pages.end(), [&](const ImageUnitCells& page) {
      return CPublicData::GetFileTitle(page.filePath) == title;
    });
    if (known)
      dui::PostMessage(m_pScanWindow->ScanWindowHandle(), WM_IMAGE_PROCESS, 0,
                       reinterpret_cast<LPARAM>(HeapCopy(path)));
    return;
  }
  const auto page = std::find_if(pages.begin(), pages.end(),
                                 [&](const ImageUnitCells& candidate) { return candidate.filePath == path; });
  // A source that failed to save takes its page out at once, and no message is posted. Here the
  // whole path must match.
  if (page != pages.end()) pages.erase(page);
  g_logger.LogError("[%s---%d]Image Process Error ,Error code is %d", __FILE__, __LINE__, static_cast<int>(wParam));
}

void PreviewCameraControl::OnCaptureTrigger() {
  if (!m_nCaptureTrigger || !m_pScanWindow) return;
  if (StartsWithYhw(m_strFwVersion)) {
    // The focus state is read afresh at each trigger. Any state but 1 drops the trigger; it is not
    // kept for later, so the user has to trigger again.
    GetDeviceFocusInfo(&m_nTypeAF, &m_nPositionAF, &m_nStateAF);
    if (m_nStateAF != 1) {
      g_logger.LogError("[%s]---[%d] Can Not Take Pic,Device Is Focusing,m_nStateAF = %d", __func__, __LINE__,
                        m_nStateAF);
      return;
    }
  }
  m_pScanWindow->CapturePage();
}
