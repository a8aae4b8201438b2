// A page's picture files.
#include "foundation/page_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <win/replacing_file.h>

#include "foundation/page_list.h"

namespace fs = std::filesystem;

// Finds the stored pictures behind a page's displayed file and rewrites files so that a failure is
// reported as a FileProblem. ColourSourcesOfListedPage looks the page up in the shared page list
// and hands it to ColourSourcesOf. ReplaceFilesTogether has a callback fill a temporary file for
// each target and commits the group only after the last one succeeded; WriteBytesInto can serve as
// the body of such a callback.
std::vector<fs::path> ColourSourcesOf(const ImageUnitCells& page) {
  std::vector<fs::path> sources;
  const fs::path displayed(page.filePath);
  for (const std::u16string* source : {&page.basePath, &page.importBasePath}) {
    if (source->empty()) continue;
    const fs::path path(*source);
    std::error_code error;
    if (!fs::is_regular_file(path, error) || fs::equivalent(path, displayed, error)) continue;
    // Both paths can lead to the same file; listing it twice would make a caller apply an edit to
    // it twice.
    const bool listed = std::any_of(sources.begin(), sources.end(),
                                    [&](const fs::path& other) { return fs::equivalent(other, path, error); });
    if (!listed) sources.push_back(path);
  }
  return sources;
}

std::vector<fs::path> ColourSourcesOfListedPage(const std::u16string& displayed, int index) {
  std::vector<fs::path> sources;
  const auto take = [&](const ImageUnitCells& page) {
    // The path is checked again inside the visit because the list can change between find_file and
    // visit, which take the lock separately.
    if (page.filePath == displayed) sources = ColourSourcesOf(page);
  };
  // index is only a hint: if the page has moved, or gave no sources, the search by path follows.
  if (index >= 0 && g_vecImageUnits.visit(static_cast<std::size_t>(index), take) && !sources.empty()) return sources;
  const int found = g_vecImageUnits.find_file(displayed);
  if (found >= 0) g_vecImageUnits.visit(static_cast<std::size_t>(found), take);
  return sources;
}

FileProblem WriteBytesInto(const fs::path& file, const void* bytes, std::size_t size) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return WriteProblemOf(errno);
  const auto* data = static_cast<const unsigned char*>(bytes);
  std::size_t written = 0;
  int error = 0;
  while (written < size) {
    const ssize_t put = ::write(fd, data + written, size - written);
    // A signal can interrupt the call before anything is written; the same bytes are then tried
    // again.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write of zero bytes sets no errno, so it is reported as a full disk and ends the loop.
      error = put < 0 ? errno : ENOSPC;
      break;
    }
    written += static_cast<std::size_t>(put);
  }
  // Some file systems report a failed write only on close. An earlier error is kept, as it is the
  // first cause.
  if (::close(fd) != 0 && error == 0) error = errno;
  return written == size && error == 0 ? FileProblem::kNone : WriteProblemOf(error);
}

FileProblem ReplaceFilesTogether(const std::vector<fs::path>& targets, const ReplacingWriter& write) {
  win::ReplacingGroup group;
  for (const fs::path& target : targets) {
    win::ReplacingFile& file = group.add(target.string());
    // Cleared so that a failure is not explained by an errno left over from an earlier call.
    errno = 0;
    if (!file.create()) {
      const FileProblem problem = WriteProblemOf(errno);
      group.discard();
      return problem;
    }
    FileProblem problem = FileProblem::kNotWritten;
    try {
      // An exception from the callback is turned into kNotWritten, so it takes the same path
      // through discard as a returned problem.
      problem = write(target, file.temp_path());
    } catch (...) {
      problem = FileProblem::kNotWritten;
    }
    if (problem != FileProblem::kNone) {
      group.discard();
      return problem;
    }
  }
  errno = 0;
  if (!group.commit()) return WriteProblemOf(errno);
  return FileProblem::kNone;
}
