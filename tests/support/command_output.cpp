// Standard output of a shell command.
#include <test_support/command_output.h>

#include <cctype>
#include <cstdio>

namespace test_support {

// Runs a command through the shell and returns its standard output without trailing whitespace; a
// pipe that cannot be opened gives an empty string, and the exit status is dropped.
std::string command_output(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    ::pclose(pipe);
  }
  while (!output.empty() && std::isspace(static_cast<unsigned char>(output.back()))) output.pop_back();
  return output;
}

}  // namespace test_support
