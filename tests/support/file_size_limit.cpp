// The file-size limit that makes writes fail as on a full disk.
#include <sys/resource.h>
#include <test_support/file_size_limit.h>

#include <csignal>

namespace test_support {

FileSizeLimit::FileSizeLimit(uint64_t limit) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit current{};
  getrlimit(RLIMIT_FSIZE, &current);
  previous_soft_ = current.rlim_cur;
  current.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &current);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit current{};
  getrlimit(RLIMIT_FSIZE, &current);
  current.rlim_cur = previous_soft_;
  setrlimit(RLIMIT_FSIZE, &current);
}

}  // namespace test_support
