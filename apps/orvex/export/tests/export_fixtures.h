// Page pictures and outside checkers shared by the export writers' tests.
#pragma once

#include <filesystem>
#include <string>

namespace export_test {

// A JPEG of width x height (3 channels, or 1 for grey) with the JFIF density set to dpi
// (0 leaves the header without one): a light page with a dark block, so thresholds mean something.
void make_jpeg(const std::filesystem::path& path, int width, int height, int dpi, int channels = 3, int quality = 90);

// Standard output of a command run through the shell with its arguments quoted by the caller.
std::string run(const std::string& command);

// The path quoted for the shell.
std::string quoted(const std::filesystem::path& path);

// Points the program's data home at a folder of the test run, once for the process.
void use_private_data_home();

}  // namespace export_test
