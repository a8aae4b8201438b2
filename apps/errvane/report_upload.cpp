// Packs an error report's files into one archive and stores it in cloud storage.
#include "report_upload.h"

#include <filesystem>
#include <system_error>

#include <export/zip_files.h>
#include <online/oss_upload.h>
#include <win/text.h>

namespace {

// Counts the first try too.
constexpr int kUploadAttempts = 4;

}  // namespace

bool PackAndStoreReport(const std::u16string& archive, const std::vector<std::u16string>& files,
                        const std::string& key) {
  const std::filesystem::path archivePath = win::utf16_to_utf8(archive);
  std::error_code ignored;
  // Clears an archive left by an earlier failed send; the error_code form does not throw when
  // there is none.
  std::filesystem::remove(archivePath, ignored);
  if (files.empty() || !ZipFiles(archive, files)) return false;
  const std::string localFile = archivePath.string();
  // The archive is packed once and the same file is offered on each try, with no pause between.
  for (int attempt = 0; attempt < kUploadAttempts; ++attempt) {
    if (tv_put_object_from_file(key.c_str(), localFile.c_str()) == kOssStored) {
      std::filesystem::remove(archivePath, ignored);
      return true;
    }
  }
  // The archive stays on disk here, and the next call removes it before packing.
  return false;
}
