// Keeping track of a per-image export on the batch pool: shares done, items written, the failure text.
#include "export/pool_export_run.h"

// Keeps the bookkeeping of one run: Begin resets it, MarkDone ticks off items, ShareDone drops the
// shares once the last has reported, and FailureText then sums up.
void PoolExportRun::Begin(std::vector<std::filesystem::path> targets) {
  m_missions.clear();
  m_targets = std::move(targets);
  m_itemDone.assign(m_targets.size(), false);
  m_failures->Clear();
}

void PoolExportRun::MarkDone(std::size_t index) {
  if (index < m_itemDone.size()) m_itemDone[index] = true;
}

bool PoolExportRun::ShareDone(WPARAM share) {
  if (!IsRunning()) return false;
  if (!MarkBatchMissionFinished(m_missions, share)) return false;
  m_missions.clear();
  return true;
}

QString PoolExportRun::FailureText() const {
  int failed = m_failures->Count();
  std::u16string first = m_failures->First();
  // Items never marked done add to the recorded failures: 2 recorded and 1 unmarked give 3, still
  // naming the first recorded one.
  for (std::size_t i = 0; i < m_itemDone.size(); ++i) {
    if (m_itemDone[i]) continue;
    if (failed++ == 0) first = m_targets[i].filename().u16string();
  }
  return failed == 0 ? QString() : FailedFilesText(failed, first);
}
