// Opening the scan window from the main window.
#include "scanning/scan_opener.h"

#include <win/text.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "foundation/message_box.h"
#include "foundation/page_list.h"
#include "foundation/program_globals.h"
#include "foundation/public_data.h"
#include "foundation/text_lookup.h"
#include "scanning/scan_state.h"
#include "scanning/scan_window.h"

namespace {

// Runs the scan window modally for the main window and collects the pages it leaves.
// RunScanPreview checks for a camera, sets the global scan mode, shows the window, and passes its
// pages through HandOverScannedPages, which keeps those whose file exists.
constexpr UINT kOverlappedWindow =
    dui::WS_CAPTION | dui::WS_SYSMENU | dui::WS_THICKFRAME | dui::WS_MINIMIZEBOX | dui::WS_MAXIMIZEBOX;
constexpr UINT kWindowEdge = 0x00000100;
constexpr int kCloseWaitMs = 50;

// The error_code form does not throw; a path that cannot be examined counts as missing.
bool file_exists(const std::u16string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::exists(std::filesystem::path(win::utf16_to_utf8(path)), error);
}

}  // namespace

bool CheckScanCamera(HWND owner) {
  if (!CPublicData::ListConnectedDeviceNames(&g_vecDeviceParam).empty()) return true;
  DuiMessageBox(owner, TranslateText(QStringLiteral("设备已断开连接！")), QString(), 0, 0, 0);
  return false;
}

ScanHandOver HandOverScannedPages(const std::vector<ImageUnitCells>& pages, int mode) {
  ScanHandOver hand_over;
  hand_over.opened = true;
  hand_over.had_pages = !pages.empty();
  for (const ImageUnitCells& page : pages) {
    if (file_exists(page.filePath)) hand_over.pages.push_back(page);
  }
  // Counts the pages before filtering: 500 appended pages merge quietly, 501 show progress, and an
  // insert does so from one page on.
  hand_over.show_progress = pages.size() > kQuietMergeLimit || (mode == kScanInsert && !pages.empty());
  return hand_over;
}

ScanHandOver RunScanPreview(ScanHostWindow* host, int mode, bool pageListHasFiles) {
  ScanHandOver hand_over;
  const HWND owner = host ? host->HostWindowHandle() : nullptr;
  RecordWidth = 1920;
  RecordHeight = 1080;
  if (!CheckScanCamera(owner)) return hand_over;
  // Set before the window is constructed, so the new window already finds the mode of this run.
  g_nScanMode = mode;
  auto window = std::make_unique<ScanPreviewWindow>(host);
  if (mode == kScanAppend && pageListHasFiles) g_nScanPosition = -1;
  // Named in the task bar and the window switcher as its heading names it.
  if (!window->Create(owner, QStringLiteral("扫描"), dui::WS_VISIBLE | kOverlappedWindow, kWindowEdge)) {
    // opened is still false here, which tells the caller that no scan window ran.
    return hand_over;
  }
  hand_over.opened = true;
  window->CenterWindow();
  window->ShowModal();
  // The window object outlives its modal loop, so its results can still be read here.
  if (window->Results().Pages().empty()) {
    // The window took the close button for a merge that does not come.
    if (host) host->EnableCloseButton();
    return hand_over;
  }
  if (!window->IsCameraIdle() && window->GetHWND()) {
    // SendMessage returns after the close has been handled; the pages are read only after that and
    // a short wait.
    window->SendMessage(dui::WM_CLOSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(kCloseWaitMs));
  }
  // Replaces the whole structure. If all files are gone, had_pages stays true while pages is
  // empty.
  hand_over = HandOverScannedPages(window->Results().Pages(), mode);
  if (hand_over.pages.empty()) DuiMessageBox(owner, QStringLiteral("目标文件不存在。"), QString(), 0, 0, 0);
  return hand_over;
}
