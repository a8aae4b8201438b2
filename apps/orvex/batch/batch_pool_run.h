// One run of a tool on the batch pool: its shares, the stop flag its callback reads, and the
// rule that shares are freed only after each has reported its done message.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/batch_missions.h"

class BatchPoolRun {
 public:
  BatchPoolRun() = default;
  BatchPoolRun(const BatchPoolRun&) = delete;
  BatchPoolRun& operator=(const BatchPoolRun&) = delete;
  // A share still queued when its window goes keeps its memory, and with it the items, since its
  // done message can no longer arrive.
  ~BatchPoolRun();

  // Deals the items into at most shareCount shares reporting 1383 and 1384 to window; callback
  // gets each item and the stop flag. The shares hold the items alive.
  template <typename Item>
  void Start(const std::vector<std::shared_ptr<Item>>& items, std::uint8_t shareCount, HWND window,
             std::function<void(Item*, const std::atomic<bool>& stop)> callback) {
    m_shares.clear();
    m_stop->store(false);
    std::vector<Item*> pointers;
    for (const auto& item : items) pointers.push_back(item.get());
    CreateBatchMissions<Item>(
        m_shares, std::move(pointers), shareCount, window, kBatchItemMessage, kBatchDoneMessage,
        [stop = m_stop, callback = std::move(callback), items](Item* item) { callback(item, *stop); });
  }
  // True while a share has not reported.
  bool IsRunning() const;
  // The items not yet begun are left out.
  void RequestStop() { m_stop->store(true); }
  // Marks the share of a done message; true when every share has reported.
  bool OnShareDone(WPARAM share);
  // Frees the shares of a finished run.
  void Clear() { m_shares.clear(); }

 private:
  BatchMissionList m_shares;
  std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
};
