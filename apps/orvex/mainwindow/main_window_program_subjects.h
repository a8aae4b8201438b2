// The subjects the program's main window uses outside tests: the scan and live-video windows of
// the scanning area and the grabber's playback.
#pragma once

#include "foundation/export_window_owner.h"
#include "main_window_subjects.h"

class CTavoCammerGrabberImp;

class ProgramScanWindows : public IScanWindowSubject {
 public:
  // Modal over the main window: the main window cannot be closed while it runs.
  bool IsOpen() const override { return false; }
  void Close() override {}
  ScanHandOver RunScan(ScanHostWindow& host, int mode, bool pageListHasFiles) override;
  void RunVideo(IVideoWindowOwner& owner) override;
};

// The dialogs of other areas that exist: the file details of the online area. The settings, help,
// problem report and delete windows are not built yet; they show nothing.
class ProgramDialogs : public IProgramDialogs {
 public:
  int ShowSettings(HWND) override { return 0; }
  int ShowHelp(HWND) override { return 0; }
  int ShowProblemReport(HWND) override { return 0; }
  int ShowFileDetails(HWND owner, const std::u16string& page_file) override;
  int ShowDeleteWindow(HWND, const std::vector<int>&, bool&) override { return 2; }
};

// The windows of the export area that exist: printing, the quick PDF and the PNG export. The TIFF
// window and the batch tools' windows are not built yet; they show nothing.
class ProgramToolWindows : public IToolWindows {
 public:
  // The main window, which the export windows ask for the checked pages.
  void SetOwner(IExportWindowOwner* owner) { m_owner = owner; }
  ToolWindowResult Run(HWND owner, const QString& skin, const QString& title, const std::vector<std::u16string>& files,
                       const std::u16string& path) override;

 private:
  IExportWindowOwner* m_owner = nullptr;
};

// The process-wide grabber, obtained on the first playback and kept.
class GrabberPlayback : public IVideoPlaybackSubject {
 public:
  std::int64_t StartPlay(HWND host, const std::u16string& file, const RECT& display) override;
  void Pause(bool pause) override;
  void Seek(std::int64_t second) override;
  void FreePacket(WPARAM packet) override;
  void PlayPacket(WPARAM packet, const RECT& display) override;
  void Stop() override;

 private:
  CTavoCammerGrabberImp* m_grabber = nullptr;
};
