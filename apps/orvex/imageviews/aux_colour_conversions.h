// The colour-mode conversions of the current page and the recording of an intensity level, run
// on the save dialog's worker. The page list is the program's; the view, the thumbnails and the
// controls are reached through the host, which passes them to the UI thread.
#pragma once

#include <filesystem>
#include <string>

#include <jwapp/jwapp.h>

class PageList;

class IAuxColourHost {
 public:
  virtual ~IAuxColourHost() = default;
  // The item selected in "pic_list", -1 for none.
  virtual int SelectedPageIndex() = 0;
  // The main view's shown file: the page's displayed file.
  virtual std::u16string ShownFile() = 0;
  // Clears the view's modified flag and sets the contrast, sharpness and brightness levels to 0.
  virtual void ResetViewEdits() = 0;
  // Reloads the view's working and base images and lays the image out again.
  virtual void ReloadView() = 0;
  // Loads the shown file into the view again.
  virtual void ShowFileAgain() = 0;
  // The view shows no image and the tip that an imported page has no colour modes.
  virtual void EmptyView() = 0;
  virtual void ReloadThumbnail(int index) = 0;
  virtual void SetOptionSelected(const char16_t* name, bool selected) = 0;
  virtual void SetControlVisible(const char16_t* name, bool visible) = 0;
  // With the view's crop frame up: its background cleared and the framed region grabbed again.
  virtual void GrabSelectionAgain() = 0;
};

// Writes source converted to mode (a copy for JW_COLOR_UNCHANGED) over destination through a temporary
// name, with the source's resolution; false, with destination untouched, when the conversion or
// the copy failed.
bool WriteColourMode(const std::filesystem::path& source, const std::filesystem::path& destination, int mode,
                     const IMG_PROCESS_PARAM& param);

class AuxColourProcessing {
 public:
  AuxColourProcessing(IAuxColourHost& host, PageList& pages);

  // The conversions of the current page to a colour mode (JW_ColorMode: the page's colour mode and the aux colour state).
  void Convert(int mode);
  // Records the intensity level for the page's colour mode (save-dialog mode 9).
  void ApplyIntensity();
  // An intensity option was clicked: the level it means in the colour state, if any.
  void ChooseIntensity(std::u16string_view option);

  int ColourState() const { return m_colourState; }
  // The page list's selection copies the page's colour mode in.
  void SetColourState(int mode) { m_colourState = mode; }
  int IntensityLevel() const { return m_intensityLevel; }
  // The page the last conversion or selection worked on.
  int CurrentPage() const { return m_currentPage; }
  void SetCurrentPage(int index) { m_currentPage = index; }

 private:
  bool Skipped(int mode, int pageMode, int pixelKind) const;
  void RunExtraStep(int mode);

  IAuxColourHost& m_host;
  PageList& m_pages;
  int m_colourState = 1;
  int m_intensityLevel = 0;
  int m_currentPage = -1;
};
