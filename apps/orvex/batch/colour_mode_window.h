// CModalWindow: converts the ticked pages into another colour mode through the page-algorithm
// library, one work item a page on the batch pool, with a converted preview of the shown page.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <jwapp/jwapp.h>

#include "batch/pool_batch_dialog.h"
#include "batch/page_navigator.h"
#include "foundation/aux_process_owner.h"

// One page of a run. The paths are whole strings; outcome is written by the pool thread before
// it posts the item's message.
struct __process_date {
  enum Outcome {
    kPending,
    kConverted,
    kFailed,
    kStopped
  };
  std::u16string sourcePath;  // the third path, else the base image
  std::u16string firstPath;
  std::u16string outputPath;  // the displayed file
  int index = -1;
  int mode = 0;
  int pageKind = 0;     // 4: the recorded colour mode stays
  int alternation = 0;  // 1 at even positions of the run, 2 at odd ones
  int quality = 0;
  int option = 0;
  Outcome outcome = kPending;
  FileProblem problem = FileProblem::kNotStarted;  // why a failed item failed
};

// The parameter block of a conversion; batch false for the preview.
IMG_PROCESS_PARAM ColourConvertParameters(int mode, int option, int quality, bool regionFlag, bool batch);

// The pool's step for one item: converts the source into the displayed file through a temporary
// name, with the source's resolution, and writes the new size into the page record.
void ChangeModelCallBack(__process_date* item, const std::atomic<bool>& stop, bool regionFlag);

class CModalWindow : public CPoolBatchDialog, public IAuxProcessOwner {
 public:
  static constexpr int kPreviewMode = 8;

  // skinFile: "ModalDialog.xml".
  CModalWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks = {});

  int GetMode() const { return m_nMode; }
  int GetOption() const { return m_nOption; }
  const PagePreviewNavigator& Navigator() const { return m_navigator; }
  bool PagesChanged() const override { return m_bPagesChanged; }

 protected:
  QString GetWindowClassName() const override;
  void OnWindowInit() override;
  void OnClick(const QString& name) override;
  void OnOtherNotify(dui::TNotifyUI& msg) override;
  void EnableInput(bool enabled) override;
  void OnPoolItemDone(void* item) override;
  void OnPoolFinished(bool stopped) override;
  std::function<void()> GetAuxProcessStep(Dialog dialog, int mode) override;

 private:
  void ShowCurrentPage();
  void PreviewCurrentImage();
  void OnStart();
  void BuildProcessItems(const std::vector<IMG_INDEX_PATH>& pages);
  void SetOptionsEnabled(bool enabled);

  PagePreviewNavigator m_navigator;
  int m_nMode = 1;
  int m_nOption = 0;
  bool m_bPreview = false;
  bool m_bPagesChanged = false;
  int m_nDone = 0;
  std::vector<std::shared_ptr<__process_date>> m_items;
  std::vector<PageFailure> m_failures;
};
