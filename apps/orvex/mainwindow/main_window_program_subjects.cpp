// The main window's real subjects: the scanning windows, dialogs, tool windows, batch tools and playback.
#include "main_window_program_subjects.h"

#include <algorithm>
#include <cstdint>
#include "foundation/video_engines.h"
#include <program_globals.h>
#include <public_data.h>

#include "batch/batch_tool_owner.h"
#include "batch/batch_tools.h"
#include "batch/rename_names.h"
#include "export/pdf_list_window.h"
#include "export/png_window.h"
#include "export/print_dialog.h"
#include "export/quick_pdf_window.h"
#include "export/tiff_window.h"
#include "main_window.h"
#include "online/force_login_dialog.h"
#include "online/help_dialog.h"
#include "online/info_dialog.h"
#include "online/settings_dialog.h"
#include "online/sign_upload_dialog.h"
#include "ocr/ocr_windows.h"
#include "program_messages.h"
#include "scanning/video_surface.h"
#include "scanning/video_window_opener.h"

// Connects the main window's subject interfaces to the real windows and the video grabber. The
// dialogs are local objects run modally, so a call returns only once its window has closed, and
// its result is read from the object before that goes away. ProgramToolWindows chooses a window by
// skin name. GrabberPlayback is the part that keeps objects between calls: StartPlay creates its
// surface and grabber, and before that its other methods do nothing. SetHosts and SetOwner must
// come first, or the delete window and the batch tools report a cancel.
ScanHandOver ProgramScanWindows::RunScan(ScanHostWindow& host, int mode, bool pageListHasFiles) {
  return RunScanPreview(&host, mode, pageListHasFiles);
}

namespace {

// The modal window steps: owned by the main window, the dialog style, centred on it. 2 when the
// window could not be made, as if it had been closed.
template <class Window>
int RunModal(Window& window, HWND owner, const QString& title, DWORD exStyle = 0x100) {
  if (!window.Create(owner, title, dui::UI_WNDSTYLE_DIALOG, exStyle)) return 2;
  window.CenterWindow();
  return static_cast<int>(window.ShowModal());
}

// Above other windows (WS_EX_TOPMOST) with the window edge.
constexpr DWORD kLoginPromptExStyle = 264;

using BatchOpener = BatchToolOutcome (*)(IBatchToolOwner&);
// One row per batch tool: the skin the caller asks for and the function that opens its window.
struct BatchWindow {
  const char16_t* skin;
  BatchOpener open;
};
// Each skin may stand here only once: the search in ProgramToolWindows::Run goes on after a match,
// so a second row would open a second window.
constexpr BatchWindow kBatchWindows[] = {
    {u"BMPDialog.xml", OpenBmpWindow},
    {u"FlipDialog.xml", OpenFlipWindow},
    {u"BatchEraseHandwritten.xml", OpenHandwrittenEraseWindow},
    {u"BatchFillHole.xml", OpenFillHoleWindow},
    {u"HueContrastDialog.xml", OpenHueContrastWindow},
    {u"ModalDialog.xml", OpenColourModeWindow},
    {u"StandardDialog.xml", OpenStandardWindow},
    {u"RenameDialog.xml", OpenRenameWindow},
    {u"WatermarkDialog.xml", OpenWatermarkWindow},
    {u"BatchProCut.xml", OpenProCutWindow},
    {u"BatchEdgeClipping.xml", OpenEdgeClippingWindow},
};

}  // namespace

int ProgramDialogs::ShowSettings(HWND owner) { return OpenSettingDialog(owner); }

int ProgramDialogs::ShowHelp(HWND owner) {
  CHelpDlg dialog(g_strLanguageCode);
  return RunModal(dialog, owner, QStringLiteral("Help Dialog"));
}

int ProgramDialogs::ShowProblemReport(HWND owner) {
  CSignUploadMsgDlg dialog(QStringLiteral("ReportErrorPic.xml"), m_report);
  return RunModal(dialog, owner, QStringLiteral("SignUploadWindow"));
}

