// The batch worker pool: dealing, queueing and the share's work item.
#include "batch_missions.h"

#include <algorithm>
#include <exception>

#include <win/messages.h>
#include <win/work_queue.h>

#include "logger.h"

namespace {

// Spreads items over shares, runs each share on the work queue and reports progress by window
// messages. The mission list owns the shares while workers hold bare pointers, so a share must
// stay in the list until its done message has arrived. A normal done message carries the share's
// address; a pool failure carries 0 there and kBatchPoolFailed as its last argument.
void post_pool_failure(HWND hwnd, UINT doneMessage) { win::post_message(hwnd, doneMessage, 0, kBatchPoolFailed); }

}  // namespace

std::vector<std::vector<void*>> DealBatchItems(const std::vector<void*>& items, std::uint8_t shareCount) {
  if (shareCount == 0 || items.empty()) return {};
  // No more shares than items, so none is empty. Seven items in three shares are dealt as 0, 3, 6,
  // then 1, 4, then 2, 5.
  const std::size_t shares = std::min<std::size_t>(shareCount, items.size());
  std::vector<std::vector<void*>> dealt(shares);
  for (std::size_t i = 0; i < items.size(); ++i) dealt[i % shares].push_back(items[i]);
  return dealt;
}

// Queued as a long item: a share may run for minutes and must not wait behind another.
int CPublicData::QueueBatchChunk(__mission_data* share) {
  // Nothing to queue counts as success; 0 is kept for a refused work item.
  if (share == nullptr) return 1;
  return win::queue_work_item([share] { BatchMissionWorker(share); }, win::WorkItemLength::long_item) ? 1 : 0;
}

DWORD CPublicData::BatchMissionWorker(void* context) {
  auto* share = static_cast<__mission_data*>(context);
  for (void* item : share->items) {
    try {
      share->callback(item);
    } catch (const std::exception& error) {
      g_logger.LogError("[%s--%d]Batch item failed---ErrMsg = %s", __func__, __LINE__, error.what());
    } catch (...) {
      g_logger.LogError("[%s--%d]Batch item failed with an unknown error", __func__, __LINE__);
    }
    // Posted after a failed item as well, so the window still gets one message for each item.
    win::post_message(share->hwnd, share->itemMessage, reinterpret_cast<WPARAM>(item), 0);
  }
  win::post_message(share->hwnd, share->doneMessage, reinterpret_cast<WPARAM>(share), 0);
  return 0;
}

int CreateBatchMissionsOf(BatchMissionList& missions, const std::vector<void*>& items, std::uint8_t shareCount,
                          HWND hwnd, UINT itemMessage, UINT doneMessage, std::function<void(void*)> callback) {
  // One batch at a time: a list that still holds shares is refused, without any message.
  if (!missions.empty()) return 1;
  try {
    auto dealt = DealBatchItems(items, shareCount);
    if (dealt.empty()) return 1;
    const std::size_t first = missions.size();
    // All shares are built before the first is queued, so an exception in this loop leaves no
    // worker running.
    for (auto& share_items : dealt) {
      auto share = std::make_unique<CPublicData::__mission_data>();
      share->hwnd = hwnd;
      share->itemMessage = itemMessage;
      share->doneMessage = doneMessage;
      share->items = std::move(share_items);
      share->callback = callback;
      missions.push_back(std::move(share));
    }
    for (std::size_t i = first; i < missions.size(); ++i) {
      // A share that never runs counts as finished, so that the dialog still closes after
      // the others; the failure message tells it that items were left out.
      if (CPublicData::QueueBatchChunk(missions[i].get()) == 0) {
        g_logger.LogError("[%s--%d]Queueing a batch share failed", __func__, __LINE__);
        missions[i]->finished = 1;
        post_pool_failure(hwnd, doneMessage);
      }
    }
    // Shares that could not be queued do not change this result; they are reported only by
    // message.
    return 0;
  } catch (...) {
    post_pool_failure(hwnd, doneMessage);
    return 1;
  }
}

bool MarkBatchMissionFinished(BatchMissionList& missions, WPARAM share) {
  for (auto& mission : missions) {
    // An address that matches no share, such as the 0 of a pool failure, marks nothing, but the
    // answer below still covers the whole list.
    if (reinterpret_cast<WPARAM>(mission.get()) == share) mission->finished = 1;
  }
  return std::all_of(missions.begin(), missions.end(), [](const auto& mission) { return mission->finished != 0; });
}
