// A main window under test: its folders and settings in a temporary home, recording stand-ins
// for the other areas' windows, and helpers to open it and wait for its messages.
#pragma once

#include <dui/window.h>
#include <gtest/gtest.h>
#include <test_support/temporary_folder.h>

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "main_window.h"
#include "page_list.h"

namespace main_window_test {

// Answers the window's questions with a set answer and records every question and notice.
class RecordingPrompts : public IUserPrompts {
 public:
  int Ask(HWND owner, const QString& text, int icon_kind, bool with_cancel) override;
  void ShowTrayNotice(const QString& text, const QString& title, int timeout_ms) override;
  void ShowCopyTip(HWND owner, POINT at) override;

  int answer = 1;
  std::vector<QString> questions;
  std::vector<QString> notices;
  int copy_tips = 0;
};

class RecordingVideo : public IVideoPlaybackSubject {
 public:
  std::int64_t StartPlay(HWND, const std::u16string& file, const RECT&) override {
    started.push_back(file);
    return duration;
  }
  void Pause(bool pause) override { pauses.push_back(pause); }
  void Seek(std::int64_t second) override { seeks.push_back(second); }
  void FreePacket(WPARAM packet) override { freed.push_back(packet); }
  void PlayPacket(WPARAM packet, const RECT& display) override {
    played.push_back(packet);
    last_display = display;
  }
  void Stop() override { ++stops; }

  std::int64_t duration = 3725;
  std::vector<std::u16string> started;
  std::vector<bool> pauses;
  std::vector<std::int64_t> seeks;
  std::vector<WPARAM> freed;
  std::vector<WPARAM> played;
  RECT last_display{};
  int stops = 0;
};

class RecordingAccount : public IAccountSubject {
 public:
  bool IsLoggedIn() const override { return logged_in; }
  bool IsNetworkAvailable() override { return network; }
  void RequestUserInfo() override { ++requests; }
  UserInfo FetchUserInfo() override {
    ++fetches;
    return info;
  }
  bool IsWebWindowOpen() const override { return web_open; }
  void CloseWebWindow() override { web_open = false; }
  void RunWebWindow(HWND, int page) override { pages.push_back(page); }
  void RunPendingScript() override {}
  void ShowWebBack(bool) override {}
  void WebGoBack() override {}
  void SetWebTitleFromPending() override {}

  bool logged_in = false;
  bool network = true;
  UserInfo info;
  bool web_open = false;
  int requests = 0;
  int fetches = 0;
  std::vector<int> pages;
};

// Records the formula tasks asked for.
class RecordingFormula : public IFormulaSubject {
 public:
  bool IsScannerConnected() override { return scanner; }
  std::u16string NextDocumentPath() override { return u"/tmp/formula/公式识别1.docx"; }
  void RunTask(HWND, const std::u16string& image, const std::u16string& document, std::vector<RECT> regions) override {
    images.push_back(image);
    documents.push_back(document);
    tasks.push_back(std::move(regions));
  }

  bool scanner = true;
  std::vector<std::u16string> images;
  std::vector<std::u16string> documents;
  std::vector<std::vector<RECT>> tasks;
};

// Records the scan and video windows asked for and hands back a scripted scan.
class RecordingScanWindows : public IScanWindowSubject {
 public:
  bool IsOpen() const override { return open; }
  void Close() override { ++closes; }
  ScanHandOver RunScan(ScanHostWindow&, int mode, bool pageListHasFiles) override {
    scans.push_back(mode);
    had_files.push_back(pageListHasFiles);
    current_pages.push_back(g_nCurrentPage.load());
    return hand_over;
  }
  void RunVideo(IVideoWindowOwner&) override { ++videos; }

  bool open = false;
  int closes = 0;
  int videos = 0;
  std::vector<int> scans;
  std::vector<bool> had_files;
  std::vector<int> current_pages;  // g_nCurrentPage while each scan ran
  ScanHandOver hand_over;
};

class RecordingDialogs : public IProgramDialogs {
 public:
  int ShowSettings(HWND) override { return Record(u"settings"); }
  int ShowHelp(HWND) override { return Record(u"help"); }
  int ShowProblemReport(HWND) override { return Record(u"report"); }
  int ShowFileDetails(HWND, const std::u16string& page_file) override {
    details.push_back(page_file);
    return Record(u"details");
  }
  int ShowDeleteWindow(HWND, const std::vector<int>& pages, bool& to_trash) override {
    deletes.push_back(pages);
    to_trash = delete_to_trash;
    if (remove_pages) remove_pages();
    return delete_result;
  }
  void ShowLoginPrompt(HWND) override { Record(u"login"); }

  int result = 1;
  std::vector<std::u16string> shown;
  std::vector<std::u16string> details;
  std::vector<std::vector<int>> deletes;
  int delete_result = 1;
  bool delete_to_trash = false;
  // What the batch delete window removes while it is open.
  std::function<void()> remove_pages;

