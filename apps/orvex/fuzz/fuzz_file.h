// The fuzz targets' shared set-up: the input as a file of this process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace fuzz {

// Writes bytes to a file named name in a folder of this process and returns its path.
std::filesystem::path input_as_file(std::string_view name, const std::uint8_t* data, std::size_t size);

// Stops the run with the input kept, for a property that does not hold.
[[noreturn]] void fail(const char* what);

}  // namespace fuzz
