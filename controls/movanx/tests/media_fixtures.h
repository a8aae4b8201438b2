// Test media made with the ffmpeg tool in a scratch folder.
#pragma once

#include <filesystem>
#include <string>

#include "media_probe.h"
#include <test_support/files.h>
#include <test_support/temporary_folder.h>

namespace movanx_test {

// Runs ffmpeg with the given arguments, writing file; the file's path, or empty when ffmpeg failed.
std::filesystem::path make_media(const std::filesystem::path& file, const std::string& arguments);

// A lavfi test picture (testsrc2) with a sine tone, H.264 and AAC, a key frame every second.
std::string test_pattern_arguments(int width, int height, int seconds, int fps);

}  // namespace movanx_test
