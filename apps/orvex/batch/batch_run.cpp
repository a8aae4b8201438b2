// The state a batch worker shares with its dialog.
#include "batch/batch_run.h"

#include <win/messages.h>

#include "foundation/program_messages.h"

// Passes a worker's results to its dialog: counts and completion as posted messages, failures in a
// mutex-guarded list copied out whole. End clears the running flag before posting, so the done
// handler finds it cleared.
void BatchRun::ReportProgress(int done) const {
  win::post_message(m_window, kMsgBatchToolProgress, static_cast<WPARAM>(done), 0);
}

void BatchRun::ReportFailure(const std::u16string& path, FileProblem problem) {
  std::lock_guard lock(m_mutex);
  m_failures.push_back({path, problem});
}

std::vector<PageFailure> BatchRun::Failures() const {
  std::lock_guard lock(m_mutex);
  return m_failures;
}

void BatchRun::End() {
  m_running = false;
  win::post_message(m_window, kMsgBatchToolDone, 0, 0);
  m_ended = true;
}
