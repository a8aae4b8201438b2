// A full disk in miniature: writes past a size fail with EFBIG while the object lives.
#pragma once
#include <cstdint>

namespace test_support {

// Sets the process's file-size limit (RLIMIT_FSIZE) and ignores SIGXFSZ, so a write past
// limit bytes fails instead of ending the test; the earlier limit comes back afterwards.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t limit);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  uint64_t previous_soft_ = 0;
};

}  // namespace test_support
