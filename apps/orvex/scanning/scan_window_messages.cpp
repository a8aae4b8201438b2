// The scan window's own messages and timers: the engine's two answers, the aspect choice,
// the close and capture requests, and the one-second re-enable after a capture.
#include <camvex/camvex.h>
#include <dui/find_control.h>

#include <QWidget>
#include <algorithm>

#include "foundation/flash_popup.h"
#include "foundation/page_list.h"
#include "foundation/program_messages.h"
#include "foundation/text_lookup.h"
#include "scanning/camera_firmware.h"
#include "scanning/exposure_choice.h"
#include "scanning/posted_text.h"
#include "scanning/preview_camera_control.h"
#include "scanning/scan_state.h"
#include "scanning/scan_window.h"

namespace {

// Handles the scan window's own messages and its two timers, and passes the rest to the base
// class. For each capture the engine's answers arrive as posted text holding a path: one when the
// source picture is saved, one with the result. Both are matched to their capture by m_results,
// after which the counters and the folder button are refreshed. Captures that failed and exposure
// changes that were refused are reported through one tip popup over the preview, which does not
// stop the scanning.
constexpr char kBackPrompt[] = "请放置反面，再次扫描";
constexpr char kFrontPrompt[] = "请放置正面，进行扫描";

// The tip that a capture was not processed: long enough to read beside the scanning.
constexpr int kFailureTipSeconds = 6;
constexpr int kFailureTipEffect = 23;
constexpr int kFailureTipWidth = 560;
constexpr int kFailureTipHeight = 56;
constexpr int kFailureTipTop = 40;

}  // namespace

// A case that returns 0 has fully handled its message; one that breaks lets the base class see it
// too.
LRESULT ScanPreviewWindow::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_IMAGE_PROCESS: OnSourceSavedMessage(lParam); return 0;
    case kMsgCameraReopen9527: OnResultMessage(wParam, lParam); return 0;
    case kMsgAspectChosen: OnAspectChosen(wParam); return 0;
    case kMsgExposureChosen: OnExposureChosen(lParam); return 0;
    case kMsgScanWindowInternal2: CapturePage(); return 0;
    case kMsgScanWindowInternal1:
      for (dui::CControlUI* style :
           {static_cast<dui::CControlUI*>(m_pSinglePage), static_cast<dui::CControlUI*>(m_pAreaScansPage),
            static_cast<dui::CControlUI*>(m_pSrcPage)}) {
        if (style) style->SetEnabled(true);
      }
      return 0;
    case kMsgScanWindowInternal5861: Close(1); return 0;
    case dui::WM_MOVE:
      // The move is passed on to the camera control's window and, through the break, still reaches
      // the base class.
      if (m_pCameraControl && m_pCameraControl->GetHWND()) {
        dui::PostMessage(m_pCameraControl->GetHWND(), uMsg, wParam, lParam);
      }
      break;
    case dui::WM_TIMER:
      // Only these two timers belong here; any other id goes to the base class.
      if (wParam == kTimerEnableAfterCapture || wParam == kTimerFocusPoll) {
        OnTimer(wParam);
        return 0;
      }
      break;
    default: break;
  }
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

void ScanPreviewWindow::OnSourceSavedMessage(LPARAM lParam) {
  // Taken before the early returns, so even a message that leads to nothing has had its text
  // collected.
  const std::u16string path = TakePostedText(static_cast<std::uintptr_t>(lParam));
  if (!m_pCameraControl) return;
  const SourceSavedOutcome outcome = m_results.OnSourceSaved(path);
  if (!outcome.matched) return;
  // A saved video only makes the stop button usable again; it is not a page, so the counters and
  // side prompts are left alone.
  if (outcome.is_video) {
    if (m_pStopRecording) m_pStopRecording->SetEnabled(true);
    return;
  }
  UpdateCounters();
  if (outcome.prompt != SidePrompt::kNone) {
    const char* prompt = outcome.prompt == SidePrompt::kPlaceBack ? kBackPrompt : kFrontPrompt;
    m_pCameraControl->ShowOverlayText(TranslateText(QString::fromUtf8(prompt)).toStdU16String().c_str());
  }
}

void ScanPreviewWindow::OnResultMessage(WPARAM wParam, LPARAM lParam) {
  // Here the path comes in wParam and lParam carries the result code, whereas the source-saved
  // message has its path in lParam.
  const std::u16string path = TakePostedText(static_cast<std::uintptr_t>(wParam));
  const ResultOutcome outcome = m_results.OnResult(path, static_cast<int>(lParam));
  if (!outcome.matched) return;
  UpdateCounters();
  // A page that could not be written is reported as such even if the outcome is also marked
  // failed, so at most one tip appears for a result.
  if (outcome.not_written) {
    ShowCaptureTip(QStringLiteral("页面未保存"), QStringLiteral("未保存：页面无法写入（磁盘已满或没有写入权限）。"));
  } else if (outcome.failed) {
    TellCaptureNotProcessed(outcome.failedStyle);
  }
}

void ScanPreviewWindow::TellCaptureNotProcessed(int scanStyle) {
  ShowCaptureTip(QStringLiteral("拍摄未处理"), scanStyle == 1
                                                   ? QStringLiteral("未处理：画面中未找到书本的两页，请重新拍摄。")
                                                   : QStringLiteral("未处理：画面中未找到页面，请重新拍摄。"));
}

