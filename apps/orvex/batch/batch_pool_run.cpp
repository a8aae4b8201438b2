// A tool's run on the batch pool.
#include "batch/batch_pool_run.h"

// Stops the run, then lets the shares be freed only if each has reported; otherwise all are
// released unfreed, still reachable by the pool.
BatchPoolRun::~BatchPoolRun() {
  m_stop->store(true);
  if (!IsRunning()) return;
  for (auto& share : m_shares) static_cast<void>(share.release());
}

bool BatchPoolRun::IsRunning() const {
  for (const auto& share : m_shares) {
    if (share && share->finished == 0) return true;
  }
  return false;
}

bool BatchPoolRun::OnShareDone(WPARAM share) { return MarkBatchMissionFinished(m_shares, share); }
