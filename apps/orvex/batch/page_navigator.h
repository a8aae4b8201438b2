// The page preview navigator of the erase, hole-fill, hue/contrast and colour-mode windows: the
// ticked pages one at a time in a preview, with first, previous, next, last and a page number.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <dui/dui.h>

#include "foundation/aux_process_owner.h"
#include "imageviews/image_control_ex2.h"

// A wait dialog of process mode mode titled title whose worker runs owner's step of that mode;
// modal over parent.
void RunPreviewWaitDialog(HWND parent, IAuxProcessOwner* owner, int mode, const QString& title);

class PagePreviewNavigator {
 public:
  // prefix: "HueContrast_" or "Modal_", the start of the paging controls' names.
  PagePreviewNavigator(dui::CPaintManagerUI& pm, QString prefix);

  // "windowinit": the preview made in "imgpanel", the files, page 1 and its labels. showPage
  // shows the current page (the dialog's own way); builtModeAfterPaging sets paint mode 39 after
  // a page change; layout, when given, places the preview in the panel after each page is shown
  // (a page that is not the image itself: the standard size window's paper), else UpdateLayout.
  void Init(std::vector<std::u16string> files, PreviewOwner owner, std::function<void()> showPage,
            bool builtModeAfterPaging, std::function<void()> layout = {});
  // True when name was one of the paging buttons (the page is then changed and shown).
  bool OnClick(const QString& name);
  // True when name was the page-number edit.
  bool OnKillFocus(const QString& name);
  // Off: the paging controls are disabled (a run); on: the page-number edit and the buttons that
  // have a page to go to.
  void SetPagingEnabled(bool enabled);
  bool IsButtonEnabled(const QString& suffix) const;
  QString ButtonName(const QString& suffix) const { return m_prefix + suffix; }

  // The preview loads path for the panel's size and takes paint mode mode.
  void ShowFile(const std::u16string& path, int mode);
  // Fits the preview's image into the panel and centres it there, then repaints.
  void UpdateLayout();
  // The image size as shown, shrunk to the panel when larger.
  SIZE GetFittedImageSize() const;

  ImageControlEx2* Preview() const { return m_pPreview; }
  dui::CContainerUI* Panel() const { return m_pPanel; }
  int Count() const { return static_cast<int>(m_files.size()); }
  int Current() const { return m_nCurrent; }
  // Empty without pages.
  std::u16string CurrentFile() const;
  const std::u16string& File(int index) const { return m_files[static_cast<std::size_t>(index)]; }

 private:
  void Page(int current);
  void UpdateLabels();
  void LayOut();

  dui::CPaintManagerUI& m_pm;
  const QString m_prefix;
  std::vector<std::u16string> m_files;
  int m_nCurrent = 0;
  std::function<void()> m_showPage;
  std::function<void()> m_layout;
  bool m_bBuiltModeAfterPaging = true;
  bool m_bPagingEnabled = true;
  ImageControlEx2* m_pPreview = nullptr;
  dui::CContainerUI* m_pPanel = nullptr;
};
