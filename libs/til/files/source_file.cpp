// Input files opened without blocking.
#include "source_file.h"

#include "failure.h"

#include <cerrno>
#include <fcntl.h>

namespace til {

SourceFile::SourceFile(const std::string& path, til_error code) : SourceFile(path, code, code) {}

SourceFile::SourceFile(const std::string& path, til_error code, til_error not_regular) : file_(path, O_RDONLY) {
  // What opens but is no regular file, or a socket, which does not open at all.
  const int error = file_.error();
  require(file_.is_open() || (error != EISDIR && error != EINVAL && error != ENXIO), not_regular);
  require(file_.is_open(), code);
  name_ = file_.descriptor_path();
}

}  // namespace til
