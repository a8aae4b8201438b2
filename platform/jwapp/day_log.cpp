// Setting the day log's folder and appending a time-stamped line to the day's file, never throwing.
#include "day_log.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace jwapp {
namespace {

std::mutex log_mutex;
std::filesystem::path log_folder;

}  // namespace

void set_log_folder(const std::string& folder) {
  std::lock_guard lock(log_mutex);
  log_folder = folder;
  if (!folder.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(log_folder, ignored);
  }
}

void log_line(const std::string& text) noexcept {
  try {
    std::lock_guard lock(log_mutex);
    if (log_folder.empty()) return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    std::snprintf(name, sizeof name, "%d-%d-%d_JWApp.log", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // Opened per line so that the file follows the day and survives being moved away.
    std::FILE* file = std::fopen((log_folder / name).c_str(), "a");
    if (!file) return;
    std::fprintf(file, "[%04d-%02d-%02d %02d:%02d:%02d] %s\n", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                 local.tm_hour, local.tm_min, local.tm_sec, text.c_str());
    std::fclose(file);
  } catch (...) {
    // Logging never takes an operation down with it.
  }
}

}  // namespace jwapp
