// Reading the language files: display names, key-to-text maps and keyed attribute texts.
// Shared by the main program and the error-report program.
#pragma once

#include <memory>
#include <string>

#include <dui/paint_manager.h>

class CTranslateXml {
 public:
  static CTranslateXml* GetInstance();

  // 1 when the file parsed and has a root element; name takes its "name" attribute.
  int ReadLanguageName(std::u16string path, std::u16string& name);
  // 1 when the file parsed and its root has a child element. out takes the named attribute
  // of the first child whose "keyText" equals key and that has the attribute; it is left
  // alone when there is none.
  int ReadTextByKey(std::u16string path, std::u16string& out, const std::u16string& key,
                    const std::u16string& attribute);
  // ReadTextByKey in the shape some callers use: the text, and whether the file parsed.
  bool ReadKeyValue(const std::u16string& path, const std::u16string& key, const std::u16string& attribute,
                    std::u16string& out) {
    return ReadTextByKey(path, out, key, attribute) == 1;
  }
  // Every child's ("keyText", "dstText") pair; the first of equal keys stays; a child
  // lacking either is skipped. Never null; empty when the file cannot be read.
  std::unique_ptr<dui::TranslateMap> ReadTranslateMap(std::u16string path);

 private:
  CTranslateXml() = default;
};

// File names on disk are UTF-8.
std::string WideToAnsiFileApis(std::u16string text);
// Empty when text is not valid UTF-8.
std::u16string Utf8ToWideSafe(std::string text);
