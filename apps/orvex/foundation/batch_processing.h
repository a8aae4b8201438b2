// How many progress and batch dialogs are open: while any is, the main view paints no page.
#pragma once

#include <atomic>

// A count rather than a flag, so that a dialog closing inside another one does not clear it.
extern std::atomic<int> g_bBatchProcessing;

// Counts one open dialog for as long as it lives.
class BatchProcessingScope {
 public:
  BatchProcessingScope() { g_bBatchProcessing.fetch_add(1); }
  ~BatchProcessingScope() { g_bBatchProcessing.fetch_sub(1); }
  BatchProcessingScope(const BatchProcessingScope&) = delete;
  BatchProcessingScope& operator=(const BatchProcessingScope&) = delete;
};

inline bool is_batch_processing() { return g_bBatchProcessing.load() > 0; }
