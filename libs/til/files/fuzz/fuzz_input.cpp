#include "fuzz_input.h"

#include <cstdio>
#include <unistd.h>

namespace fuzz {

TIL_HANDLE handle()
{
    static const TIL_HANDLE started = [] {
        const TIL_HANDLE created = TIL_Create();
        TIL_Startup(created);
        return created;
    }();
    return started;
}

const char16_t* input_as_file(const uint8_t* data, size_t size)
{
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
