// The partner of a half page.
#include "paired_page.h"

// Swaps the last letter of the file title between L and R, keeping folder and extension, without
// checking that the partner exists.
std::optional<std::u16string> PairedPageFile(std::u16string filePath) {
  const std::size_t slash = filePath.find_last_of(u"/\\");
  const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
  std::size_t dot = filePath.find_last_of(u'.');
  // A dot inside a folder name is no extension.
  if (dot == std::u16string::npos || dot < nameStart) dot = filePath.size();
  if (dot == nameStart) return std::nullopt;
  char16_t& last = filePath[dot - 1];
  if (last != u'L' && last != u'R') return std::nullopt;
  last = last == u'L' ? u'R' : u'L';
  return filePath;
}
