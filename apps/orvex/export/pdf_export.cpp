// The PDF export writers: page preparation (resolution, re-save at the chosen quality) around the
// page writer, and the document's set-up and completion.
#include "export/pdf_export.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include <win/text.h>

#include "export/pdf_document.h"
#include "export/pdf_write.h"
#include "foundation/image_files.h"
#include "foundation/logger.h"
#include "foundation/public_data.h"

std::u16string g_pdfOutputFolder;

namespace {

namespace fs = std::filesystem;

// A re-saved copy of a page at a lower quality, with a name no other worker holds.
class ResavedPage {
 public:
  ResavedPage(const std::u16string& source, int quality) {
    if (quality >= 90) {
      return;
    }
    std::string pattern = win::utf16_to_utf8(CPublicData::GetTavoTempPath()) + "pdfpage-XXXXXX.jpg";
    const int fd = mkstemps(pattern.data(), 4);
    if (fd < 0) {
      return;
    }
    close(fd);
    path_ = pattern;
    if (!FreeImage_SaveJPEGWithQuality(fs::path(win::utf16_to_utf8(source)), path_, quality)) {
      discard();
    }
  }
  ~ResavedPage() { discard(); }
  ResavedPage(const ResavedPage&) = delete;
  ResavedPage& operator=(const ResavedPage&) = delete;

  bool made() const { return !path_.empty(); }
  std::u16string path() const { return win::utf8_to_utf16(path_.string()); }

 private:
  void discard() {
    if (!path_.empty()) {
      std::error_code error;
      fs::remove(path_, error);
      path_.clear();
    }
  }

  fs::path path_;
};

int page_resolution(const std::u16string& source) {
  int dpi = 96;
  if (!GetMyExifInfo(fs::path(win::utf16_to_utf8(source)), &dpi) || dpi <= 0) {
    dpi = 96;
  }
  return dpi;
}

bool write_page(CPdfWrite& writer, const PdfDocument& document, const std::u16string& source, int quality,
                int page_width, int page_height) {
  const int dpi = page_resolution(source);
  const ResavedPage resaved(source, quality);
  const std::u16string page_file = resaved.made() ? resaved.path() : source;
  return writer.WritePage2FileAutoResize(document.get(), document.font(), page_file.c_str(), page_width, page_height,
                                         dpi);
}

}  // namespace

PdfExportResult WritePdfFile(const std::vector<std::u16string>& files, const std::string& ownerPassword,
                             const std::string& userPassword, const std::u16string& output,
                             const PdfPageOptions& options, const ExportProgress& progress,
                             const std::atomic<bool>& stop) {
  PdfExportResult result;
  if (output.empty()) {
    return result;
  }
  PdfDocument document;
  if (!document) {
    g_logger.LogError("[%s--%d]HPDF_New Error return,csPathOut = %s", "CQuickPdfWindow::WritePdfFile", __LINE__,
                      win::utf16_to_utf8(output).c_str());
    return result;
  }
  try {
    document.SetUp(options.pdfa);
    CPdfWrite writer(14, 1, 100);
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (stop.load()) {
        return result;
      }
      if (!write_page(writer, document, files[i], options.quality, options.pageWidth, options.pageHeight)) {
        result.failedPages.push_back(files[i]);
      }
      if (progress) {
        progress(static_cast<int>(i + 1));
      }
    }
    // A document without a single page is no export: the old file, if any, stays.
    result.written = result.failedPages.size() < files.size() &&
                     document.Complete(output, options.pdfa, ownerPassword, userPassword);
  } catch (const PdfError& error) {
    g_logger.LogError("[%s--%d]PDF create error,ErrCode = %x", "CQuickPdfWindow::WritePdfFile", __LINE__,
                      static_cast<unsigned>(error.error_no));
  }
  return result;
}

std::u16string SinglePagePdfPath(const PDF_CREATE_DATA& item) {
  return g_pdfOutputFolder + u"/" + CPublicData::GetFileTitle(item.imagePath) + u".pdf";
}

int CreateSinglePagePdf(PDF_CREATE_DATA* item) { return CreateSinglePagePdf(item, SinglePagePdfPath(*item)); }

int CreateSinglePagePdf(PDF_CREATE_DATA* item, const std::u16string& target) {
  const std::u16string source(item->imagePath);
  std::error_code error;
  if (!fs::is_regular_file(win::utf16_to_utf8(source), error)) {
    return -1;
  }
  const bool pdfa = item->pdfa != 0;
  PdfDocument document;
  if (!document) {
    g_logger.LogError("[%s--%d]HPDF_New Error return,csPicPath = %s", "QuickPdfWindow.cpp", __LINE__,
                      win::utf16_to_utf8(source).c_str());
    return -1;
  }
  try {
    document.SetUp(pdfa);
    CPdfWrite writer(14, 1, 100);
    if (!write_page(writer, document, source, static_cast<int>(item->quality), item->pageWidth, item->pageHeight)) {
      return -1;
    }
    if (!document.Complete(target, pdfa, "", "")) {
      g_logger.LogError("[%s--%d]PDF create error, wstrPdfPath = %s", "QuickPdfWindow.cpp", __LINE__,
                        win::utf16_to_utf8(target).c_str());
      return -1;
    }
    return 0;
  } catch (const PdfError& error) {
    g_logger.LogError("[%s--%d]PDF create error,ErrCode = %x", "QuickPdfWindow.cpp", __LINE__,
                      static_cast<unsigned>(error.error_no));
    return -1;
  }
}
