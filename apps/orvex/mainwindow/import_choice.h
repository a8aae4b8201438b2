// Choosing the files of an import: the chooser, then duplicates and oversized pictures left out.
#pragma once

#include <win/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/file_problems.h"

// The picture chooser: the paths the user chose, empty when cancelled.
using PictureChooser = std::function<std::vector<std::u16string>(HWND owner)>;

// The files to import, and the chosen ones left out with the reason.
struct ImportChoice {
  std::vector<std::u16string> files;
  std::vector<PageFailure> leftOut;
};

inline constexpr std::uintmax_t kMaxImportJpegBytes = 10'485'760;
inline constexpr std::size_t kMaxImportFiles = 2000;

// Sends 1385 to the main window, runs the chooser, posts 1386, then keeps every chosen path
// that is no page's displayed file yet and, for a ".jpg" or ".jpeg" (any case), is at most
// 10 MiB; each path left out is logged and kept in leftOut with its reason, as is every path past
// the first 2,000. The kept paths in the chooser's order; none when the chooser was cancelled or
// nothing was kept.
ImportChoice ChooseImportFiles(HWND main_window, const PictureChooser& chooser);
