// Zip packages through libzip.
#include "zip_package.h"

#include <zip.h>

namespace ocr {

// Adds the parts in their order and lets zip_close write the package. The sources only borrow each
// part's content, which is read at closing, so parts must not change before then.
Result write_zip_package(const std::string& path, const std::vector<PackagePart>& parts) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) return Result::failure("the package " + path + " could not be opened");
  for (const PackagePart& part : parts) {
    // The buffers stay alive until the archive is closed.
    zip_source_t* source = zip_source_buffer(archive, part.content.data(), part.content.size(), 0);
    if (source == nullptr || zip_file_add(archive, part.name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      // The archive takes over a source only when adding it succeeds.
      if (source != nullptr) zip_source_free(source);
      zip_discard(archive);
      return Result::failure("the part " + part.name + " could not be added to " + path);
    }
  }
  if (zip_close(archive) != 0) {
    // A failed close leaves the archive open, so it still has to be released.
    zip_discard(archive);
    return Result::failure("the package " + path + " could not be written");
  }
  return {};
}

}  // namespace ocr
