// The windows and services of other areas the main window opens or calls, one interface per
// subject. Start-up sets those that exist; a subject left unset keeps its controls disabled.
#pragma once

#include <win/types.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "import_choice.h"
#include "ocr/main_task.h"
#include "scanning/scan_opener.h"

class IVideoWindowOwner;

// The scan window and the live-video window, both run modally over the main window.
class IScanWindowSubject {
 public:
  virtual ~IScanWindowSubject() = default;
  virtual bool IsOpen() const = 0;
  // Asks the open scan window to close.
  virtual void Close() = 0;
  // Runs the scan window in mode (0 append, 1 re-scan, 2 insert); what it captured.
  virtual ScanHandOver RunScan(ScanHostWindow& host, int mode, bool pageListHasFiles) = 0;
  virtual void RunVideo(IVideoWindowOwner& owner) = 0;
};

// The modal dialogs of other areas that the window commands open; each returns the dialog's
// result (1: the job ran to completion).
class IProgramDialogs {
 public:
  virtual ~IProgramDialogs() = default;
  virtual int ShowSettings(HWND owner) = 0;
  virtual int ShowHelp(HWND owner) = 0;
  virtual int ShowProblemReport(HWND owner) = 0;
  virtual int ShowFileDetails(HWND owner, const std::u16string& page_file) = 0;
  // The delete window. Without pages it removes the checked pages itself; given pages it only
  // asks, and to_trash tells whether their files go to the Trash. 2 when cancelled.
  virtual int ShowDeleteWindow(HWND owner, const std::vector<int>& pages, bool& to_trash) = 0;
  // The log-in prompt: the user logs in or registers, or the program closes.
  virtual void ShowLoginPrompt(HWND owner) = 0;
};

// The background task window of the OCR and formula queues, the OCR options dialog and the
// page-order window.
class ITaskWindowSubject {
 public:
  // After OK in the options dialog: paper width and height, quick (the shown page only), ordered.
  using OcrStart = std::function<void(int width, int height, int quick, int ordered)>;

  virtual ~ITaskWindowSubject() = default;
  // Creates the hidden task window owned by the main window; its handle, null when it failed.
  virtual HWND CreateTaskWindow(HWND owner) = 0;
  // Stops the task worker and destroys the window, before the main window goes.
  virtual void DestroyTaskWindow() = 0;
  // The OCR options dialog, modal, offering the export kinds.
  virtual void ShowOcrPrompt(HWND owner, int quick, const std::vector<int>& kinds, OcrStart start) = 0;
  // The page-order window; true when the user confirmed an order, files then in that order.
  virtual bool OrderPages(HWND owner, std::vector<std::u16string>& files) = 0;
  // Queues a copy of the task after asking for its output file; false when nothing was queued.
  virtual bool AddOcrTask(const MainTask_INFO& task) = 0;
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

// Video playback through the grabber, which posts its packets (1379) and its end (1380) to host.
class IVideoPlaybackSubject {
 public:
  virtual ~IVideoPlaybackSubject() = default;
  // Starts the file in the display rectangle; its length in seconds, negative on failure.
  virtual std::int64_t StartPlay(HWND host, const std::u16string& file, const RECT& display) = 0;
  virtual void Pause(bool pause) = 0;
  virtual void Seek(std::int64_t second) = 0;
  // Gives a playback packet back unshown.
  virtual void FreePacket(WPARAM packet) = 0;
  // Shows the packet in the display rectangle; the grabber takes it over.
  virtual void PlayPacket(WPARAM packet, const RECT& display) = 0;
  virtual void Stop() = 0;
};

// The account service and its web window; the account panel itself is the main window's.
class IAccountSubject {
 public:
  struct UserInfo {
    QString name;
    // A downloaded picture that decodes as an image; empty for the default picture.
    QString photo_file;
  };
  virtual ~IAccountSubject() = default;
  // [UserInfo] IsLogin "true" and a stored token.
  virtual bool IsLoggedIn() const = 0;
  virtual bool IsNetworkAvailable() = 0;
  // Returns when the user-information request was answered; a good reply posts 1422.
  virtual void RequestUserInfo() = 0;
  // The last user information's name and its photo, fetched anew.
  virtual UserInfo FetchUserInfo() = 0;
  virtual bool IsWebWindowOpen() const = 0;
  virtual void CloseWebWindow() = 0;
  // Runs the web window modally over owner: 1 the log-in page, 2 registration, 3 the personal page.
  virtual void RunWebWindow(HWND owner, int page) = 0;
  virtual void RunPendingScript() = 0;
  virtual void ShowWebBack(bool show) = 0;
  virtual void WebGoBack() = 0;
  virtual void SetWebTitleFromPending() = 0;
};

// Formula recognition of framed regions of the shown page.
class IFormulaSubject {
 public:
  virtual ~IFormulaSubject() = default;
  // A scanner of the known models is attached.
  virtual bool IsScannerConnected() = 0;
  // The document the next task writes.
  virtual std::u16string NextDocumentPath() = 0;
  // Queues the task of the regions (picture pixels) and runs its window modally over owner.
  virtual void RunTask(HWND owner, const std::u16string& image, const std::u16string& document,
                       std::vector<RECT> regions) = 0;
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

// The modal windows of the export and batch areas, known by their skin file. Result 1: the job
// ran to completion; 2: cancelled.
struct ToolWindowResult {
  int result = 0;
  // The TIFF window: the output would pass 4 GB.
  bool too_large = false;
  // The rename window: how many files got a new name.
  std::uint64_t renamed = 0;
  // A batch tool rewrote or removed pages, also when it was stopped.
  bool pages_changed = false;
};
class IToolWindows {
 public:
  virtual ~IToolWindows() = default;
  // files: the pages the window is given (printing); path: the shown page.
  virtual ToolWindowResult Run(HWND owner, const QString& skin, const QString& title,
                               const std::vector<std::u16string>& files, const std::u16string& path) = 0;
};

// The colour conversions of the shown page (auxiliary processing); the save dialog runs them on
// its worker.
class IAuxColourSubject {
 public:
  virtual ~IAuxColourSubject() = default;
  // The conversion of a save-dialog process mode; empty when there is none for it.
  virtual std::function<void()> ColourStep(int mode) = 0;
};

struct MainWindowSubjects {
  IScanWindowSubject* scan_window = nullptr;
  ITaskWindowSubject* task_window = nullptr;
  IBarcodeSubject* barcodes = nullptr;
  IVideoPlaybackSubject* video = nullptr;
  IAccountSubject* account = nullptr;
  IFormulaSubject* formula = nullptr;
  IProgramDialogs* dialogs = nullptr;
  IToolWindows* tool_windows = nullptr;
  IAuxColourSubject* aux_colour = nullptr;
  // Null: the program's picture chooser.
  PictureChooser choose_pictures;
  // Null: the program's message boxes, tray icon and flash tip.
  IUserPrompts* prompts = nullptr;
};
