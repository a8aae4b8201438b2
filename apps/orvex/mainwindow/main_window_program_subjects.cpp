#include "main_window_program_subjects.h"

#include <movanx/movanx.h>
#include <public_data.h>

#include "export/png_window.h"
#include "export/print_dialog.h"
#include "export/quick_pdf_window.h"
#include "online/info_dialog.h"
#include "program_messages.h"
#include "scanning/video_window_opener.h"

ScanHandOver ProgramScanWindows::RunScan(ScanHostWindow& host, int mode, bool pageListHasFiles) {
  return RunScanPreview(&host, mode, pageListHasFiles);
}

int ProgramDialogs::ShowFileDetails(HWND owner, const std::u16string& page_file) {
  CInfoDialog dialog(QStringLiteral("InformationDialog.xml"));
  dialog.SetFilePath(QString::fromStdU16String(page_file));
  if (!dialog.Create(owner, QStringLiteral("图片详细信息"), dui::UI_WNDSTYLE_DIALOG, 0x100)) return 0;
  dialog.CenterWindow();
  return static_cast<int>(dialog.ShowModal());
}

namespace {

// The modal tool window steps: owned by the main window, the dialog style, centred on it.
template <class Window>
int RunModal(Window& window, HWND owner, const QString& title) {
  if (!window.Create(owner, title, dui::UI_WNDSTYLE_DIALOG, 0x100)) {
    return 0;
  }
  window.CenterWindow();
  return static_cast<int>(window.ShowModal());
}

}  // namespace

ToolWindowResult ProgramToolWindows::Run(HWND owner, const QString& skin, const QString& title,
                                         const std::vector<std::u16string>& files, const std::u16string& path) {
  ToolWindowResult done;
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
  }
  return done;
}

void ProgramScanWindows::RunVideo(IVideoWindowOwner& owner) { ::OpenVideoWindow(owner); }

std::int64_t GrabberPlayback::StartPlay(HWND host, const std::u16string& file, const RECT& display) {
  if (!m_grabber) {
    m_grabber = CTavoCammerGrabberImp::CreateSelfInstance(host, display);
    if (!m_grabber) return -1;
    const std::u16string log = CPublicData::GetInfoPath() + u"QJ_log/Movanx.log";
    m_grabber->Initialize(log.c_str());
  }
  m_grabber->SetHostWindow(host);
  m_grabber->SetPlayFrameMessage(kMsgVideoFrame);
  m_grabber->SetStopMessage(WM_VIDEO_FINISH);
  m_grabber->SetDisplayRect(display);
  return m_grabber->StartPlay(file.c_str());
}

void GrabberPlayback::Pause(bool pause) {
  if (m_grabber) m_grabber->PausePlay(pause);
}

void GrabberPlayback::Seek(std::int64_t second) {
  if (m_grabber) m_grabber->SeekPlay(second);
}

void GrabberPlayback::FreePacket(WPARAM packet) {
  if (m_grabber) m_grabber->FreeFramePacket(reinterpret_cast<GRABBER_FRAME_PACKET*>(packet));
}

void GrabberPlayback::PlayPacket(WPARAM packet, const RECT& display) {
  if (!m_grabber) return;
  m_grabber->SetDisplayRect(display);
  m_grabber->OnPlayPacket(reinterpret_cast<GRABBER_FRAME_PACKET*>(packet));
}

void GrabberPlayback::Stop() {
  if (m_grabber) m_grabber->StopPlay();
}
