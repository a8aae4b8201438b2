// The subjects the program's main window uses outside tests: the scan and live-video windows of
// the scanning area and the grabber's playback.
#pragma once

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
