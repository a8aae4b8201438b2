// Frames, a started handle and external programs for the file benchmarks.
#pragma once

#include <til/til.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// A started handle for the whole run.
TIL_HANDLE handle();

// A camera-like RGB frame: smooth light with fine texture, so it codes like a page photo.
std::vector<uint8_t> camera_frame(int width, int height);

// Runs a program with arguments (no shell) and waits; its exit status, -1 when it could not run.
int run_program(const std::vector<std::string>& arguments, const std::string& output_file = "");

}  // namespace bench
