// CExportWindow: what the quick PDF and TIFF windows share around their own choices: the main
// window they report to, their choosers, the one-file writer thread and the per-image pool run,
// and how both end (closing with success only when everything was written).
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "export/export_window_support.h"
#include "export/pdf_export.h"
#include "export/pool_export_run.h"
#include "foundation/plain_dialog.h"

class IExportWindowOwner;

// What the one-file writer hands back.
struct ExportOutcome {
  bool written = false;       // the file is in place
  bool sizeExceeded = false;  // stopped at the size limit
  std::vector<std::u16string> failedPages;
};

class CExportWindow : public CPlainDialog {
 public:
  virtual void SetProgress(int value) = 0;

 protected:
  // Hooks left empty use the program's choosers and message box.
  CExportWindow(const QString& skinFile, IExportWindowOwner* owner, ExportWindowHooks hooks);
  // Stops the writer after the page in hand and waits for it.
  ~CExportWindow() override;

  // Runs work on a thread of its own; work reports each page done through its argument and
  // reads only what it was given (never a control). Its outcome comes back in OnWriterDone.
  void StartWriter(std::function<ExportOutcome(const ExportProgress& progress, const std::atomic<bool>& stop)> work);
  // On the UI thread after the writer ended; the default is ReportWriterOutcome with 1.
  virtual void OnWriterDone(const ExportOutcome& outcome);
  // Closes with successCode when output was written whole; else the failure stays in the
  // status line.
  void ReportWriterOutcome(const ExportOutcome& outcome, int successCode);

  // The per-image run ended: closes with 1 when every file was written.
  void FinishEachExport();
  // Shows the failure in the red status line with the inputs back.
  virtual void ShowFailure(const QString& text) = 0;
  // Message 1383 for the item at this address.
  virtual void OnItemDone(WPARAM item) = 0;

  LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  // Closed by the desktop is cancelled: the TIFF window's success is 0.
  UINT DesktopCloseCode() const override { return dui::IDCANCEL; }

  IExportWindowOwner* m_pOwner;
  ExportWindowHooks m_hooks;
  std::u16string m_sOutputPath;
  PoolExportRun m_run;

 private:
  std::thread m_writeThread;
  std::atomic<bool> m_bStop{false};
  // Written by the writer before it reports its end.
  ExportOutcome m_outcome;
};
