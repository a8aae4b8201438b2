// The settings file: any content read, then one key written and read back.
#include "fuzz_file.h"

#include <string>

#include <win/text.h>

#include "foundation/ini_file.h"

namespace {

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Up to the first byte 1 is the value to write, as the program's texts are: UTF-8 to its first
  // zero; the rest is the file.
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t end = input.find('\x01');
  std::string value = end == std::string::npos ? std::string() : input.substr(0, end);
  value = win::utf16_to_utf8(win::utf8_to_utf16(value.substr(0, value.find('\0'))));
  const std::string content = end == std::string::npos ? input : input.substr(end + 1);
  IniFile ini(fuzz::input_as_file("config.ini", reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
  for (const char* section : {"SettingInfo", "MessagePushWindow", "UserInfo"}) {
    for (const char* key : {"SavePath", "AllowNetwork", "MessagePushWindow_SV_State", "Token"}) ini.read(section, key);
  }
  constexpr const char* kSection = "MessagePushWindow";
  constexpr const char* kKey = "MessagePushWindow_SV_State";
  const bool is_written = ini.write(kSection, kKey, value);
  if (is_written && !IniFile::is_storable(kSection, kKey, value)) fuzz::fail("a value with a line break was written");
  if (is_written) {
    IniFile again(ini.path());
    const auto read = again.read(kSection, kKey);
    if (!read || *read != trimmed(value)) fuzz::fail("a written value does not read back");
  }
  return 0;
}
