// Choosing the files of an import: the chooser, then duplicates and oversized pictures left out.
#pragma once

#include <win/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The picture chooser: the paths the user chose, empty when cancelled.
using PictureChooser = std::function<std::vector<std::u16string>(HWND owner)>;

inline constexpr std::uintmax_t kMaxImportJpegBytes = 10'485'760;
inline constexpr std::size_t kMaxImportFiles = 2000;

// Sends 1385 to the main window, runs the chooser, posts 1386, then keeps every chosen path
// that is no page's displayed file yet and, for a ".jpg" or ".jpeg" (any case), is at most
// 10 MiB; each path left out is logged. At most 2,000 paths are looked at. The kept paths,
// in the chooser's order; empty when the chooser was cancelled or nothing was kept.
std::vector<std::u16string> ChooseImportFiles(HWND main_window, const PictureChooser& chooser);
