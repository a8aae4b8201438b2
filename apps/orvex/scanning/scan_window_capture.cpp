// One capture in the scan window: the record, its unique names, the grab, and the pages it adds.
#include <dui/find_control.h>

#include <QApplication>

#include "foundation/page_list.h"
#include "foundation/program_globals.h"
#include "foundation/public_data.h"
#include "foundation/startup.h"
#include "scanning/page_capture.h"
#include "scanning/preview_camera_control.h"
#include "scanning/scan_window.h"

namespace {

constexpr int kFrontAndBackStyle = 4;

// The order has to match the fields of CapturePaths that set_paths reads back: display, base,
// source.
CapturePaths paths_of(const ImageUnitCells& page) { return {page.filePath, page.basePath, page.sourcePath}; }

void set_paths(ImageUnitCells& page, const CapturePaths& paths) {
  page.filePath = paths.display;
  page.basePath = paths.base;
  page.sourcePath = paths.source;
}

}  // namespace

CaptureNaming ScanPreviewWindow::Naming() const {
  // Built anew on each call, so a storage folder changed between two captures counts for the next
  // one.
  return CaptureNaming({g_appPaths.scanSaveFolder, g_appPaths.baseFolder, g_appPaths.sourcesFolder});
}

// A re-scan names the capture after the current page, so its files are replaced in place.
bool ScanPreviewWindow::NameRescan(ImageUnitCells& page, const std::u16string& timeName) {
  const CaptureNaming naming = Naming();
  const bool front_and_back = CurrentScanStyle == kFrontAndBackStyle;
  // The back side has no page of its own to replace yet, so it gets a fresh time name. Returning
  // here also keeps the front side in the result list, which is cleared further down.
  if (front_and_back && SynthesisSide != 0) {
    set_paths(page, naming.NameCapture(timeName, false, CaptureLayout::kSingle, m_results.PageTitles()).front());
    return true;
  }
  const int current = g_nCurrentPage.load();
  std::optional<ImageUnitCells> current_page =
      current >= 0 ? g_vecImageUnits.copy(static_cast<std::size_t>(current)) : std::nullopt;
  if (!current_page || current_page->filePath.empty()) return false;
  // A front side falls back to the time name, any other style to the title of the page being
  // replaced.
  const std::u16string fallback = front_and_back ? timeName : CPublicData::GetFileTitle(current_page->filePath);
  set_paths(page, naming.RescanPaths(paths_of(*current_page), fallback));
  // Drops what an earlier attempt left, so the re-scan hands back only its own pages.
  m_results.Pages().clear();
  return true;
}

// Picks the title, then the layout, then the paths that follow from both. The camera control is
// used unchecked here; CapturePage has already tested it.
CaptureLayout ScanPreviewWindow::NameCapture(ImageUnitCells& first, ImageUnitCells& second,
                                             const std::u16string& timeName) {
  const CaptureNaming naming = Naming();
  const std::vector<std::u16string> taken = m_results.PageTitles();
  std::u16string title;
  auto* by_barcode = dui::FindControlAs<dui::COptionUI>(m_pm, u"BtnBarcodeSelectNameFile");
  // A barcode names the file only when the option is selected and a code was read; the first code
  // counts. An empty title falls back to the time name.
  if (by_barcode && by_barcode->IsSelected() && !m_pCameraControl->BarcodeTexts().empty()) {
    title = naming.BarcodeTitle(m_pCameraControl->BarcodeTexts().front(), taken);
  }
  const bool is_time_name = title.empty();
  if (is_time_name) title = timeName;
  CaptureLayout layout = CaptureLayout::kSingle;
  // The split is tested first and wins: style 1 with nPageSplit 2 and bMultiTarget 1 gives a split
  // pair, not a multi-target layout.
  if (CurrentScanStyle == 1 && SCAN_OPTIONS.nPageSplit != 0) {
    layout = CaptureLayout::kSplitPair;
  } else if (SCAN_OPTIONS.bMultiTarget == 1) {
    layout = CaptureLayout::kMultiTarget;
  }
  const std::vector<CapturePaths> paths = naming.NameCapture(title, is_time_name, layout, taken);
  set_paths(first, paths.front());
  if (paths.size() > 1) {
    // The second half starts as a copy of the first, so both carry the same capture settings and
    // differ only in their paths.
    second = first;
    set_paths(second, paths[1]);
  }
  return layout;
}