int ProgramDialogs::ShowFileDetails(HWND owner, const std::u16string& page_file) {
  CInfoDialog dialog(QStringLiteral("InformationDialog.xml"));
  dialog.SetFilePath(QString::fromStdU16String(page_file));
  return RunModal(dialog, owner, QStringLiteral("图片详细信息"));
}

// Without pages the batch window works on the checked ones; otherwise the single-page window opens
// for the first entry, and only this path writes to_trash. The owner argument is not used, and a
// missing page host counts as cancelled.
int ProgramDialogs::ShowDeleteWindow(HWND, const std::vector<int>& pages, bool& to_trash) {
  if (!m_pages) return 2;
  if (pages.empty()) return OpenBatchDeleteWindow(*m_pages).result;
  const BatchToolOutcome outcome = OpenSinglePageDeleteWindow(*m_pages, pages.front());
  to_trash = outcome.toTrash;
  return outcome.result;
}

void ProgramDialogs::ShowLoginPrompt(HWND owner) {
  CMsgDialogForceLogin prompt(QStringLiteral("MessageDialogForceLogin.xml"), owner);
  RunModal(prompt, owner, QString(), kLoginPromptExStyle);
}

ToolWindowResult ProgramToolWindows::Run(HWND owner, const QString& skin, const QString& title,
                                         const std::vector<std::u16string>& files, const std::u16string& path) {
  ToolWindowResult done;
  // The default is cancelled, which is what an unknown skin, or a batch skin without an owner,
  // reports.
  done.result = 2;
  if (skin == u"PrintDialog.xml") {
    CDUIPrintingDialog dialog(skin);
    dialog.SetFileList(PrintRecord{path, files});
    done.result = RunModal(dialog, owner, title);
  } else if (skin == u"QuickPDFDialog.xml") {
    CQuickPdfWindow window(skin, m_owner);
    done.result = RunModal(window, owner, title);
  } else if (skin == u"PNGDialog.xml") {
    CPNGWindow window(skin, m_owner);
    done.result = RunModal(window, owner, title);
  } else if (skin == u"TiffDialog.xml") {
    CTiffWindow window(skin, m_owner);
    done.result = RunModal(window, owner, title);
    // Read after the modal run, while the window object still exists.
    done.too_large = window.IsSizeExceeded();
  } else if (m_owner) {
    for (const BatchWindow& batch : kBatchWindows) {
      if (skin != QStringView(batch.skin)) continue;
      const BatchToolOutcome outcome = batch.open(*m_owner);
      done.result = outcome.result;
      done.pages_changed = outcome.pagesChanged;
    }
    // The count is taken only from a completed rename. The limit at 0 matters because the result
    // is unsigned: -1 would otherwise turn into 18446744073709551615.
    if (done.result == 1 && skin == u"RenameDialog.xml") {
      done.renamed = static_cast<std::uint64_t>(std::max<std::int64_t>(g_renameCopyCount.load(), 0));
    }
  }
  return done;
}

HWND ProgramTaskWindow::CreateTaskWindow(HWND owner) { return CreateMainTaskWindow(owner); }

void ProgramTaskWindow::DestroyTaskWindow() { DestroyMainTaskWindow(); }

// The kinds are cast unchecked, so the caller must pass values of OCR_Export_Type.
void ProgramTaskWindow::ShowOcrPrompt(HWND owner, int quick, const std::vector<int>& kinds, OcrStart start) {
  std::vector<OCR_Export_Type> types;
  for (const int kind : kinds) types.push_back(static_cast<OCR_Export_Type>(kind));
  OcrPromptHost host;
  host.start_ocr = std::move(start);
  host.clear_panel_origin = [] { g_nAccountRequestOrigin = 0; };
  ShowOcrPromptWindow(owner, quick, std::move(types), std::move(host));
}

