// Zip archives through libzip, which writes to a temporary name and renames on close.
#include "export/zip_files.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include <win/text.h>

#include "foundation/logger.h"

namespace {

namespace fs = std::filesystem;

constexpr zip_uint32_t kDeflateLevel = 6;

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

class ZipWriter {
 public:
  explicit ZipWriter(zip_t* archive) : archive_(archive) {}

  bool add_folder_entry(const std::string& name) {
    if (zip_dir_add(archive_, (name + "/").c_str(), ZIP_FL_ENC_UTF_8) >= 0) {
      return true;
    }
    return fail("folder", name);
  }

  bool add_file(const std::string& name, const fs::path& disk_path) {
    // Opening the file here (not at close) makes an unreadable file fail now, by name.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_file_create(disk_path.c_str(), 0, -1, &error);
    zip_error_fini(&error);
    if (source == nullptr || !readable(disk_path)) {
      if (source != nullptr) {
        zip_source_free(source);
      }
      return fail("file", name);
    }
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
      zip_source_free(source);
      return fail("file", name);
    }
    // libzip deflates at its best and slowest level by default; reports are logs and dumps,
    // where the common level packs nearly as small in a third of the time.
    if (zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, kDeflateLevel) != 0) {
      return fail("file", name);
    }
    return true;
  }

  // Links to folders are not followed: a report holds the tree it was given, never more.
  bool AddFolderToZip(const fs::path& folder, const std::string& prefix) {
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    if (error) {
      return fail("folder", prefix);
    }
    // In name order, so the same tree always packs the same way.
    std::vector<fs::directory_entry> entries(fs::begin(listing), fs::end(listing));
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const fs::directory_entry& entry : entries) {
      const std::string name = prefix + "/" + entry.path().filename().string();
      if (entry.is_directory(error) && !entry.is_symlink(error)) {
        if (!add_folder_entry(name) || !AddFolderToZip(entry.path(), name)) {
          return false;
        }
      } else if (entry.is_regular_file(error)) {
        if (!add_file(name, entry.path())) {
          return false;
        }
      }
    }
    return true;
  }

 private:
  static bool readable(const fs::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
      return false;
    }
    std::fclose(file);
    return true;
  }

  bool fail(const char* kind, const std::string& name) {
    g_logger.LogError("[%s--%d]Zip %s not added: %s", __FUNCTION__, __LINE__, kind, name.c_str());
    return false;
  }

  zip_t* archive_;
};

// "logs/" names the folder "logs", as its last component.
fs::path entry_path(const std::string& text) {
  fs::path path(text);
  while (!path.has_filename() && path.has_relative_path()) {
    path = path.parent_path();
  }
  return path;
}

}  // namespace

bool ZipFiles(const std::u16string& archive, const std::vector<std::u16string>& paths) {
  const std::string archive_path = win::utf16_to_utf8(archive);
  int error_code = 0;
  Archive zip(zip_open(archive_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error_code));
  if (!zip) {
    g_logger.LogError("[%s--%d]Zip create error %d: %s", __FUNCTION__, __LINE__, error_code, archive_path.c_str());
    return false;
  }
  ZipWriter writer(zip.get());
  for (const std::u16string& wide_path : paths) {
    const fs::path path = entry_path(win::utf16_to_utf8(wide_path));
    const std::string name = path.filename().string();
    std::error_code error;
    const bool added = fs::is_directory(path, error)
                           ? writer.add_folder_entry(name) && writer.AddFolderToZip(path, name)
                           : writer.add_file(name, path);
    if (!added) {
      return false;
    }
  }
  // Only a whole archive takes the target's name: libzip writes beside it and renames on close,
  // so a failed close (a full disk) leaves an earlier archive of that name as it was.
  if (zip_close(zip.get()) != 0) {
    g_logger.LogError("[%s--%d]Zip write error: %s (%s)", __FUNCTION__, __LINE__, archive_path.c_str(),
                      zip_strerror(zip.get()));
    return false;
  }
  zip.release();
  return true;
}
