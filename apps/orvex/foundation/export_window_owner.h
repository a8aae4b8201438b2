// What the export windows need of the main window, which lives in an area above them: its handle
// (owner of their dialogs, receiver of 1385 and 1386) and the ticked pages of its page list.
#pragma once

#include <win/types.h>

#include <string>
#include <vector>

class IExportWindowOwner {
 public:
  virtual ~IExportWindowOwner() = default;
  virtual HWND GetOwnerWindow() = 0;
  // Appends the files of the ticked pages in list order, only JPEG files unless includeAll; the
  // number appended.
  virtual int GetCheckedFiles(std::vector<std::u16string>& files, bool includeAll) const = 0;
};
