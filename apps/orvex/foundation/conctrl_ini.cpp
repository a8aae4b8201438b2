// The settings store over the shared INI reader.
#include "conctrl_ini.h"

#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

#include <win/replacing_file.h>
#include <win/text.h>

#include "logger.h"

namespace {

// The profile functions read values through a buffer of 26,000 characters.
constexpr std::size_t kMaxValueLength = 25'999;

// The INI file holds UTF-8 while callers pass UTF-16, so each section, key, value and path goes
// through this conversion first.
std::string utf8(std::u16string_view text) { return win::utf16_to_utf8(text); }

// Copies through a temporary name, so a crash mid-copy never leaves a cut settings file.
bool copy_template(const std::filesystem::path& from, const std::filesystem::path& to, int& error) {
  win::ReplacingFile file(to.string());
  std::error_code failure;
  // A failed step may leave errno at 0; EIO then stands in, so that the log line in Init does not
  // report a failure with code 0.
  if (!file.create()) {
    error = errno != 0 ? errno : EIO;
    return false;
  }
  // Without overwrite_existing, copy_file fails when a file already stands under the temporary
  // name.
  if (!std::filesystem::copy_file(from, file.temp_path(), std::filesystem::copy_options::overwrite_existing, failure)) {
    error = failure.value();
    return false;
  }
  if (!file.commit()) {
    error = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

}  // namespace

// Skips blanks, takes one optional sign and stops at the first character that is not a digit, so "
// -12x" gives -12 and "abc" gives 0.
int ParseProfileInt(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  bool is_negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) is_negative = text[at++] == '-';
  long long value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + (text[at] - '0');
    // Wraps like the 32-bit value the profile functions returned, never overflowing here.
    value &= 0xFFFF'FFFFLL;
  }
  if (is_negative) value = -value;
  // The detour through unsigned int reduces the value modulo 2^32: "4294967295" comes out as -1,
  // "-4294967295" as 1.
  return static_cast<int>(static_cast<unsigned int>(value));
}

// Folder and file name are joined as they stand, so both folders must end in a separator. The path
// is set before the copy, so reads and writes use it even after a return of -1.
int CConctrlIni::Init(std::u16string programFolder, std::u16string infoFolder, std::u16string fileName) {
  const std::filesystem::path path = utf8(infoFolder + fileName);
  file_.set_path(path);
  if (file_.exists()) return 0;
  int error = 0;
  if (!copy_template(utf8(programFolder + fileName), path, error)) {
    g_logger.LogError("%s ---line %d Copy File Error! error code is %d", "ConctrlIni", __LINE__, error);
    return -1;
  }
  return 0;
}

int CConctrlIni::GetInt(std::u16string_view section, std::u16string_view key, int defaultValue) {
  const auto value = file_.read(utf8(section), utf8(key));
  // A key that is present but empty also gives the default here, whereas GetString returns the
  // empty text.
  if (!value || value->empty()) return defaultValue;
  return ParseProfileInt(*value);
}

std::u16string CConctrlIni::GetString(std::u16string_view section, std::u16string_view key,
                                      std::u16string_view defaultValue) {
  const auto value = file_.read(utf8(section), utf8(key));
  if (!value) return std::u16string(defaultValue);
  std::u16string text = win::utf8_to_utf16(*value);
  // The limit counts UTF-16 units, so it is applied after the conversion and not to the UTF-8
  // bytes.
  if (text.size() > kMaxValueLength) text.resize(kMaxValueLength);
  return text;
}

int CConctrlIni::SetInt(std::u16string_view section, std::u16string_view key, int value) {
  return file_.write(utf8(section), utf8(key), std::to_string(value)) ? 1 : 0;
}

int CConctrlIni::SetString(std::u16string_view section, std::u16string_view key, std::u16string value) {
  const std::string text = utf8(value);
  // The check runs on the same UTF-8 text that would be written, and before the write, so a
  // refused setting does not touch the file.
  if (!IniFile::is_storable(utf8(section), utf8(key), text)) {
    g_logger.LogError("[%s--%d]A setting whose name or value holds a line break was not written",
                      "CConctrlIni::SetString", __LINE__);
    return 0;
  }
  return file_.write(utf8(section), utf8(key), text) ? 1 : 0;
}
