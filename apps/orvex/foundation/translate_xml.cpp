// The language-file reader over tinyxml2.
#include "translate_xml.h"

#include <tinyxml2.h>

#include <string_view>

#include <win/text.h>

namespace {

// Entities resolved and whitespace kept: a key text with leading blanks stays that key.
bool load(tinyxml2::XMLDocument& document, const std::u16string& path) {
  // Any load error counts as failure, a missing or empty file as well as malformed XML.
  return document.LoadFile(WideToAnsiFileApis(path).c_str()) == tinyxml2::XML_SUCCESS;
}

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
      ++at;
      continue;
    }
    // The lead byte gives the length of the sequence; 0 marks a continuation byte with no lead
    // before it.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // The check against the text's end comes first, so the loop below cannot read past it.
    if (length == 0 || lead > 0xF4 || lead == 0xC0 || lead == 0xC1 || at + length > text.size()) return false;
    // Keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. The
    // bytes E2 82 AC start with 0x2, become 0x82 and end as 0x20AC.
    char32_t code = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Catches overlong forms the lead byte does not reveal: E0 80 80 decodes to 0, below the 0x800
    // that needs three bytes.
    const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    at += length;
  }
  return true;
}

}  // namespace

// Created on first use and owned by the function, so callers must not delete it.
CTranslateXml* CTranslateXml::GetInstance() {
  static CTranslateXml instance;
  return &instance;
}

// Returns 0 and leaves name alone when the file cannot be read. A root without the attribute still
// returns 1, with name emptied.
int CTranslateXml::ReadLanguageName(std::u16string path, std::u16string& name) {
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  if (!load(document, path)) return 0;
  const tinyxml2::XMLElement* root = document.RootElement();
  if (root == nullptr) return 0;
  const char* text = root->Attribute("name");
  name = text == nullptr ? std::u16string() : Utf8ToWideSafe(text);
  return 1;
}

// A result of 1 means only that the file had entries, not that the key was found. Without a match
// out keeps its old value, so the caller should set it beforehand.
int CTranslateXml::ReadTextByKey(std::u16string path, std::u16string& out, const std::u16string& key,
                                 const std::u16string& attribute) {
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  if (!load(document, path)) return 0;
  const tinyxml2::XMLElement* root = document.RootElement();
  if (root == nullptr || root->FirstChildElement() == nullptr) return 0;
  const std::string key_text = win::utf16_to_utf8(key);
  const std::string attribute_name = win::utf16_to_utf8(attribute);
  for (const tinyxml2::XMLElement* child = root->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    const char* child_key = child->Attribute("keyText");
    // Compares the UTF-8 bytes exactly, including case and blanks.
    if (child_key == nullptr || key_text != child_key) continue;
    // An entry with the right key but without the attribute does not end the search; a later one
    // with the same key may still supply it.
    if (const char* value = child->Attribute(attribute_name.c_str())) {
      out = Utf8ToWideSafe(value);
      break;
    }
  }
  return 1;
}

// The result is never null: an unreadable file gives an empty map.
std::unique_ptr<dui::TranslateMap> CTranslateXml::ReadTranslateMap(std::u16string path) {
  auto map = std::make_unique<dui::TranslateMap>();
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  if (!load(document, path) || document.RootElement() == nullptr) return map;
  // Counts the entries first so that the map can reserve its room once.
  std::size_t count = 0;
  for (const tinyxml2::XMLElement* child = document.RootElement()->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    ++count;
  }
  map->reserve(count);
  // try_emplace keeps the first entry of a key, so later duplicates change nothing. Keys that are
  // not valid UTF-8 all become the empty key, and of those too only the first stays.
  for (const tinyxml2::XMLElement* child = document.RootElement()->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    const char* key = child->Attribute("keyText");
    const char* text = child->Attribute("dstText");
    if (key == nullptr || text == nullptr) continue;
    // Texts that are not UTF-8 read as empty, as the reader's conversion gives them.
    map->try_emplace(is_valid_utf8(key) ? win::utf8_to_utf16(key) : std::u16string(),
                     is_valid_utf8(text) ? win::utf8_to_utf16(text) : std::u16string());
  }
  return map;
}

// Despite the name the result is UTF-8, whatever the system's code page.
std::string WideToAnsiFileApis(std::u16string text) { return win::utf16_to_utf8(text); }

// One bad byte empties the whole result; nothing is replaced or kept in part.
std::u16string Utf8ToWideSafe(std::string text) {
  return is_valid_utf8(text) ? win::utf8_to_utf16(text) : std::u16string();
}
