// Runs an independent checker (identify, exiftool, ffprobe, zbarimg) and returns what it printed.
#pragma once

#include <cstdio>
#include <string>

namespace camvex::testing {

inline std::string tool_output(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    std::size_t read;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, read);
    ::pclose(pipe);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace camvex::testing