// The engine took no picture: the capture is not counted, and the user learns why.
void ScanPreviewWindow::TellCaptureNotTaken(int engineError) {
  QString reason = QStringLiteral("未拍摄：相机未能拍下照片，请重新拍摄。");
  if (engineError == CDLL_CamvexImp::QC_ERR_OPEN_FILE || engineError == CDLL_CamvexImp::QC_ERR_WRITE_FILE) {
    reason = QStringLiteral("未拍摄：照片无法保存（磁盘已满或没有写入权限）。");
  } else if (engineError == CDLL_CamvexImp::QC_ERR_NULL_ARGUMENT) {
    reason = QStringLiteral("未拍摄：相机还没有画面，请稍后再拍。");
  }
  ShowCaptureTip(QStringLiteral("未拍摄"), reason);
}

// Over the camera's picture for a few seconds, so that scanning goes on: what became of the
// capture, and what to do about it.
void ScanPreviewWindow::ShowCaptureTip(const QString& title, const QString& reason) {
  // Assigning the new popup destroys the previous one, so at most one tip exists and a newer
  // message replaces an older one at once.
  m_failureTip = std::make_unique<CFlashPopup>();
  m_failureTip->SetContent(kFailureTipSeconds, kFailureTipEffect, QStringLiteral("../FlashTip.png"),
                           TranslateText(reason));
  if (!m_failureTip->Create(GetHWND(), TranslateText(title), dui::UI_WNDSTYLE_DIALOG, 0)) return;
  const dui::CControlUI* preview = m_pm.FindControl(QStringLiteral("previewContainer"));
  const RECT area = preview ? preview->GetPos() : RECT{0, 0, GetWidget()->width(), GetWidget()->height()};
  // The tip is centred and never wider than the preview. For an area from 100 to 500 the width is
  // 400 and x is (600 - 400) / 2 = 100; from 0 to 1000 it is 560 and x is 220.
  const int width = std::min(kFailureTipWidth, static_cast<int>(area.right - area.left));
  const QPoint origin =
      GetWidget()->mapToGlobal(QPoint((area.left + area.right - width) / 2, area.top + kFailureTipTop));
  m_failureTip->SetWindowPos(origin.x(), origin.y(), width, kFailureTipHeight);
  m_failureTip->ShowWindow(true, false);
}

// The re-enable timer stops itself on its first tick, so it acts once per start. The focus poll
// repeats on YHW firmware until the state reads 1, then stops and closes the popup.
void ScanPreviewWindow::OnTimer(UINT_PTR id) {
  if (id == kTimerEnableAfterCapture) {
    EnableRadioBtn(true);
    dui::KillTimer(GetHWND(), kTimerEnableAfterCapture);
    return;
  }
  if (!m_pCameraControl || m_pCameraControl->FirmwareVersion().rfind("YHW", 0) != 0) return;
  int type = 0;
  int position = 0;
  int state = 0;
  GetDeviceFocusInfo(&type, &position, &state);
  if (state != 1) return;
  dui::KillTimer(GetHWND(), kTimerFocusPoll);
  CloseFocusPopup(150);
}

// Shows the totals m_results keeps rather than counting here, so it can be called at any time, as
// the style handlers do.
void ScanPreviewWindow::UpdateCounters() {
  const ScanCaptureCounters& counters = m_results.Counters();
  if (m_pCountHandle) m_pCountHandle->SetText(QString::number(counters.PageResultCount));
  if (m_pCountScan) m_pCountScan->SetText(QString::number(counters.PageSourceCount));
  EnableSetPathWhenIdle();
}

// Only an append scan may change its folder, and only while no page is half done.
void ScanPreviewWindow::EnableSetPathWhenIdle() {
  // A wait popup means the camera is still opening; the button then keeps its present state, as it
  // does outside an append scan.
  if (g_nScanMode.load() != kScanAppend || m_pWaitDialog || !m_pSetPath) return;
  const ScanCaptureCounters& counters = m_results.Counters();
  m_pSetPath->SetEnabled(counters.AllAnswered());
}

// 1414 from the aspect popup: 1 is 4:3, 2 is 16:9, 0 no choice.
void ScanPreviewWindow::OnAspectChosen(WPARAM wParam) {
  // Cleared for every answer, including 0, which otherwise leaves the recording size and the
  // buttons as they were.
  m_bAspectPopupOpen = false;
  dui::CControlUI* four_three = m_pm.FindControl(QStringLiteral("4to3"));
  dui::CControlUI* sixteen_nine = m_pm.FindControl(QStringLiteral("16to9"));
  if (wParam == 1) {
    RecordWidth = 1600;
    RecordHeight = 1200;
    // Only the button of the ratio in force is shown. The size is set regardless, but the buttons
    // are swapped only when the chosen one is hidden.
    if (four_three && !four_three->IsVisible()) {
      four_three->SetVisible(true);
      if (sixteen_nine) sixteen_nine->SetVisible(false);
    }
  } else if (wParam == 2) {
    RecordWidth = 1920;
    RecordHeight = 1080;
    if (sixteen_nine && !sixteen_nine->IsVisible()) {
      if (four_three) four_three->SetVisible(false);
      sixteen_nine->SetVisible(true);
    }
  }
}

// 1393 from the exposure popup: lParam the chosen option's name, valid only during the call.
void ScanPreviewWindow::OnExposureChosen(LPARAM lParam) {
  const auto* option = reinterpret_cast<const char16_t*>(lParam);
  // A null pointer and a name that stands for no choice both end as kNone, and the handler returns
  // without a tip.
  const ExposureChoice choice = option ? ExposureChoiceOf(option) : ExposureChoice::kNone;
  if (choice == ExposureChoice::kNone) return;
  // The tip below appears when the camera control refuses the change, and also when there is no
  // control at all.
  if (m_pCameraControl && m_pCameraControl->ChangeExposure(choice)) return;
  ShowCaptureTip(QStringLiteral("曝光未改变"), QStringLiteral("曝光未改变：这台相机的曝光无法调节。"));
}
