// The TIFF export writers around the page writer.
#include "export/tiff_export.h"

#include <filesystem>

#include <win/text.h>

#include "export/tiff_output.h"
#include "image_files.h"
#include "logger.h"
#include "public_data.h"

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

}  // namespace

TiffExportResult WriteTiffFile(const std::vector<std::u16string>& files, const std::u16string& output, int grey,
                               int compression, const ExportProgress& progress, const std::atomic<bool>& stop,
                               uint64_t sizeLimit) {
  TiffExportResult result;
  TiffOutput file(win::utf16_to_utf8(output), sizeLimit);
  TIFF* tiff = file.open();
  if (tiff == nullptr) {
    g_logger.LogError("[%s--%d]TIFFOpenW error", "TiffWindow.cpp", __LINE__);
    return result;
  }
  for (std::size_t i = 0; i < files.size() && !stop.load(); ++i) {
    const std::string source = win::utf16_to_utf8(files[i]);
    const int written = WriteTiffPage(tiff, source.c_str(), grey, compression, page_resolution(source));
    if (written == kTiffSizeExceeded) {
      g_logger.LogError("[%s--%d]Export TIFF File Error:ERROR_TIFF_EXPORT_SIZE_EXCEED_4GB", "TiffWindow.cpp",
                        __LINE__);
      result.sizeExceeded = true;
      result.failedPages.assign(files.begin() + static_cast<std::ptrdiff_t>(i), files.end());
      break;
    }
    if (written != kTiffPageWritten) {
      result.failedPages.push_back(files[i]);
    }
    if (progress) {
      progress(static_cast<int>(i + 1));
    }
  }
  result.written = file.close();
  return result;
}

std::u16string SingleTiffPath(const std::u16string& source) {
  return g_tiffOutputFolder + u"/" + CPublicData::GetFileTitle(source) + u".tif";
}

int WriteSingleTiff(const std::u16string& source) {
  TiffOutput file(win::utf16_to_utf8(SingleTiffPath(source)));
  TIFF* tiff = file.open();
  if (tiff == nullptr) {
    return 1;
  }
  const std::string path = win::utf16_to_utf8(source);
  const int written = WriteTiffPage(tiff, path.c_str(), g_tiffColorMode - 1, g_tiffCompression, page_resolution(path));
  if (written != kTiffPageWritten) {
    return 2;
  }
  return file.close() ? 0 : 2;
}
