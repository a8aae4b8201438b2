// One per-image export on the batch pool: its shares, each item's target, which items reported
// back, and what failed, so that the window reports failures instead of a close with success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "export/export_window_support.h"
#include "foundation/batch_missions.h"

class PoolExportRun {
 public:
  // A new run writing items[i] to targets[i] with write (0 when written) in at most shares
  // shares, reporting to window by 1383 and 1384. False when the pool did not start; then every
  // item counts as failed. items stays in place until the run is over.
  template <typename Item>
  bool Start(std::vector<Item>& items, std::vector<std::filesystem::path> targets, std::uint8_t shares, HWND window,
             std::function<int(Item& item, const std::u16string& target)> write) {
    Begin(std::move(targets));
    std::vector<Item*> pointers;
    for (Item& item : items) pointers.push_back(&item);
    const Item* first = items.data();
    const int started =
        CreateBatchMissions(m_missions, pointers, shares, window, kBatchItemMessage, kBatchDoneMessage,
                            [failures = m_failures, targets = m_targets, first, write = std::move(write)](Item* item) {
                              const std::filesystem::path& target = targets[static_cast<std::size_t>(item - first)];
                              if (write(*item, target.u16string()) != 0) failures->Add(target.filename().u16string());
                            });
    if (started != 0) m_missions.clear();
    return started == 0;
  }
  std::size_t ShareCount() const { return m_missions.size(); }
  // True while shares have not reported back.
  bool IsRunning() const { return !m_missions.empty(); }
  // Message 1383: the item at this address of items reported back.
  template <typename Item>
  void ItemDone(const std::vector<Item>& items, WPARAM item) {
    const auto* done = reinterpret_cast<const Item*>(item);
    if (!items.empty() && done >= items.data() && done < items.data() + items.size()) {
      MarkDone(static_cast<std::size_t>(done - items.data()));
    }
  }
  // Message 1384 (share 0: a share could not be queued); true when every share has reported
  // back, after which the shares are freed. Ignored when no run is going.
  bool ShareDone(WPARAM share);
  // The status line's report of the files not written: those that failed, then those that never
  // reported back (a share the pool could not queue); empty when every file was written.
  QString FailureText() const;

 private:
  void Begin(std::vector<std::filesystem::path> targets);
  void MarkDone(std::size_t index);

  BatchMissionList m_missions;
  std::vector<std::filesystem::path> m_targets;
  std::vector<bool> m_itemDone;
  // Shared with the pool's callbacks.
  std::shared_ptr<ExportFailures> m_failures = std::make_shared<ExportFailures>();
};
