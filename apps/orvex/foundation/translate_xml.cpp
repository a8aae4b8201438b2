// The language-file reader over tinyxml2.
#include "translate_xml.h"

#include <tinyxml2.h>

#include <win/text.h>

namespace {

// Entities resolved and whitespace kept: a key text with leading blanks stays that key.
bool load(tinyxml2::XMLDocument& document, const std::u16string& path) {
  return document.LoadFile(WideToAnsiFileApis(path).c_str()) == tinyxml2::XML_SUCCESS;
}

}  // namespace

CTranslateXml* CTranslateXml::GetInstance() {
  static CTranslateXml instance;
  return &instance;
}

int CTranslateXml::ReadLanguageName(std::u16string path, std::u16string& name) {
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  if (!load(document, path)) return 0;
  const tinyxml2::XMLElement* root = document.RootElement();
  if (root == nullptr) return 0;
  const char* text = root->Attribute("name");
  name = text == nullptr ? std::u16string() : Utf8ToWideSafe(text);
  return 1;
}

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
    if (child_key == nullptr || key_text != child_key) continue;
    if (const char* value = child->Attribute(attribute_name.c_str())) {
      out = Utf8ToWideSafe(value);
      break;
    }
  }
  return 1;
}

std::unique_ptr<dui::TranslateMap> CTranslateXml::ReadTranslateMap(std::u16string path) {
  auto map = std::make_unique<dui::TranslateMap>();
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  if (!load(document, path) || document.RootElement() == nullptr) return map;
  for (const tinyxml2::XMLElement* child = document.RootElement()->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    const char* key = child->Attribute("keyText");
    const char* text = child->Attribute("dstText");
    if (key == nullptr || text == nullptr) continue;
    map->try_emplace(Utf8ToWideSafe(key), Utf8ToWideSafe(text));
  }
  return map;
}

std::string WideToAnsiFileApis(std::u16string text) { return win::utf16_to_utf8(text); }

std::u16string Utf8ToWideSafe(std::string text) {
  std::u16string wide = win::utf8_to_utf16(text);
  // The codec replaces a bad sequence; a text that does not come back whole was not UTF-8.
  if (win::utf16_to_utf8(wide) != text) return {};
  return wide;
}
