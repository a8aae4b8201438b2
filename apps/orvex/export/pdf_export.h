// The PDF export's two writers: all pages into one file, or one single-page file per image.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "export/pdf_create_data.h"

// Called after each page with the number of pages done.
using ExportProgress = std::function<void(int done)>;

struct PdfPageOptions {
  int quality = 75;   // 50, 75 or 100; 100 embeds the source JPEG unchanged
  int pageWidth = 0;  // millimetres; 0 and 0: each page takes its image's size
  int pageHeight = 0;
  bool pdfa = false;
};

struct PdfExportResult {
  bool written = false;                     // the file is in place
  std::vector<std::u16string> failedPages;  // sources left out of it
};

// Writes `files` as the pages of `output`, stopping between pages when `stop` is set (then no
// file is written). An owner password protects the file; none leaves it open.
PdfExportResult WritePdfFile(const std::vector<std::u16string>& files, const std::string& ownerPassword,
                             const std::string& userPassword, const std::u16string& output,
                             const PdfPageOptions& options, const ExportProgress& progress,
                             const std::atomic<bool>& stop);

// The folder the per-image export writes into, set before its workers start.
extern std::u16string g_pdfOutputFolder;

// The target of one per-image export item: the output folder + "/" + its title + ".pdf".
std::u16string SinglePagePdfPath(const PDF_CREATE_DATA& item);

// Writes one item as a single-page PDF at SinglePagePdfPath. 0 when written, -1 on failure.
int CreateSinglePagePdf(PDF_CREATE_DATA* item);
// The same at the given target.
int CreateSinglePagePdf(PDF_CREATE_DATA* item, const std::u16string& target);
