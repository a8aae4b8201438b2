// The main window as the export windows see it: a handle for 1385 and 1386 and ticked files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/export_window_owner.h"
#include "foundation/image_files.h"

class StandInPageList : public IExportWindowOwner {
 public:
  HWND GetOwnerWindow() override { return window; }
  int GetCheckedFiles(std::vector<std::u16string>& files, bool includeAll) const override {
    int added = 0;
    for (const std::u16string& file : ticked) {
      if (!includeAll && !IsJPGFile(std::filesystem::path(file))) continue;
      files.push_back(file);
      ++added;
    }
    return added;
  }
  HWND window = nullptr;
  std::vector<std::u16string> ticked;
};
