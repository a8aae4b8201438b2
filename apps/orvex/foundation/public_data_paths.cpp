// Splitting file paths and converting text between the program's encodings.
#include <win/text.h>

#include "public_data.h"

namespace {

// Cuts a path at its last "/" and its name at the last dot; the path getters return one of the
// pieces or join them again. The text conversions share one rule: input and result both end at the
// first zero character.
struct PathParts {
  std::u16string folder;  // up to and with the last "/"
  std::u16string title;
  std::u16string extension;  // from the last dot of the name, with the dot
};

// The dot is looked for in the name alone, so one in a folder name does not count:
// "/a/b.c/scan.tar.gz" gives "/a/b.c/", "scan.tar" and ".gz". A name such as ".profile" has an
// empty title and is all extension.
PathParts split_path(const std::u16string& path) {
  PathParts parts;
  const std::size_t slash = path.rfind(u'/');
  const std::size_t name_start = slash == std::u16string::npos ? 0 : slash + 1;
  parts.folder = path.substr(0, name_start);
  const std::u16string name = path.substr(name_start);
  const std::size_t dot = name.rfind(u'.');
  parts.title = dot == std::u16string::npos ? name : name.substr(0, dot);
  if (dot != std::u16string::npos) parts.extension = name.substr(dot);
  return parts;
}

// Works for narrow and wide text alike; text without a zero comes back unchanged.
template <typename Text>
Text up_to_zero(Text text) {
  const std::size_t zero = text.find(typename Text::value_type{0});
  if (zero != Text::npos) text.resize(zero);
  return text;
}

}  // namespace

std::u16string CPublicData::GetFileExt(std::u16string path) { return split_path(path).extension; }

std::u16string CPublicData::GetFileDir(std::u16string path, bool keepTrailingSeparator) {
  std::u16string folder = split_path(path).folder;
  // A path without "/" has an empty folder, and pop_back on an empty string is undefined, hence
  // the test.
  if (!keepTrailingSeparator && !folder.empty()) folder.pop_back();
  return folder;
}

std::u16string CPublicData::GetFileTitle(std::u16string path) { return split_path(path).title; }

std::u16string CPublicData::GetFileName(std::u16string path) {
  PathParts parts = split_path(path);
  return parts.title + parts.extension;
}

std::u16string CPublicData::AnsiToWide(const std::string& text) {
  return up_to_zero(win::narrow_to_utf16(up_to_zero(text)));
}

std::string CPublicData::WideToAnsi(const std::u16string& text) {
  return up_to_zero(win::utf16_to_narrow(up_to_zero(text)));
}

std::string CPublicData::UnicodeToUtf8(const std::u16string& text) {
  return up_to_zero(win::utf16_to_utf8(up_to_zero(text)));
}

std::u16string CPublicData::Utf8ToUnicode(const std::string& text) {
  return up_to_zero(win::utf8_to_utf16(up_to_zero(text)));
}
