// CPageToolWindow: the shape the erase and hole-fill windows share: the page preview navigator
// with arrow-key paging, a start that runs the library over every ticked page in place, and
// completion by the worker's done message.
#pragma once

#include <functional>
#include <string>

#include "batch/batch_dialog.h"
#include "batch/page_navigator.h"
#include "foundation/page_files.h"
#include "foundation/aux_process_owner.h"

class CPageToolWindow : public CBatchDialog, public IAuxProcessOwner {
 public:
  const PagePreviewNavigator& Navigator() const { return m_navigator; }

 protected:
  CPageToolWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks);

  QString GetWindowClassName() const override;
  void OnWindowInit() override;
  void OnClick(const QString& name) override;
  void OnOtherNotify(dui::TNotifyUI& msg) override;
  void EnableInput(bool enabled) override;
  LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  std::function<void()> GetAuxProcessStep(Dialog, int) override { return {}; }

  // Shows the current page: plain, unless the tool previews its result.
  virtual void ShowCurrentPage();
  // The library over the files of one page with the options of now (the worker reads them, as
  // atomics, once a page): writes a file's result into the temporary beside it.
  virtual ReplacingWriter PageWriter() = 0;
  // A "killfocus" or "selectchanged" of the tool's own controls.
  virtual void OnToolNotify(dui::TNotifyUI&) {}

  PagePreviewNavigator m_navigator;

 private:
  void OnStart();
};
