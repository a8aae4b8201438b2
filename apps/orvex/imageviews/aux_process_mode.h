// The auxiliary processing mode of the main window: the edge-adjustment view takes the main
// view's place for the selected page (a spread's edges or a sheet's corners), with the tools that
// could change the page list disabled meanwhile; choosing and clearing a spread's edge parts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class ImageControlEx3;
class PageList;

// What the mode asks of the main window.
class IAuxProcessHost {
 public:
  virtual ~IAuxProcessHost() = default;
  // The page the mode works on, and the page list's current page.
  virtual int SelectedPage() = 0;
  virtual int CurrentPage() = 0;
  // The message dialog with text.
  virtual void ShowMessage(const char16_t* text) = 0;
  // Up-down page display, and the edge view sized to the image panel.
  virtual void PrepareEdgeView() = 0;
  // Starts the 50 ms panel timer.
  virtual void StartPanelTimer() = 0;
  // Hides "ToolTab" and every tool pane, shows pane, and the edge view instead of the main view
  // (left padding 100 for the spread's pane).
  virtual void ShowAuxPane(const char16_t* pane) = 0;
  // Hides both auxiliary panes and shows the main view again.
  virtual void HideAuxPanes() = 0;
  // Null when the window has no edge view.
  virtual ImageControlEx3* EdgeView() = 0;
  virtual bool IsVisible(const char16_t* name) = 0;
  virtual void SetEnabled(const char16_t* name, bool enabled) = 0;
  virtual void SetSelected(const char16_t* name, bool selected) = 0;
  virtual void EnableColorButtons(bool enable) = 0;
  // The display-mode buttons back to the current display mode.
  virtual void ShowDisplayModeButton() = 0;
  // The aux colour state becomes the page's colour mode.
  virtual void SetAuxColourState(int mode) = 0;
};

// The edge part an option of the group "bookclip" chooses, and whether its curve can be deleted.
struct EdgePartOption {
  int part;
  bool deletable;
};
std::optional<EdgePartOption> EdgePartOfOption(std::u16string_view option);

class AuxProcessMode {
 public:
  AuxProcessMode(IAuxProcessHost& host, PageList& pages);

  // Enters the mode for the selected page; the texts say why it cannot.
  void Enter();
  // Leaves the mode and gives the tools back; only lets the edge view leave editing when the mode
  // is not on.
  void Exit();
  bool IsOn();
  // A "bookclip" option was selected.
  void ChooseEdgePart(std::u16string_view option);
  // "DeleteLineBtn": the chosen part is cleared for re-entry.
  void DeleteChosenPart();

 private:
  void SetToolsEnabled(bool enabled);

  IAuxProcessHost& m_host;
  PageList& m_pages;
  int m_chosenPart = 0;
};