void ScanPreviewWindow::CapturePage() {
  if (!m_pCameraControl) return;
  EnableRadioBtn(false);
  if (m_nBuzzer) QApplication::beep();
  const std::u16string time_name = CaptureTimeName(CaptureTimeNow());
  CaptureSettings settings;
  settings.dpi = CPublicData::GetScanDpi(0, g_maxCaptureWidth, 0);
  settings.scanStyle = CurrentScanStyle;
  settings.colorMode = CurrentColorMode;
  // Read before FreshSynInfo turns the side over, so the record carries the side now being
  // captured.
  settings.synthesisSide = SynthesisSide;
  settings.options = SCAN_OPTIONS;
  settings.storageQuality = g_nStorageQuality;
  settings.overseasDevice = g_bOverseasDevice != 0;
  settings.rotateAngle = m_pCameraControl->RotateAngle();
  ImageUnitCells first = MakeCaptureRecord(settings);
  ImageUnitCells second;
  CaptureLayout layout = CaptureLayout::kSingle;
  bool named = true;
  // A re-scan keeps the single layout, so it takes the plain grab below and adds one page.
  if (!m_strRescan.empty()) {
    named = NameRescan(first, time_name);
  } else {
    layout = NameCapture(first, second, time_name);
  }
  int grabbed = 0;
  int targets = 0;
  if (named) {
    if (layout == CaptureLayout::kSplitPair) {
      grabbed = m_pCameraControl->GetStillPic(first.filePath, second.filePath);
    } else if (layout == CaptureLayout::kMultiTarget && CurrentScanStyle == 2) {
      grabbed = m_pCameraControl->GetStillPic(first.filePath, &targets);
    } else {
      grabbed = m_pCameraControl->GetStillPic(first.filePath);
    }
  }
  FreshSynInfo(false);
  // Only 1 counts as a successful grab; 0 also covers the case where naming failed and no grab was
  // tried.
  if (grabbed == 1) {
    AddCapturedPages(first, second, layout, targets);
  } else {
    TellCaptureNotTaken(named ? m_pCameraControl->LastGrabError() : -1);
  }
  dui::SetTimer(GetHWND(), kTimerEnableAfterCapture, kEnableAfterCaptureMs);
}

void ScanPreviewWindow::AddCapturedPages(const ImageUnitCells& first, const ImageUnitCells& second,
                                         CaptureLayout layout, int targets) {
  std::vector<ImageUnitCells>& pages = m_results.Pages();
  const auto listed = [&](const std::u16string& path) {
    // An empty path never counts as listed, so the unused second record of a single capture does
    // not block the first.
    return !path.empty() &&
           std::any_of(pages.begin(), pages.end(), [&](const ImageUnitCells& page) { return page.filePath == path; });
  };
  if (listed(first.filePath) || listed(second.filePath)) return;
  if (layout == CaptureLayout::kMultiTarget && CurrentScanStyle == 2 && targets > 0) {
    const CaptureNaming naming = Naming();
    // Pages are numbered from 1: three targets add pages 1, 2 and 3, and the record they are
    // copied from is not listed itself.
    for (int k = 1; k <= targets; ++k) {
      ImageUnitCells target = first;
      set_paths(target, naming.TargetPage(paths_of(first), k));
      if (!listed(target.filePath)) pages.push_back(std::move(target));
    }
    return;
  }
  // A multi-target capture that reported no targets also lands here and is added as one page.
  pages.push_back(first);
  if (layout == CaptureLayout::kSplitPair) pages.push_back(second);
}

// Front and back: every capture of the style turns the side over.
void ScanPreviewWindow::FreshSynInfo(bool keep) {
  if (CurrentScanStyle != kFrontAndBackStyle) return;
  // With keep false, side 0 becomes 1 after the front, and side 1 goes back to 0 after the back,
  // which also frees the "SynthSetting" control.
  if (SynthesisSide == 1 && !keep) {
    if (dui::CControlUI* setting = m_pm.FindControl(QStringLiteral("SynthSetting"))) setting->SetEnabled(true);
    SynthesisSide = 0;
    return;
  }
  if (!keep) SynthesisSide = 1;
  for (dui::COptionUI* option : m_colorOptions) option->SetEnabled(false);
  // The storage folder is locked between the two sides, so front and back are saved under the same
  // one.
  if (m_pSetPath) m_pSetPath->SetEnabled(false);
}
