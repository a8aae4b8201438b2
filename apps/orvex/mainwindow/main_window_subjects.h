// The windows and services of other areas the main window opens or calls, one interface per
// subject. Start-up sets those that exist; a subject left unset keeps its controls disabled.
#pragma once

#include <win/types.h>

#include <QString>

#include <cstdint>
#include <string>

// The open scan window, if any.
class IScanWindowSubject {
 public:
  virtual ~IScanWindowSubject() = default;
  virtual bool IsOpen() const = 0;
  // Asks the open scan window to close.
  virtual void Close() = 0;
};

// The background task window of the OCR and formula queues.
class ITaskWindowSubject {
 public:
  virtual ~ITaskWindowSubject() = default;
  // Creates the hidden task window owned by the main window; its handle, null when it failed.
  virtual HWND CreateTaskWindow(HWND owner) = 0;
  // The OCR options dialog, modal; files are the checked pages, path the shown page.
  virtual void ShowOcrPrompt(HWND owner, const std::u16string& path, const std::vector<std::u16string>& files,
                             int option) = 0;
};

// The barcode window of the shown page.
class IBarcodeSubject {
 public:
  virtual ~IBarcodeSubject() = default;
  // Closes and forgets the barcode window, if one is open.
  virtual void Close() = 0;
  // Decodes the page's barcodes and shows them in a new window that notifies `notify`; false
  // when the page has none (no window is shown).
  virtual bool Show(HWND notify, const std::u16string& page_file) = 0;
};

// Video playback through the grabber.
class IVideoPlaybackSubject {
 public:
  virtual ~IVideoPlaybackSubject() = default;
  // Gives a playback packet back unshown.
  virtual void FreePacket(WPARAM packet) = 0;
  // Shows the packet in the display rectangle; the grabber takes it over.
  virtual void PlayPacket(WPARAM packet, const RECT& display) = 0;
  virtual void Stop() = 0;
};

// Account requests and the account's web window.
class IAccountSubject {
 public:
  struct UserInfo {
    QString name;
    // A downloaded picture that decodes as an image; empty for the default picture.
    QString photo_file;
  };
  virtual ~IAccountSubject() = default;
  virtual void RequestUserInfo() = 0;
  virtual UserInfo LastUserInfo() const = 0;
  virtual bool IsWebWindowOpen() const = 0;
  virtual void CloseWebWindow() = 0;
  // 1 the log-in page, 3 the personal page.
  virtual void ShowWebWindow(int page) = 0;
  virtual void RunPendingScript() = 0;
  virtual void ShowWebBack(bool show) = 0;
  virtual void WebGoBack() = 0;
  virtual void SetWebTitleFromPending() = 0;
  virtual void UpdateUserInfoPanel() = 0;
  virtual void ShowLoginPrompt(HWND owner) = 0;
  // 1 when the user-information panel asked last.
  virtual int RequestOrigin() const = 0;
};

// What the main window asks the user; tests answer without a box.
class IUserPrompts {
 public:
  virtual ~IUserPrompts() = default;
  // The message box: 1 OK, 2 cancel or close.
  virtual int Ask(HWND owner, const QString& text, int icon_kind, bool with_cancel) = 0;
  virtual void ShowTrayNotice(const QString& text, const QString& title, int timeout_ms) = 0;
  virtual void ShowCopyTip(HWND owner, POINT at) = 0;
};

struct MainWindowSubjects {
  IScanWindowSubject* scan_window = nullptr;
  ITaskWindowSubject* task_window = nullptr;
  IBarcodeSubject* barcodes = nullptr;
  IVideoPlaybackSubject* video = nullptr;
  IAccountSubject* account = nullptr;
  // Null: the program's message boxes, tray icon and flash tip.
  IUserPrompts* prompts = nullptr;
};
