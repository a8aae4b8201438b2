// The main program's own start-up and windows, walked by a script as a newcomer walks them: the
// walk "scan" presses "Scan" in the main window, takes a capture in the scan window, closes it
// and waits for the page in the list; the walk "survey" answers the purchase-channel survey
// (a channel, then skipping the e-mail) if it comes; the walk "newcomer" is a newcomer's first
// work with imported pictures. Every walk ends by closing the main window.
//
// Controls are pressed through the window library (what a click on them does), never by
// position. Files in ORVEX_PROBE_FOLDER: "windows" lists the class of every top-level window as
// it is first shown, "listed" the page file the list holds at the end of the scan walk, and
// "stuck" the step that did not come about. Screenshots go to screenshots/walk/.
#include "main_window.h"
#include "program_main.h"
#include "scanning/scan_window.h"
#include "walk_probe_support.h"

#include <dui/basic_controls.h>
#include <dui/window.h>
#include <main_window_start.h>
#include <win/text.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Notes the class of every top-level window the first time it is shown.
class WindowJournal : public QObject {
 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* widget = qobject_cast<QWidget*>(object);
      if (widget && widget->isWindow() && !widget->objectName().isEmpty() && !m_seen.contains(widget)) {
        m_seen.insert(widget);
        AppendMarker("windows", widget->objectName().toStdString());
      }
    }
    return false;
  }

 private:
  QSet<QObject*> m_seen;
};

std::vector<Step> ScanWalk() {
  return {
      {"main window with the camera", [] { return MainWindowReady() && Usable(ShownMainWindow(), u"preview1"); },
       [] {
         Screenshot("MainWindow", "main_window_empty");
         Press("MainWindow", u"preview1");
       }},
      {"live camera in the scan window",
       [] {
         // Its camera view comes with its set-up; the wait for the camera ends at the first frame.
         auto* scan = dynamic_cast<ScanPreviewWindow*>(Shown("ScanPreviewWindow"));
         return scan && dui::FindShownWindow(QStringLiteral("PreviewCameraControl")) && !scan->IsWaitDialogShown() &&
                Usable(scan, u"GetPhoto");
       },
       [] {
         Screenshot("ScanPreviewWindow", "scan_window_live");
         Press("ScanPreviewWindow", u"GetPhoto");
       }},
      {"a capture in the scan window",
       [] {
         auto* scan = dynamic_cast<ScanPreviewWindow*>(Shown("ScanPreviewWindow"));
         if (!scan) return false;
         const ScanCaptureCounters& counters = scan->Results().Counters();
         return scan->Results().Pages().size() == 1 && counters.PageResultCount == counters.PageSourceCount &&
                counters.PageResultCount > 0;
       },
       [] {
         Screenshot("ScanPreviewWindow", "scan_window_capture");
         Press("ScanPreviewWindow", u"closebtn");
       }},
      {"the page in the list",
       [] {
         MainWindow* window = ShownMainWindow();
         return !Shown("ScanPreviewWindow") && window && window->GetFileListCount() == 1 &&
                window->GetCurrentPage() == 0;
       },
       [] {
         Screenshot("MainWindow", "main_window_page");
         AppendMarker("listed", win::utf16_to_utf8(ShownMainWindow()->GetPageFiles().front()));
       }},
  };
}

// The survey's steps when it comes; once the main window is up there is nothing to answer.
std::vector<Step> SurveyWalk() {
  return {
      {"the survey set up",
       [] {
         // Set up, the survey waits for a channel before it lets the user go on.
         dui::WindowImplBase* survey = Shown("CPurchaseChannel");
         return MainWindowReady() || (Usable(survey, u"channel_amz") && !Usable(survey, u"btnNext"));
       },
       [] {
         if (!Shown("CPurchaseChannel")) return;
         Screenshot("CPurchaseChannel", "survey");
         static_cast<dui::COptionUI*>(Control(Shown("CPurchaseChannel"), u"channel_amz"))->Selected(true);
       }},
      {"the survey's next button", [] { return MainWindowReady() || Usable(Shown("CPurchaseChannel"), u"btnNext"); },
       [] {
         if (Shown("CPurchaseChannel")) Press("CPurchaseChannel", u"btnNext");
       }},
      {"the e-mail window", [] { return MainWindowReady() || Usable(Shown("EMailInput"), u"btnIgnore"); },
       [] {
         if (Shown("EMailInput")) Press("EMailInput", u"btnIgnore");
       }},
  };
}

// Runs the steps in order from a timer, then closes the main window once it is ready.
class Walk : public QObject {
 public:
  explicit Walk(std::vector<Step> steps) : m_steps(std::move(steps)) {
    m_steps.push_back(
        {"the main window to close", MainWindowReady, [] { dui::PostMessage(g_hMainWnd, dui::WM_CLOSE); }});
    m_deadline = std::chrono::steady_clock::now() + kStepTimeOut;
    connect(&m_timer, &QTimer::timeout, this, &Walk::Poll);
    m_timer.start(50);
  }

 private:
  static constexpr std::chrono::seconds kStepTimeOut{90};

  void Poll() {
    if (m_next == m_steps.size()) return;
    const Step& step = m_steps[m_next];
    if (!step.ready()) {
      if (std::chrono::steady_clock::now() > m_deadline) {
        AppendMarker("stuck", step.name);
        std::_Exit(3);
      }
      return;
    }
    ++m_next;
    m_deadline = std::chrono::steady_clock::now() + kStepTimeOut;
    step.act();
  }

  std::vector<Step> m_steps;
  std::size_t m_next = 0;
  std::chrono::steady_clock::time_point m_deadline;
  QTimer m_timer;
};

// The walk starts with the program's application, before its start-up.
void StartWalk() {
  auto* journal = new WindowJournal;
  journal->setParent(qApp);
  qApp->installEventFilter(journal);
  const char* walk = std::getenv("ORVEX_PROBE_WALK");
  const std::string name = walk ? walk : "";
  auto* walker = new Walk(name == "survey" ? SurveyWalk() : name == "newcomer" ? NewcomerWalk() : ScanWalk());
  walker->setParent(qApp);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartWalk)

int main(int argc, char** argv) { return RunProgram(argc, argv); }
