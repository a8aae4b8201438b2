// The batch worker pool: a tool's items dealt into shares, each share one long work item that
// calls the tool for every item and reports to the tool's dialog by posted messages.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include <win/types.h>

#include "public_data.h"

// Messages of the batch dialogs: one item done (wParam the item), one share done (wParam the
// share; wParam 0 with lParam -1 when the pool failed).
inline constexpr UINT kBatchItemMessage = 1383;
inline constexpr UINT kBatchDoneMessage = 1384;
inline constexpr LPARAM kBatchPoolFailed = -1;

// One share.
struct CPublicData::__mission_data {
  HWND hwnd = nullptr;
  UINT itemMessage = 0;
  UINT doneMessage = 0;
  std::vector<void*> items;
  std::function<void(void*)> callback;
  int finished = 0;  // set by the dialog when the share's done message arrives
};

// The dialog's shares; it owns them and frees them with itself.
using BatchMissionList = std::vector<std::unique_ptr<CPublicData::__mission_data>>;

// The items dealt into at most shareCount shares: item i to share i mod shareCount.
std::vector<std::vector<void*>> DealBatchItems(const std::vector<void*>& items, std::uint8_t shareCount);
int CreateBatchMissionsOf(BatchMissionList& missions, const std::vector<void*>& items, std::uint8_t shareCount,
                          HWND hwnd, UINT itemMessage, UINT doneMessage, std::function<void(void*)> callback);

// 0 when the shares were queued; 1 when missions still holds an earlier run's shares, when there
// is nothing to do, or when the pool failed (then the done message goes out with lParam -1).
// A share that cannot be queued is marked finished and posts that failure message in its place.
template <typename Item>
int CreateBatchMissions(BatchMissionList& missions, std::vector<Item*> items, std::uint8_t shareCount, HWND hwnd,
                        UINT itemMessage, UINT doneMessage, std::type_identity_t<std::function<void(Item*)>> callback) {
  std::vector<void*> untyped(items.begin(), items.end());
  return CreateBatchMissionsOf(missions, untyped, shareCount, hwnd, itemMessage, doneMessage,
                               [callback = std::move(callback)](void* item) { callback(static_cast<Item*>(item)); });
}

// The dialog's side of the done message (wParam 0 for the failure message): marks the share
// finished; true when every share of the list is (the dialog then closes).
bool MarkBatchMissionFinished(BatchMissionList& missions, WPARAM share);
