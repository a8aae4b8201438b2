// The main window as the host of the auxiliary processing mode: the mode's panes, the edge view
// in place of the page view, and the controls it disables and gives back.
#pragma once

#include "imageviews/aux_process_mode.h"

class MainWindow;

class MainWindowAuxMode : private IAuxProcessHost {
 public:
  explicit MainWindowAuxMode(MainWindow& window);

  AuxProcessMode& Mode() { return m_mode; }

 private:
  int SelectedPage() override;
  int CurrentPage() override;
  void ShowMessage(const char16_t* text) override;
  void PrepareEdgeView() override;
  void StartPanelTimer() override;
  void ShowAuxPane(const char16_t* pane) override;
  void HideAuxPanes() override;
  ImageControlEx3* EdgeView() override;
  bool IsVisible(const char16_t* name) override;
  void SetEnabled(const char16_t* name, bool enabled) override;
  void SetSelected(const char16_t* name, bool selected) override;
  void EnableColorButtons(bool enable) override;
  void ShowDisplayModeButton() override;
  void SetAuxColourState(int mode) override;

  MainWindow& m_window;
  AuxProcessMode m_mode;
};
