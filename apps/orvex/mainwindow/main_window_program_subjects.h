// The subjects the program's main window uses outside tests: the scan and live-video windows of
// the scanning area and the grabber's playback.
#pragma once

#include <memory>

#include "main_window_subjects.h"

class CBarcodeWnd;
class CTavoCammerGrabberImp;
class IBatchToolOwner;
class ISignUploadHost;
class VideoSurface;

class ProgramScanWindows : public IScanWindowSubject {
 public:
  // Modal over the main window: the main window cannot be closed while it runs.
  bool IsOpen() const override { return false; }
  void Close() override {}
  ScanHandOver RunScan(ScanHostWindow& host, int mode, bool pageListHasFiles) override;
  void RunVideo(IVideoWindowOwner& owner) override;
};

// The dialogs of the online and batch areas: settings, help, problem report, log-in prompt, file
// details and the delete window.
class ProgramDialogs : public IProgramDialogs {
 public:
  // The main window: the report's page, the delete window's pages.
  void SetHosts(ISignUploadHost* report, IBatchToolOwner* pages) {
    m_report = report;
    m_pages = pages;
  }
  int ShowSettings(HWND owner) override;
  int ShowHelp(HWND owner) override;
  int ShowProblemReport(HWND owner) override;
  int ShowFileDetails(HWND owner, const std::u16string& page_file) override;
  int ShowDeleteWindow(HWND owner, const std::vector<int>& pages, bool& to_trash) override;
  void ShowLoginPrompt(HWND owner) override;

 private:
  ISignUploadHost* m_report = nullptr;
  IBatchToolOwner* m_pages = nullptr;
};

// The windows of the export and batch areas that exist, known by skin: printing, quick PDF, PNG,
// TIFF, BMP, flip, handwriting erase, hole fill, hue and contrast, colour mode, standardise,
// rename, watermark, professional cut. The edge clipping window is not built yet; it shows
// nothing.
class ProgramToolWindows : public IToolWindows {
 public:
  // The main window, which the windows ask for the checked pages.
  void SetOwner(IBatchToolOwner* owner) { m_owner = owner; }
  ToolWindowResult Run(HWND owner, const QString& skin, const QString& title, const std::vector<std::u16string>& files,
                       const std::u16string& path) override;

 private:
  IBatchToolOwner* m_owner = nullptr;
};

// The OCR area's task window and options dialog, and the export area's page-order window.
class ProgramTaskWindow : public ITaskWindowSubject {
 public:
  HWND CreateTaskWindow(HWND owner) override;
  void DestroyTaskWindow() override;
  void ShowOcrPrompt(HWND owner, int quick, const std::vector<int>& kinds, OcrStart start) override;
  bool OrderPages(HWND owner, std::vector<std::u16string>& files) override;
  bool AddOcrTask(const MainTask_INFO& task) override;
};

// The process-wide grabber, obtained on the first playback and kept.
class GrabberPlayback : public IVideoPlaybackSubject {
 public:
  GrabberPlayback();
  ~GrabberPlayback() override;
  std::int64_t StartPlay(HWND host, const std::u16string& file, const RECT& display) override;
  void Pause(bool pause) override;
  void Seek(std::int64_t second) override;
  void FreePacket(WPARAM packet) override;
  void PlayPacket(WPARAM packet, const RECT& display) override;
  void Stop() override;

 private:
  CTavoCammerGrabberImp* m_grabber = nullptr;
  HWND m_host = nullptr;
  std::unique_ptr<VideoSurface> m_surface;
};

// The barcode window of the shown page: modeless over the main window, which it tells when it
// closes (1412).
class ProgramBarcodes : public IBarcodeSubject {
 public:
  ProgramBarcodes();
  ~ProgramBarcodes() override;
  void Close() override;
  bool Show(HWND notify, const std::u16string& page_file) override;
  // The window shown, if any.
  CBarcodeWnd* Window() const { return m_window.get(); }

 private:
  std::unique_ptr<CBarcodeWnd> m_window;
};