 private:
  int Record(const char16_t* name) {
    shown.emplace_back(name);
    return result;
  }
};

// Records the export and batch windows asked for and hands back a scripted result.
class RecordingToolWindows : public IToolWindows {
 public:
  ToolWindowResult Run(HWND, const QString& skin, const QString& title, const std::vector<std::u16string>& files,
                       const std::u16string&) override {
    skins.push_back(skin);
    titles.push_back(title);
    last_files = files;
    return result;
  }

  ToolWindowResult result{1, false, 1};
  std::vector<QString> skins;
  std::vector<QString> titles;
  std::vector<std::u16string> last_files;
};

// Conversions that record their mode and the strength the main window holds when they run (on
// the save dialog's worker).
class RecordingAuxColour : public IAuxColourSubject {
 public:
  struct Run {
    int mode;
    int intensity;
  };
  std::function<void()> ColourStep(int mode) override;
  std::vector<Run> Runs() const;

  const MainWindow* window = nullptr;

 private:
  mutable std::mutex lock_;
  std::vector<Run> runs_;
};

// A plain window stands in for the task window; the options dialog and the page-order window
// record what they were given, the order window reverses the pages when confirmed.
class StandInTaskWindow : public ITaskWindowSubject {
 public:
  ~StandInTaskWindow() override;
  HWND CreateTaskWindow(HWND owner) override;
  void DestroyTaskWindow() override {
    window.reset();
    ++destroyed;
  }
  void ShowOcrPrompt(HWND, int quick, const std::vector<int>& kinds, OcrStart start) override {
    prompt_quick.push_back(quick);
    prompt_kinds = kinds;
    ocr_start = std::move(start);
  }
  bool OrderPages(HWND, std::vector<std::u16string>& files) override {
    ordered.push_back(files);
    if (confirm_order) std::reverse(files.begin(), files.end());
    return confirm_order;
  }
  bool AddOcrTask(const MainTask_INFO& task) override {
    tasks.push_back(task);
    return true;
  }

  std::unique_ptr<dui::CWindowWnd> window;
  int destroyed = 0;
  std::vector<int> prompt_quick;
  std::vector<int> prompt_kinds;
  OcrStart ocr_start;
  std::vector<std::vector<std::u16string>> ordered;
  bool confirm_order = true;
  std::vector<MainTask_INFO> tasks;
};

// Closes the first window of the class that shows, after noting its title and running look; a
// window closed this way has not done its job (its result is not 1).
class CloseWhenShown {
 public:
  explicit CloseWhenShown(const char* className, std::function<void()> look = {}) {
    QObject::connect(&poll_, &QTimer::timeout, [this, className, look] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || widget->objectName() != QLatin1String(className)) continue;
        poll_.stop();
        titles.push_back(widget->windowTitle());
        if (look) look();
        widget->close();
        return;
      }
    });
    poll_.start(20);
  }

  std::vector<QString> titles;

 private:
  QTimer poll_;
};

// Exposes the window procedure and records the clicks the window sends itself.
class TestMainWindow : public MainWindow {
 public:
  using MainWindow::MainWindow;
  void Notify(dui::TNotifyUI& msg) override;
  std::vector<QString> clicks;
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates and shows the window and waits for its start.
  TestMainWindow& Open(std::u16string language = u"");
  void CloseWindow();
  // Handles messages until the condition holds (5 s at most).
  static bool WaitFor(const std::function<bool()>& condition, int timeout_ms = 5000);
  // Handles what is queued now and for the given time.
  static void Pump(int ms);
  dui::CControlUI* Control(const char16_t* name) const;
  // Sends the window the notification of type from the named control, as the control would.
  void NotifyControl(const char16_t* name, const char* type);
  bool Visible(const char16_t* name) const;
  bool Enabled(const char16_t* name) const;
  std::u16string Jpeg(const std::string& name, int width, int height) const;
  // Imports the files through the window's own road and waits for the last page to be listed.
  void ImportAndWait(const std::vector<std::u16string>& files);

  test_support::TemporaryFolder folder_;
  std::filesystem::path root_;
  RecordingPrompts prompts_;
  RecordingVideo video_;
  RecordingAccount account_;
  RecordingFormula formula_;
  RecordingScanWindows scans_;
  RecordingDialogs dialogs_;
  RecordingToolWindows tools_;
  RecordingAuxColour aux_;
  // When set, the window's colour conversions instead of the recording stand-in.
  IAuxColourSubject* aux_subject_ = nullptr;
  // When set, the window's barcode window; none otherwise.
  IBarcodeSubject* barcodes_ = nullptr;
  // The files the picture chooser hands back.
  std::vector<std::u16string> chosen_;
  StandInTaskWindow tasks_;
  std::unique_ptr<TestMainWindow> window_;
  int allow_network_ = 0;
};

}  // namespace main_window_test