// The caller's list is replaced only after a confirmation; a cancel or a window that could not be
// made leaves it untouched.
bool ProgramTaskWindow::OrderPages(HWND owner, std::vector<std::u16string>& files) {
  CPdfListWindow window;
  window.SetFileList(files);
  if (!window.Create(owner, QStringLiteral("PDF list"), dui::UI_WNDSTYLE_DIALOG, 0x100)) return false;
  window.CenterWindow();
  if (window.ShowModal() != 1) return false;
  files = window.GetFileList();
  return true;
}

// The leading :: selects the free function; without it the method would call itself without end.
bool ProgramTaskWindow::AddOcrTask(const MainTask_INFO& task) { return ::AddOcrTask(task); }

void ProgramScanWindows::RunVideo(IVideoWindowOwner& owner) { ::OpenVideoWindow(owner); }

// Constructor and destructor are defined here because the header only forward-declares
// VideoSurface, and the unique_ptr needs the full type to destroy it. The raw m_grabber pointer is
// not released.
GrabberPlayback::GrabberPlayback() = default;
GrabberPlayback::~GrabberPlayback() = default;

// The frames come to the host window; the grabber draws them into a surface laid over the
// display rectangle, as a window of its own the renderer can draw into.
std::int64_t GrabberPlayback::StartPlay(HWND host, const std::u16string& file, const RECT& display) {
  // A new host window needs a new surface, while the grabber is kept and told of the host further
  // down.
  if (!m_surface || m_host != host) {
    m_surface = std::make_unique<VideoSurface>(host);
    m_host = host;
  }
  if (!m_surface->Place(display)) return -1;
  if (!m_grabber) {
    // If no grabber can be had, m_grabber stays null and the next start tries again. Initialize
    // runs once, for a newly obtained grabber.
    const VideoEngines* engines = VideoEnginesForUser();
    m_grabber = engines ? engines->create_grabber(host, m_surface->DrawRect()) : nullptr;
    if (!m_grabber) return -1;
    const std::u16string log = CPublicData::GetInfoPath() + u"QJ_log/Movanx.log";
    m_grabber->Initialize(log.c_str());
  }
  // Sent at every start, since the kept grabber may still hold the host and rectangle of an
  // earlier playback.
  m_grabber->SetHostWindow(host);
  m_grabber->SetPlayFrameMessage(kMsgVideoFrame);
  m_grabber->SetStopMessage(WM_VIDEO_FINISH);
  m_grabber->SetDisplayRect(m_surface->DrawRect());
  const std::int64_t duration = m_grabber->StartPlay(file.c_str());
  // A negative duration hides the surface, so a failed start leaves no empty area over the panel;
  // 0 counts as started.
  m_surface->Show(duration >= 0);
  return duration;
}

void GrabberPlayback::Pause(bool pause) {
  if (m_grabber) m_grabber->PausePlay(pause);
}

void GrabberPlayback::Seek(std::int64_t second) {
  if (m_grabber) m_grabber->SeekPlay(second);
}

// The packet value is a pointer carried in a message parameter, so only a value the grabber posted
// may be passed, here or to PlayPacket.
void GrabberPlayback::FreePacket(WPARAM packet) {
  if (m_grabber) m_grabber->FreeFramePacket(reinterpret_cast<GRABBER_FRAME_PACKET*>(packet));
}

void GrabberPlayback::PlayPacket(WPARAM packet, const RECT& display) {
  if (!m_grabber) return;
  // Placing the surface for each frame lets the picture follow a moved or resized panel. If
  // placing fails, the packet is still handed over, with the former rectangle.
  if (m_surface && m_surface->Place(display)) m_grabber->SetDisplayRect(m_surface->DrawRect());
  m_grabber->OnPlayPacket(reinterpret_cast<GRABBER_FRAME_PACKET*>(packet));
}

// Surface and grabber are kept for the next StartPlay; the surface is only hidden.
void GrabberPlayback::Stop() {
  if (m_grabber) m_grabber->StopPlay();
  if (m_surface) m_surface->Show(false);
}
