// The language files: the display name, the key-to-text map and keyed attribute texts.
#include "fuzz_file.h"

#include <string>

#include <win/text.h>

#include "foundation/translate_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string path = win::utf8_to_utf16(fuzz::input_as_file("translate_fuzz.xml", data, size).string());
  CTranslateXml* reader = CTranslateXml::GetInstance();
  std::u16string name;
  reader->ReadLanguageName(path, name);
  reader->ReadTranslateMap(path);
  std::u16string text;
  reader->ReadTextByKey(path, text, u"确定", u"dstText");
  return 0;
}
