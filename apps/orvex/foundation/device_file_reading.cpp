// Reading the enciphered device files: the supported devices and the per-device control rules.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include <tinyxml2.h>

#include <win/text.h>

#include "device_cipher.h"
#include "device_files.h"
#include "logger.h"
#include "program_settings.h"
#include "public_data.h"

namespace {

// The whole file from a path; nothing when it cannot be opened.
std::optional<std::string> read_file(const std::u16string& path) {
  // Binary mode matters: the content is cipher text, and its exact byte count is checked later. An
  // empty file gives an empty string, which differs from nothing.
  std::ifstream in(win::utf16_to_utf8(path), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Shared by both readers; the reader argument only names the caller in the log. Empty text is how
// DecryptConfigFile reports failure, so it is refused here without a second log entry.
bool parse(tinyxml2::XMLDocument& document, const std::string& text, const char* reader) {
  if (text.empty()) return false;
  if (document.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) {
    g_logger.LogError("[%s--%d]XMLDocument: Parse Error %s", reader, __LINE__, document.ErrorName());
    return false;
  }
  return true;
}

// A missing attribute reads as empty and is logged: the file is ours, a gap in it is a fault.
std::u16string text_attribute(const tinyxml2::XMLElement& element, const char* name, const char* reader) {
  const char* value = element.Attribute(name);
  if (value == nullptr) {
    g_logger.LogError("[%s--%d]Attribute %s missing in element %s", reader, __LINE__, name, element.Name());
    return {};
  }
  return win::utf8_to_utf16(value);
}

// Only a missing attribute is logged. atoi stops at the first character that is no digit, so
// "640x" gives 640 and text without a leading number gives 0, the same as a missing attribute.
int int_attribute(const tinyxml2::XMLElement& element, const char* name, const char* reader) {
  const char* value = element.Attribute(name);
  if (value == nullptr) {
    g_logger.LogError("[%s--%d]Attribute %s missing in element %s", reader, __LINE__, name, element.Name());
    return 0;
  }
  return std::atoi(value);
}

// False when the text does not fit: a cut pid would match other devices.
template <std::size_t N>
bool copy_field(char16_t (&field)[N], const std::u16string& text, const char* name) {
  // One unit stays free for the terminating zero: a field of 8 takes 7 characters. The zero itself
  // is not written here, so the field must be zeroed beforehand.
  if (text.size() >= N) {
    g_logger.LogError("[%s--%d]Attribute %s longer than %zu characters: entry skipped", "CPublicData::ReadDeviceParam",
                      __LINE__, name, N - 1);
    return false;
  }
  std::copy(text.begin(), text.end(), field);
  return true;
}

// Fills one entry from an element and tells whether all its texts fitted. A missing attribute
// counts as empty text, which fits, so it is logged but does not drop the entry.
bool read_device(const tinyxml2::XMLElement& element, CPublicData::DEVICE_PARAM& device) {
  constexpr const char* kReader = "CPublicData::ReadDeviceParam";
  // Zeroes the character arrays; copy_field relies on this for their terminators.
  device = {};
  // The chain stops at the first text that is too long and leaves the later ones empty. That does
  // no harm because the caller discards an entry that returns false.
  const bool is_whole = copy_field(device.name, text_attribute(element, "name", kReader), "name") &&
                        copy_field(device.vid, text_attribute(element, "vid", kReader), "vid") &&
                        copy_field(device.audioName, text_attribute(element, "audioName", kReader), "audioName") &&
                        copy_field(device.pid, text_attribute(element, "pid", kReader), "pid") &&
                        copy_field(device.ShowName, text_attribute(element, "ShowName", kReader), "ShowName");
  device.Resolution = int_attribute(element, "Resolution", kReader);
  device.autoCut = int_attribute(element, "autoCut", kReader);
  device.VideoWidth = int_attribute(element, "VideoWidth", kReader);
  device.VideoHeight = int_attribute(element, "VideoHeight", kReader);
  return is_whole;
}

// The first child of that name and its following siblings of the same name.
std::vector<std::u16string> named_children(const tinyxml2::XMLElement& rule, const char* child, const char* attribute) {
  // Document order is kept. With no such child the list is empty: a rule without FileName then
  // applies to no skin, and one without DeviceID treats every device as not listed.
  std::vector<std::u16string> values;
  for (const tinyxml2::XMLElement* element = rule.FirstChildElement(child); element != nullptr;
       element = element->NextSiblingElement(child)) {
    values.push_back(text_attribute(*element, attribute, "CPublicData::ReadDeviceUILimit"));
  }
  return values;
}

}  // namespace

// Turns an enciphered file into its text: read, check the length, decipher, then strip the byte
// order mark and the zero filling. Every failure returns empty text, which the two readers turn
// into -1.
std::string CPublicData::DecryptConfigFile(std::u16string path) {
  const auto cipher = read_file(path);
  // A file that cannot be opened is not logged, unlike the failures below.
  if (!cipher) return {};
  // A cut last block would decipher to bytes that were never part of the file.
  if (cipher->size() % device_cipher::kBlockBytes != 0) {
    g_logger.LogError("[%s--%d]%s is not whole cipher blocks (%zu bytes)", "CPublicData::DecryptConfigFile", __LINE__,
                      win::utf16_to_utf8(path).c_str(), cipher->size());
    return {};
  }
  // The length was checked above, so what is left to fail is mainly the key's size. A wrong key of
  // 16 characters is not noticed at this point; its output goes on to the XML parser.
  const auto plain = device_cipher::decrypt(
      *cipher, program_settings::text(program_settings::kKeys, program_settings::kDeviceFileKey));
  if (!plain) {
    g_logger.LogError("[%s--%d]Cannot decipher %s: the device-file key in program.ini must be 16 characters",
                      "CPublicData::DecryptConfigFile", __LINE__, win::utf16_to_utf8(path).c_str());
    return {};
  }
  // 0xEF is the first byte of the three-byte UTF-8 byte order mark. Only that byte is tested, and
  // three are skipped.
  const std::size_t start = !plain->empty() && static_cast<unsigned char>((*plain)[0]) == 0xEF ? 3 : 0;
  // Empty text ends here; the check also keeps start within the range substr accepts.
  if (start >= plain->size()) return {};
  // Ends the text at the zero filling that encrypt adds. A 20-byte text comes back as 32 bytes
  // with the first zero at 20, so 20 bytes remain, or 17 after a byte order mark. Text that filled
  // its last block has no zero and is kept to the end.
  const std::size_t zero = plain->find('\0', start);
  return plain->substr(start, zero == std::string::npos ? std::string::npos : zero - start);
}

// Appends to the list without clearing it and returns the list's whole size, so entries the caller
// already had are counted. On failure it returns -1 and leaves the list alone.
int CPublicData::ReadDeviceParam(const char16_t* path, std::vector<DEVICE_PARAM>& list) {
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  // The null test must come first, as the call builds a string from the pointer.
  if (path == nullptr || !parse(document, DecryptConfigFile(path), "CPublicData::ReadDeviceParam")) return -1;
  const tinyxml2::XMLElement* root = document.FirstChildElement("Device");
  const tinyxml2::XMLElement* first = root == nullptr ? nullptr : root->FirstChildElement("SubType");
  if (first == nullptr) {
    g_logger.LogError("[%s--%d]FirstChildElement(\"SubType\") %s", "CPublicData::ReadDeviceParam", __LINE__,
                      document.ErrorName());
    return -1;
  }
  // Only the first element is looked up by name; every later sibling element is read as a device,
  // whatever it is called.
  for (const tinyxml2::XMLElement* element = first; element != nullptr; element = element->NextSiblingElement()) {
    DEVICE_PARAM device;
    // An entry with an overlong text is left out while the rest are still read, so the result can
    // be 0 for a list that began empty.
    if (read_device(*element, device)) list.push_back(device);
  }
  return static_cast<int>(list.size());
}

// Works like ReadDeviceParam, with the same -1 and the same appending, but keeps every element as
// a rule because the texts have no length limit.
int CPublicData::ReadDeviceUILimit(const char16_t* path, std::vector<CDeviceUILimit>& list) {
  constexpr const char* kReader = "CPublicData::ReadDeviceUILimit";
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  if (path == nullptr || !parse(document, DecryptConfigFile(path), kReader)) return -1;
  const tinyxml2::XMLElement* root = document.FirstChildElement("root");
  const tinyxml2::XMLElement* first = root == nullptr ? nullptr : root->FirstChildElement("Setting");
  if (first == nullptr) {
    g_logger.LogError("[%s--%d]FirstChildElement(\"Setting\") %s", kReader, __LINE__, document.ErrorName());
    return -1;
  }
  // File order is kept and matters: when two rules set the same state of one control,
  // ApplyDeviceUILimit lets the later one win.
  for (const tinyxml2::XMLElement* element = first; element != nullptr; element = element->NextSiblingElement()) {
    CDeviceUILimit rule;
    rule.name = text_attribute(*element, "name", kReader);
    rule.function = text_attribute(*element, "function", kReader);
    rule.value = text_attribute(*element, "value", kReader);
    rule.FileName = named_children(*element, "FileName", "name");
    // These values are compared with g_deviceName when the rule is applied.
    rule.DeviceID = named_children(*element, "DeviceID", "ID");
    list.push_back(std::move(rule));
  }
  return static_cast<int>(list.size());
}
