// The colour-mode conversions of the current page and the recording of an intensity level, run
// on the save dialog's worker. The page list is the program's; the view, the thumbnails and the
// controls are reached through the host, which passes them to the UI thread.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <jwapp/jwapp.h>

class PageList;

class IAuxColourHost {
 public:
  virtual ~IAuxColourHost() = default;
  // The item selected in "pic_list", -1 for none.
  virtual int SelectedPageIndex() = 0;
  // The page the last conversion or page selection worked on.
  virtual int CurrentPage() = 0;
  virtual void SetCurrentPage(int index) = 0;
  // The colour mode last applied to the current page (JW_ColorMode).
  virtual int AuxColourState() = 0;
  virtual void SetAuxColourState(int mode) = 0;
  // The level chosen with the intensity options.
  virtual int AuxIntensityLevel() = 0;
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

  // The conversion of the current page to a colour mode (JW_ColorMode).
  void Convert(int mode);
  // Records the intensity level for the page's colour mode.
  void ApplyIntensity();
  // The step of a save-dialog process mode: the conversions of modes 3 to 7, 10 and 12, the
  // intensity of mode 9; empty for the others.
  std::function<void()> ColourStep(int dialogMode);

 private:
  bool Skipped(int mode, int pageMode, int pixelKind);
  void RunExtraStep(int mode);

  IAuxColourHost& m_host;
  PageList& m_pages;
};
