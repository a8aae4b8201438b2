// What the progress dialogs ask of the window that opened them: the step of a process mode.
#pragma once

#include <functional>

// The main window and the batch windows implement it; the dialogs run the step on their own
// worker thread, so a step reaches controls only through the UI thread (dui::RunOnUiThread).
class IAuxProcessOwner {
 public:
  enum class Dialog {
    preview,  // CDlgAuxProcessPreview
    save,     // CDlgAuxProcessSave
  };

  virtual ~IAuxProcessOwner() = default;
  // The step of a mode of the dialog; empty when this owner has none for it.
  virtual std::function<void()> GetAuxProcessStep(Dialog dialog, int mode) = 0;
  // The page the colour conversions work on: the item selected in the page list, -1 for none.
  virtual int GetSelectedPageIndex() { return -1; }
};
