// Reading program.ini with the settings store's reader.
#include "program_settings.h"

#include <cstdlib>

#include <win/folders.h>
#include <win/text.h>

#include "ini_file.h"

namespace program_settings {

namespace {

// Follows ORVEX_PROGRAM_INI when it changes (tests point it at their own file).
IniFile& program_ini() {
  static IniFile ini;
  const std::filesystem::path chosen = file();
  if (ini.path() != chosen) ini.set_path(chosen);
  return ini;
}

}  // namespace

std::filesystem::path file() {
  const char* chosen = std::getenv("ORVEX_PROGRAM_INI");
  if (chosen != nullptr && *chosen != '\0') return chosen;
  return win::program_folder() / "program.ini";
}

std::string text(std::string_view section, std::string_view key) {
  return program_ini().read(std::string(section), std::string(key)).value_or(std::string());
}

std::u16string wide_text(std::string_view section, std::string_view key) {
  return win::utf8_to_utf16(text(section, key));
}

}  // namespace program_settings
