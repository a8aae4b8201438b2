// Reading page file names: trailing numbers, unique names and characters a file name cannot hold.
#include <algorithm>
#include <charconv>
#include <cstdio>

#include <sys/stat.h>

#include <win/text.h>

#include "file_functions.h"
#include "public_data.h"

namespace {

// A counter of more digits than this is cut to its last nine: they still fit an int.
constexpr std::size_t kMaxNumberDigits = 9;

// Only ASCII digits count, which is also what std::from_chars can read later.
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A text without a slash is taken to be a title already and returned unchanged.
std::u16string title_of(const std::u16string& pathOrTitle) {
  return pathOrTitle.find(u'/') == std::u16string::npos ? pathOrTitle : CPublicData::GetFileTitle(pathOrTitle);
}

// lstat does not follow links, so a link whose target is gone still counts as an existing name.
// Any failure of the call counts as absent.
bool path_exists(const std::u16string& path) {
  struct stat info {};
  return ::lstat(win::utf16_to_utf8(path).c_str(), &info) == 0;
}

}  // namespace

bool EndsWithDigits(const std::u16string& text) { return !text.empty() && text.back() >= u'0' && text.back() <= u'9'; }

bool CPublicData::EndsWithDigits(const std::u16string& text) { return ::EndsWithDigits(text); }

// Splits a title into prefix and trailing number. "img0012" gives prefix "img" and zeroPadWidth 4;
// "page12" gives width 0, as its number has no leading zero. Without a trailing digit the whole
// title is the prefix and hasNumber stays false.
NUMBERED_NAME CPublicData::ParseNumberedName(std::u16string title) {
  NUMBERED_NAME name{};
  title = title_of(title);
  std::size_t prefix_length = title.size();
  if (EndsWithDigits(title)) {
    std::size_t number_start = title.size();
    while (number_start > 0 && is_digit(title[number_start - 1])) --number_start;
    // Digits beyond the last nine go to the prefix: "202401150007" is split into "202" and
    // "401150007".
    if (title.size() - number_start > kMaxNumberDigits) number_start = title.size() - kMaxNumberDigits;
    prefix_length = number_start;
    name.hasNumber = true;
    name.zeroPadWidth = title[number_start] == u'0' ? static_cast<std::int16_t>(title.size() - number_start) : 0;
  }
  // The file system allows 255 characters to a name; the array keeps its terminator.
  prefix_length = std::min(prefix_length, std::size(name.prefix) - 1);
  // copy_n writes no terminator; the zeros from the initialisation of name end the string.
  std::copy_n(title.begin(), prefix_length, name.prefix);
  return name;
}

// Returns -1 when the title has no trailing number. The prefix length marks where the digits
// begin, so "img0012" yields "0012" and then 12.
int CPublicData::GetTrailingNumber(const std::u16string& pathOrTitle) {
  const std::u16string title = title_of(pathOrTitle);
  if (!EndsWithDigits(title)) return -1;
  const NUMBERED_NAME name = ParseNumberedName(title);
  if (!name.hasNumber) return -1;
  const std::string digits = win::utf16_to_utf8(title.substr(std::char_traits<char16_t>::length(name.prefix)));
  int value = -1;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

// base may carry a folder. If "/a/scan.jpg" exists, "/a/scan(1).jpg" is tried next, then "(2)" and
// so on. Nothing is created, so the name is only known to be free at the moment of the check.
std::u16string CPublicData::MakeUniqueFileName(const std::u16string& base, const std::u16string& extension) {
  std::u16string candidate = base + extension;
  for (int number = 1; path_exists(candidate); ++number) {
    candidate = base + u"(" + win::utf8_to_utf16(std::to_string(number)) + u")" + extension;
  }
  return candidate;
}

// Replaces one character by one, so the length stays the same. Slashes are replaced too, so pass a
// bare name and not a path: "a/b:c" becomes "a_b_c".
std::u16string CPublicData::ReplaceIllegalFileNameChars(std::u16string text) {
  static constexpr char16_t kIllegal[] = u"\\/:*?\"<>|\r\n%";
  for (char16_t& c : text) {
    // The size less one leaves out the array's terminator, which would otherwise count as an
    // illegal character.
    if (std::char_traits<char16_t>::find(kIllegal, std::size(kIllegal) - 1, c) != nullptr) c = u'_';
  }
  return text;
}

std::u16string CPublicData::ReplaceAll(std::u16string text, const std::u16string& search,
                                       const std::u16string& replacement) {
  // An empty search text would match at every position and the loop would not end.
  if (text.empty() || search.empty()) return text;
  // The search resumes behind the inserted text, so a replacement that contains the search text,
  // such as "a" by "aa", is not replaced again.
  for (std::size_t at = text.find(search); at != std::u16string::npos;
       at = text.find(search, at + replacement.size())) {
    text.replace(at, search.size(), replacement);
  }
  return text;
}
