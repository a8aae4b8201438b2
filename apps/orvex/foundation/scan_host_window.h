// What the scan window asks of the main window that opens it; the main window implements it.
#pragma once

#include <win/types.h>

#include <string>

namespace dui {
class CControlUI;
}

class ScanHostWindow {
 public:
  virtual ~ScanHostWindow() = default;

  // The main window: owner of the scan window, receiver of the keyboard-hook messages.
  virtual HWND HostWindowHandle() const = 0;
  // 0 none, 1 the scan window, 2 the live-video window.
  virtual void SetCaptureWindowKind(int kind) = 0;
  // The main window's close button, off while the scanned pages are merged.
  virtual void DisableCloseButton() = 0;
  virtual void EnableCloseButton() = 0;
  // 0 when the page file is valid; else says so to the user and returns the file's status.
  virtual int CheckFileValidityWithWndMsg(const std::u16string& path, const char* callInfo) = 0;
  // The exposure popup over the scan window, above its button.
  virtual void ShowExposureOptions(HWND scanWindow, dui::CControlUI* button) = 0;
};
