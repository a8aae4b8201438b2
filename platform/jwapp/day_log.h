// The library's own day log "<year>-<month>-<day>_JWApp.log" in the folder given at start-up.
#pragma once

#include <string>

namespace jwapp {

// Sets the folder (created when missing); an empty folder turns logging off.
void set_log_folder(const std::string& folder);

// Appends one line "[YYYY-MM-DD HH:MM:SS] text"; safe from any thread, never throws.
void log_line(const std::string& text) noexcept;

}  // namespace jwapp
