// A compound file (version 3, 512-byte sectors) holding one stream, as old Office files are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ocr {

// The whole file for a stream named name (ASCII) with the content bytes. Content under 4,096
// bytes is padded with zeros to that size, so the stream needs no mini stream.
std::vector<std::uint8_t> compound_file(const std::string& name, std::vector<std::uint8_t> content);

}  // namespace ocr
