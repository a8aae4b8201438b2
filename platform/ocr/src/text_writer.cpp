// The plain-text writer.
#include <fstream>

#include "writers.h"

namespace ocr {

// Writes the pages in order with a form feed between them, telling written after each; the stream
// is checked again after close, because buffered text may reach the disk only then.
Result write_text(const std::string& path, const std::vector<PageLayout>& pages, const PageWritten& written) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  for (std::size_t page = 0; page < pages.size(); ++page) {
    if (page > 0) file << '\f';
    file << page_text(pages[page]);
    if (!file) return Result::failure("the text could not be written to " + path);
    if (!written(static_cast<int>(page))) return Result::cancellation();
  }
  file.close();
  if (!file) return Result::failure("the text could not be written to " + path);
  return {};
}

}  // namespace ocr
