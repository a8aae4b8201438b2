// Printing the print dialog's pages: one job per copy, one printed page per JPEG, each image at
// actual size, fitted or stretched on the printable area and aligned.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QPointF>
#include <QRect>
#include <QSize>
#include <opencv2/core.hpp>

#include "foundation/file_problems.h"

// Print scales.
inline constexpr int kPrintActualSize = 0;
inline constexpr int kPrintFit = 1;
inline constexpr int kPrintStretch = 2;

// What the print thread reads of the dialog, copied when printing starts.
struct PrintJobSettings {
  std::u16string printerName;
  // Not empty: each job is written as <folder>/PrintDoc<copy>.pdf instead of going to a printer.
  std::filesystem::path outputFolder;
  int copies = 1;
  int paperCode = 9;
  int paperWidthMm = 210;  // in the chosen orientation
  int paperHeightMm = 297;
  int orientation = 0;  // 0 portrait, 1 landscape
  int imageDpi = 96;    // the printer resolution of custom paper
  int printScale = kPrintFit;
  int alignHor = 1;     // 0 left, 1 centre, 2 right
  int alignVer = 1;     // 0 top, 1 centre, 2 bottom
  std::u16string path;  // printed when the list is empty
  std::vector<std::u16string> files;
  int pageWaitMs = 1000;  // the pause before each page; the stop flag ends it early
};

// Where an image of image pixels at imageDpi goes on a printable area of area device pixels
// at printerDpi: the target rectangle (empty: nothing drawn) and the part of the image drawn
// into it. At actual size an image larger than the area is cut at its right and bottom.
struct PrintPlacement {
  QRect target;
  cv::Rect part;
};
PrintPlacement PlacePrintImage(int printScale, int alignHor, int alignVer, cv::Size image, int imageDpi, QSize area,
                               QPointF printerDpi);

enum class PrintOutcome {
  kPrinted,       // every job started
  kNothing,       // no copies
  kNotStarted,    // a job could not start (no such printer, driver or file error)
  kNoPrintables,  // no file is a JPEG: no job was started
};

// copy of copies, page of pages, told before each page is printed.
using PrintProgress = std::function<void(int copy, int copies, int page, int pages)>;

// Prints every copy of the files that are JPEGs; stop is read before each copy and each page.
// The others are left out, each in skipped (when given) with its problem; with none left, no job
// is started.
PrintOutcome PrintProcess(const PrintJobSettings& settings, const std::atomic<bool>& stop,
                          const PrintProgress& progress, std::vector<PageFailure>* skipped = nullptr);
