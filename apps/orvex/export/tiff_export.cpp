// The TIFF export writers around the page writer.
#include "export/tiff_export.h"

#include <exception>
#include <filesystem>

#include <win/capacity.h>
#include <win/text.h>

#include "export/ordered_pages.h"
#include "export/tiff_compressed_page.h"
#include "export/tiff_output.h"
#include "foundation/image_files.h"
#include "foundation/logger.h"
#include "foundation/public_data.h"
#include "foundation/replacing_write.h"

int g_tiffColorMode = 1;
int g_tiffCompression = 5;
std::u16string g_tiffOutputFolder;

namespace {

float page_resolution(const std::string& source) {
  int dpi = 96;
  if (!GetMyExifInfo(std::filesystem::path(source), &dpi) || dpi <= 0) {
    dpi = 96;
  }
  return static_cast<float>(dpi);
}

// What one worker holds: a camera page decoded (4608 x 3456 x 3 bytes), converted and compressed
// beside it, and a compressed page of its waiting for the writer.
constexpr std::size_t kPrepareBytes = std::size_t{128} << 20;
// Pages ahead of the writer for each worker: enough that a worker rarely waits for a slower page
// before it, few enough that the compressed pages waiting stay a handful a core.
constexpr std::size_t kPagesAheadPerWorker = 2;

}  // namespace

TiffExportResult WriteTiffFile(const std::vector<std::u16string>& files, const std::u16string& output, int grey,
                               int compression, const ExportProgress& progress, const std::atomic<bool>& stop,
                               uint64_t sizeLimit) {
  TiffExportResult result;
  result.written = WriteReplacing(win::utf16_to_utf8(output), [&](const std::filesystem::path& temporary) {
    TiffOutput file(temporary, sizeLimit);
    if (file.tiff() == nullptr) {
      g_logger.LogError("[%s--%d]TIFFOpenW error", "TiffWindow.cpp", __LINE__);
      return false;
    }
    std::size_t pages_written = 0;
    const int workers = win::workers_that_fit(files.size(), kPrepareBytes);
    try {
      PrepareInOrder<CompressedTiffPage>(
          files.size(), workers, static_cast<std::size_t>(workers) * kPagesAheadPerWorker,
          [&](std::size_t i) {
            const std::string source = win::utf16_to_utf8(files[i]);
            return CompressTiffPage(PrepareTiffPage(source.c_str(), grey, compression), page_resolution(source));
          },
          [&](std::size_t i, CompressedTiffPage& page) {
            // A stop keeps the pages written so far.
            if (stop.load()) {
              result.failedPages.assign(files.begin() + static_cast<std::ptrdiff_t>(i), files.end());
              return false;
            }
            const int written = WriteCompressedTiffPage(file.tiff(), page);
            if (written == kTiffSizeExceeded) {
              g_logger.LogError("[%s--%d]Export TIFF File Error:ERROR_TIFF_EXPORT_SIZE_EXCEED_4GB", "TiffWindow.cpp",
                                __LINE__);
              result.sizeExceeded = true;
              result.failedPages.assign(files.begin() + static_cast<std::ptrdiff_t>(i), files.end());
              return false;
            }
            if (written == kTiffPageWritten) {
              ++pages_written;
            } else {
              result.failedPages.push_back(files[i]);
            }
            if (progress) {
              progress(static_cast<int>(i + 1));
            }
            return true;
          });
    } catch (const std::exception& error) {
      // A page that could not be prepared or compressed (out of memory) fails the whole file: the
      // old one stays.
      g_logger.LogError("[%s--%d]Export TIFF File Error:%s", "TiffWindow.cpp", __LINE__, error.what());
      result.failedPages.assign(files.begin(), files.end());
      return false;
    }
    return file.close() && pages_written > 0;
  });
  return result;
}

std::u16string SingleTiffPath(const std::u16string& source) {
  return g_tiffOutputFolder + u"/" + CPublicData::GetFileTitle(source) + u".tif";
}

int WriteSingleTiff(const std::u16string& source) { return WriteSingleTiff(source, SingleTiffPath(source)); }

int WriteSingleTiff(const std::u16string& source, const std::u16string& target) {
  int result = 1;
  const bool placed = WriteReplacing(win::utf16_to_utf8(target), [&](const std::filesystem::path& temporary) {
    TiffOutput file(temporary);
    if (file.tiff() == nullptr) {
      return false;
    }
    const std::string path = win::utf16_to_utf8(source);
    const bool written = WriteTiffPage(file.tiff(), path.c_str(), g_tiffColorMode - 1, g_tiffCompression,
                                       page_resolution(path)) == kTiffPageWritten &&
                         file.close();
    result = written ? 0 : 2;
    return written;
  });
  // A page written to the temporary file but not renamed into place is no file.
  return result == 0 && !placed ? 1 : result;
}
