// The TIFF export's two writers: all pages into one multi-page file, or one file per image.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "export/pdf_export.h"
#include "export/tiff_page.h"

// Program-wide export settings, reset whenever a TIFF window is made: colour mode 1 colour,
// 2 grey; compression as a TIFF tag value (1 none, 4 Group 4, 5 LZW, 7 JPEG).
extern int g_tiffColorMode;
extern int g_tiffCompression;
// The folder the per-image export writes into, set before its workers start.
extern std::u16string g_tiffOutputFolder;

struct TiffExportResult {
  bool written = false;       // the file is in place (also when it stopped at the size limit)
  bool sizeExceeded = false;  // a page reached the size limit; the pages before it are kept
  std::vector<std::u16string> failedPages;
};

// Writes `files` as the pages of one TIFF, stopping between pages when `stop` is set (the
// pages written so far are kept).
TiffExportResult WriteTiffFile(const std::vector<std::u16string>& files, const std::u16string& output, int grey,
                               int compression, const ExportProgress& progress, const std::atomic<bool>& stop,
                               uint64_t sizeLimit = kTiffSizeLimit);

// The target of one per-image export file: the output folder + "/" + its title + ".tif".
std::u16string SingleTiffPath(const std::u16string& source);

// Writes one image as a TIFF file of its own with the program-wide settings: 0 when the file was
// opened and the page written, 1 when it cannot be opened, 2 when the page failed (no file).
int WriteSingleTiff(const std::u16string& source);
// The same at the given target.
int WriteSingleTiff(const std::u16string& source, const std::u16string& target);
