// What a shell command of a test prints: for tools such as xdotool and ImageMagick, whose
// arguments the test builds itself.
#pragma once
#include <string>

namespace test_support {

// The command's standard output without its trailing blanks; empty when it cannot run.
std::string command_output(const std::string& command);

}  // namespace test_support
