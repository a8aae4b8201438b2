// What the batch tools need of the main window, which lives in an area above them.
#pragma once

#include <string>
#include <vector>

#include "foundation/export_window_owner.h"
#include "foundation/page_record.h"

// GetOwnerWindow receives 1385 and 1386 around the folder chooser. Everything here is called on
// the UI thread when a run starts, except DeletePage, which the delete worker calls.
class IBatchToolOwner : public IExportWindowOwner {
 public:
  // The ticked items with their list positions, in list order; only JPEG files unless includeAll.
  virtual int GetCheckedPathIndexes(std::vector<IMG_INDEX_PATH>& items, bool includeAll) const = 0;
  // Removes a page from the list, its displayed file to the Trash when toTrash (posts 1387).
  virtual bool DeletePage(int index, bool toTrash) = 0;
};
