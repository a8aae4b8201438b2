// The fuzz targets' shared set-up: a started handle and the input as a file.
#include "fuzz_input.h"

#include <cstdio>
#include <unistd.h>

namespace fuzz {

namespace {

struct StartedHandle {
  TIL_HANDLE handle = TIL_Create();
  StartedHandle() { TIL_Startup(handle); }
  ~StartedHandle() {
    TIL_Cleanup(handle);
    TIL_Delete(handle);
  }
};

}  // namespace

TIL_HANDLE handle() {
  static StartedHandle started;
  return started.handle;
}

const char16_t* input_as_file(const uint8_t* data, size_t size) {
  static std::string path = "/tmp/til-fuzz-input-" + std::to_string(getpid());
  static std::u16string wide(path.begin(), path.end());
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file != nullptr) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  return wide.c_str();
}

}  // namespace fuzz
