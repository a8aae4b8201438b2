// The program's colour conversions of the shown page: the imageviews conversions with the main
// window as their host. Each call reaches the window on the UI thread, since the conversions run
// on the save dialog's worker.
#pragma once

#include "imageviews/aux_colour_conversions.h"
#include "main_window_subjects.h"

class MainWindow;

class ProgramAuxColour : public IAuxColourSubject, private IAuxColourHost {
 public:
  ProgramAuxColour();
  // Before the first conversion.
  void SetWindow(MainWindow* window) { m_window = window; }
  std::function<void()> ColourStep(int mode) override;

 private:
  int SelectedPageIndex() override;
  int CurrentPage() override;
  void SetCurrentPage(int index) override;
  int AuxColourState() override;
  void SetAuxColourState(int mode) override;
  int AuxIntensityLevel() override;
  std::u16string ShownFile() override;
  void ResetViewEdits() override;
  void ReloadView() override;
  void ShowFileAgain() override;
  void EmptyView() override;
  void ReloadThumbnail(int index) override;
  void SetOptionSelected(const char16_t* name, bool selected) override;
  void SetControlVisible(const char16_t* name, bool visible) override;
  void GrabSelectionAgain() override;

  MainWindow* m_window = nullptr;
  AuxColourProcessing m_processing;
};
