// One run of a batch tool: what its worker and its dialog share. The worker holds it too, so a
// worker that ends after its dialog still writes into something alive.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <win/types.h>

#include "foundation/file_problems.h"

class BatchRun {
 public:
  explicit BatchRun(HWND window) : m_window(window) {}

  // Read by the worker before each page: a set flag ends the run after the page in hand.
  bool StopRequested() const { return m_stop.load(); }
  void RequestStop() { m_stop = true; }

  // Posts the number of pages done to the dialog.
  void ReportProgress(int done) const;
  // A page that stayed as it was because it could not be processed.
  void ReportFailure(const std::u16string& path, FileProblem problem);
  // A page file was rewritten: the opener reloads the list even after a stop.
  void MarkPageChanged() { m_pagesChanged = true; }

  std::vector<PageFailure> Failures() const;
  bool PagesChanged() const { return m_pagesChanged.load(); }
  // The running flag: 1 until the worker's last step.
  bool IsRunning() const { return m_running.load(); }
  // True once the worker has returned; nothing of the dialog is touched after that.
  bool HasEnded() const { return m_ended.load(); }

  // The worker's last steps: running flag 0, the done message, ended.
  void End();

 private:
  const HWND m_window;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_running{true};
  std::atomic<bool> m_ended{false};
  std::atomic<bool> m_pagesChanged{false};
  mutable std::mutex m_mutex;
  std::vector<PageFailure> m_failures;
};
