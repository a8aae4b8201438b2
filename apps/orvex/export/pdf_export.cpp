// The PDF export writers: page preparation (resolution, re-save at the chosen quality) on every
// core around the page writer, and the document's set-up and completion.
#include "export/pdf_export.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include <win/capacity.h>
#include <win/text.h>

#include "export/ordered_pages.h"
#include "export/pdf_document.h"
#include "export/pdf_write.h"
#include "foundation/image_files.h"
#include "foundation/logger.h"
#include "foundation/public_data.h"

std::u16string g_pdfOutputFolder;

namespace {

namespace fs = std::filesystem;

// A folder of its own for one document's re-saved pages: the workers name their pages by number
// inside it, so no two ever share a file, and no page replaces a file that would need syncing
// first. It goes, with what is left in it, when the document is done.
class ResaveFolder {
 public:
  explicit ResaveFolder(int quality) {
    if (quality >= 90) {
      return;
    }
    std::string pattern = win::utf16_to_utf8(CPublicData::GetTavoTempPath()) + "pdfpages-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    }
  }
  ~ResaveFolder() {
    if (!path_.empty()) {
      std::error_code error;
      fs::remove_all(path_, error);
    }
  }
  ResaveFolder(const ResaveFolder&) = delete;
  ResaveFolder& operator=(const ResaveFolder&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A re-saved copy of page `index` at a lower quality.
class ResavedPage {
 public:
  ResavedPage(const ResaveFolder& folder, std::size_t index, const std::u16string& source, int quality) {
    if (quality >= 90 || folder.path().empty()) {
      return;
    }
    path_ = folder.path() / ("page" + std::to_string(index) + ".jpg");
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

// A page ready for the writer: its resolution and, below quality 90, its re-saved copy, which
// stays until the document is saved (libharu reads the picture from it then).
struct PreparedPage {
  int dpi = 96;
  std::unique_ptr<ResavedPage> resaved;
};

PreparedPage prepare_page(const ResaveFolder& folder, std::size_t index, const std::u16string& source, int quality) {
  return PreparedPage{page_resolution(source), std::make_unique<ResavedPage>(folder, index, source, quality)};
}

bool write_page(CPdfWrite& writer, const PdfDocument& document, const std::u16string& source, const PreparedPage& page,
                int page_width, int page_height) {
  const std::u16string page_file = page.resaved->made() ? page.resaved->path() : source;
  return writer.WritePage2FileAutoResize(document.get(), document.font(), page_file.c_str(), page_width, page_height,
                                         page.dpi);
}

// What one worker holds while it re-saves a page: a camera page decoded (4608 x 3456 x 3 bytes)
// with the codec's buffers around it.
constexpr std::size_t kResaveBytes = std::size_t{96} << 20;
// Pages prepared ahead of the writer for each worker: enough that no worker waits for the writer
// on a page that took long, few enough that their copies stay a handful.
constexpr std::size_t kPagesAheadPerWorker = 3;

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
    const ResaveFolder folder(options.quality);
    std::vector<std::unique_ptr<ResavedPage>> kept;
    bool stopped = false;
    const int workers = win::workers_that_fit(files.size(), options.quality < 90 ? kResaveBytes : 0);
    PrepareInOrder<PreparedPage>(
        files.size(), workers, static_cast<std::size_t>(workers) * kPagesAheadPerWorker,
        [&](std::size_t i) { return prepare_page(folder, i, files[i], options.quality); },
        [&](std::size_t i, PreparedPage& page) {
          if (stop.load()) {
            stopped = true;
            return false;
          }
          if (!write_page(writer, document, files[i], page, options.pageWidth, options.pageHeight)) {
            result.failedPages.push_back(files[i]);
          }
          kept.push_back(std::move(page.resaved));
          if (progress) {
            progress(static_cast<int>(i + 1));
          }
          return true;
        });
    if (stopped) {
      return result;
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
    const ResaveFolder folder(static_cast<int>(item->quality));
    const PreparedPage page = prepare_page(folder, 0, source, static_cast<int>(item->quality));
    if (!write_page(writer, document, source, page, item->pageWidth, item->pageHeight)) {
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
