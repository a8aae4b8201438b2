// Input files opened without blocking.
#include "source_file.h"

#include "failure.h"

#include <fcntl.h>

namespace til {

SourceFile::SourceFile(const std::string& path, til_error code) : file_(path, O_RDONLY) {
  require(file_.is_open(), code);
  name_ = file_.descriptor_path();
}

}  // namespace til
