// CBatchHandwrittenEraseWindow and CBatchFillHoleWindow: handwriting erase and hole fill over the
// ticked pages in place, with the page preview navigator.
#pragma once

#include <atomic>

#include "batch/page_tool_window.h"

class CBatchHandwrittenEraseWindow : public CPageToolWindow {
 public:
  // skinFile: "BatchEraseHandwritten.xml".
  CBatchHandwrittenEraseWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks = {});

 protected:
  ReplacingWriter PageWriter() override;
  void OnToolNotify(dui::TNotifyUI& msg) override;

 private:
  // Read for every page, so a change during a run applies to the pages after it.
  std::atomic<bool> m_bWhiteBackground{false};
};

class CBatchFillHoleWindow : public CPageToolWindow {
 public:
  static constexpr int kPreviewMode = 11;

  // skinFile: "BatchFillHole.xml".
  CBatchFillHoleWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks = {});

  int GetMinRadius() const { return m_nMinRadius.load(); }
  int GetMaxRadius() const { return m_nMaxRadius.load(); }

 protected:
  ReplacingWriter PageWriter() override;
  void OnToolNotify(dui::TNotifyUI& msg) override;
  void ShowCurrentPage() override;
  std::function<void()> GetAuxProcessStep(Dialog dialog, int mode) override;

 private:
  // The hole fill of the current page into "_FillHole.jpg" of the temp folder, shown in the
  // preview; on the wait dialog's worker.
  void PreviewCurrentImage();
  // The field's number after checking it against its range and the other field.
  int CheckRadius(const char16_t* field, bool minimum);
  int FieldNumber(const char16_t* field) const;

  // They change only when a field is left, so a run with neither field visited uses 10 and 300.
  std::atomic<int> m_nMinRadius{10};
  std::atomic<int> m_nMaxRadius{300};
  bool m_bPreview = false;
};
