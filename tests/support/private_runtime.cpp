// Every test process runs with a runtime folder of its own, made at start and removed at exit. The
// program's named locks and pipes live there (the image server's, the single-instance lock): shared
// by the tests of a parallel run, one test's engine sent its page steps to an image server another
// test had started, queued behind that test's work and cut off when that test ended.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class PrivateRuntimeFolder {
 public:
  PrivateRuntimeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex-run-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  }
  ~PrivateRuntimeFolder() {
    std::error_code error;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
  }
  PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
  PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

 private:
  std::string folder_;
};

const PrivateRuntimeFolder g_runtime_folder;

}  // namespace
