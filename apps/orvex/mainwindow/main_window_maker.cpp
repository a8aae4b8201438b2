// The start-up's view of the main window: create without an owner, centre, run modally.
#include "main_window_maker.h"

#include "main_window.h"
#include "main_window_account_subject.h"
#include "main_window_aux_colour.h"
#include "main_window_program_subjects.h"
#include "imageviews/image_save_dialog.h"

#include <program_globals.h>

namespace {

// Owns the main window together with the subjects it works through, and lets the start-up create
// it without an owner, centre it and run it modally. The links run both ways: the window receives
// the subjects' addresses, and the constructor then hands the window to the tool windows, the
// dialogs and the colour subject. CreateMainWindow comes before RunModal, and a null handle from
// it means there is no window to run.
class MainWindowStart : public IMainWindowStart {
 public:
  explicit MainWindowStart(IFormulaWebWindows* web) : m_account(web) {
    m_toolWindows.SetOwner(&m_window);
    m_dialogs.SetHosts(&m_window, &m_window);
    m_auxColour.SetWindow(&m_window);
    InstallImageSaveDialog();
  }
  HWND CreateMainWindow(const QString& title) override {
    if (!m_window.Create(nullptr, title, dui::UI_WNDSTYLE_FRAME, 0)) return nullptr;
    m_window.CenterWindow();
    return m_window.GetHWND();
  }
  void RunModal() override { m_window.ShowModal(); }

 private:
  MainWindowSubjects Subjects() {
    MainWindowSubjects subjects;
    subjects.scan_window = &m_scanWindows;
    subjects.task_window = &m_taskWindow;
    subjects.barcodes = &m_barcodes;
    subjects.video = &m_playback;
    subjects.account = &m_account;
    subjects.formula = &m_formula;
    subjects.dialogs = &m_dialogs;
    subjects.tool_windows = &m_toolWindows;
    subjects.aux_colour = &m_auxColour;
    return subjects;
  }

  ProgramScanWindows m_scanWindows;
  ProgramTaskWindow m_taskWindow;
  ProgramBarcodes m_barcodes;
  GrabberPlayback m_playback;
  ProgramAccount m_account;
  ProgramFormula m_formula;
  ProgramDialogs m_dialogs;
  ProgramToolWindows m_toolWindows;
  ProgramAuxColour m_auxColour;
  // Must stay the last member: Subjects() takes the addresses of the members above, which are
  // therefore built before the window and destroyed after it.
  MainWindow m_window{g_strLanguageCode, Subjects()};
};

}  // namespace

std::unique_ptr<IMainWindowStart> MakeMainWindow(IFormulaWebWindows* web) {
  return std::make_unique<MainWindowStart>(web);
}
