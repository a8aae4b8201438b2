// The file names of one capture in the scan window.
#include "capture_naming.h"

#include <win/text.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "foundation/public_data.h"

namespace {

// A file name on Linux holds at most 255 bytes; a barcode title leaves room for the longest
// ending it can get: "(9999)", "_9999" and ".jpg".
constexpr std::size_t kFileNameBytes = 255;
// The three endings take 6 + 5 + 4 bytes, which leaves a title at most 240.
constexpr std::size_t kTitleReserveBytes = 15;
// The Part's limit for a barcode title is 260 less 10 less the longest folder.
constexpr int kBarcodeTitleBase = 250;
constexpr char16_t kImageExtension[] = u".jpg";

std::u16string format_time(const char* prefix, const CaptureTime& time) {
  char text[64];
  std::snprintf(text, sizeof text, "%s_%.04d_%.02d_%.02d_%.02d_%.02d_%.02d", prefix, time.year, time.month, time.day,
                time.hour, time.minute, time.second);
  return win::utf8_to_utf16(text);
}

// 0 gives no text, so the first attempt in NameCapture uses the bare title; 2 gives "(2)".
std::u16string number_text(int number) {
  if (number == 0) return {};
  return u"(" + win::utf8_to_utf16(std::to_string(number)) + u")";
}

bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

std::size_t utf8_bytes(std::u16string_view text) { return win::utf16_to_utf8(text).size(); }

// The longest head of text (whole characters) of at most max_units UTF-16 units and
// max_bytes UTF-8 bytes.
std::u16string cut_whole_characters(const std::u16string& text, std::size_t max_units, std::size_t max_bytes) {
  // Goes on character by character until one would break either limit. With max_units 3, "ab"
  // followed by a surrogate pair stops at "ab", as the pair would make 4 units. A high surrogate
  // at the very end of the text counts as one unit.
  std::size_t end = 0;
  std::size_t bytes = 0;
  while (end < text.size()) {
    const std::size_t width = is_high_surrogate(text[end]) && end + 1 < text.size() ? 2 : 1;
    const std::size_t char_bytes = utf8_bytes(std::u16string_view(text).substr(end, width));
    if (end + width > max_units || bytes + char_bytes > max_bytes) break;
    end += width;
    bytes += char_bytes;
  }
  return text.substr(0, end);
}

// Also true for an empty text, which is how BarcodeTitle rejects one.
bool is_only_dots(const std::u16string& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u'.'; });
}

// The error code overload does not throw; a path that cannot be examined counts as absent.
bool disk_has(const std::u16string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(win::utf16_to_utf8(path)), error);
}

}  // namespace

// An empty folder gives the bare name, not a path from the root.
std::u16string JoinFolder(const std::u16string& folder, const std::u16string& name) {
  if (folder.empty() || folder.back() == u'/') return folder + name;
  return folder + u"/" + name;
}

CaptureTime CaptureTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // std::tm counts years from 1900 and months from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::u16string CaptureTimeName(const CaptureTime& time) { return format_time("IMG", time); }

std::u16string RecordingFileName(const CaptureTime& time) { return format_time("VIDEO", time) + u".mp4"; }

CaptureNaming::CaptureNaming(CaptureFolders folders, FileExists exists)
    : folders_(std::move(folders)), exists_(exists ? std::move(exists) : FileExists(disk_has)) {}

std::u16string CaptureNaming::BarcodeTitle(const std::u16string& text,
                                           const std::vector<std::u16string>& taken_titles) const {
  std::u16string cleaned = text;
  for (char16_t& c : cleaned) {
    if (c < 0x20 || c == 0x7F) c = u'_';
  }
  cleaned = CPublicData::ReplaceIllegalFileNameChars(cleaned);
  const int longest_folder =
      static_cast<int>(std::max({folders_.storage.size(), folders_.base.size(), folders_.sources.size()}));
  // Counted in UTF-16 units: a longest folder of 40 leaves 210, one of 250 or more leaves none and
  // the time name is used. The 240 bytes apply as well, so 210 characters of 3 bytes each are cut
  // to 80.
  const int limit = kBarcodeTitleBase - longest_folder;
  if (limit <= 0) return {};
  std::u16string title =
      cut_whole_characters(cleaned, static_cast<std::size_t>(limit), kFileNameBytes - kTitleReserveBytes);
  // Tested after cleaning and cutting, because the shortened title is the one that becomes a file
  // name.
  if (is_only_dots(title)) return {};
  if (std::find(taken_titles.begin(), taken_titles.end(), title) != taken_titles.end()) return {};
  return title;
}

// One hit rejects the whole set, so the files of a capture share the same number. The titles in
// memory are compared before the three folders are searched.
bool CaptureNaming::IsFree(const std::vector<std::u16string>& titles,
                           const std::vector<std::u16string>& taken_titles) const {
  for (const std::u16string& title : titles) {
    if (std::find(taken_titles.begin(), taken_titles.end(), title) != taken_titles.end()) return false;
    const std::u16string name = title + kImageExtension;
    for (const std::u16string* folder : {&folders_.storage, &folders_.base, &folders_.sources}) {
      if (exists_(JoinFolder(*folder, name))) return false;
    }
  }
  return true;
}

std::vector<CapturePaths> CaptureNaming::NameCapture(const std::u16string& title, bool is_time_name,
                                                     CaptureLayout layout,
                                                     const std::vector<std::u16string>& taken_titles) const {
  // Tries 0, 1, 2 and so on without an upper bound; the loop is left only by the return once a
  // whole set is free.
  for (int number = 0;; ++number) {
    const std::u16string stem = title + (layout == CaptureLayout::kSingle && is_time_name ? u"S" : u"");
    std::vector<std::u16string> titles;
    // For the title "A" and number 1 the split pair tries "A(1)L" and "A(1)R", the multi-target
    // layout "A(1)" and "A(1)_1", the single one "A(1)", or "AS(1)" for a time name.
    switch (layout) {
      case CaptureLayout::kSplitPair:
        titles = {stem + number_text(number) + u"L", stem + number_text(number) + u"R"};
        break;
      case CaptureLayout::kMultiTarget:
        titles = {stem + number_text(number), stem + number_text(number) + u"_1"};
        break;
      case CaptureLayout::kSingle: titles = {stem + number_text(number)}; break;
    }
    if (!IsFree(titles, taken_titles)) continue;
    // "_1" was needed only for the check, so that the first target's page is free too; the caller
    // gets the one file used before the grab.
    if (layout == CaptureLayout::kMultiTarget) titles.pop_back();
    std::vector<CapturePaths> pages;
    for (const std::u16string& page_title : titles) pages.push_back(PathsOf(page_title + kImageExtension));
    return pages;
  }
}

// For a first page shown as "A(1).jpg" and k = 2 the name is "A(1)_2.jpg". It is built without
// looking at the disk.
CapturePaths CaptureNaming::TargetPage(const CapturePaths& first, int k) const {
  return PathsOf(CPublicData::GetFileTitle(first.display) + u"_" + win::utf8_to_utf16(std::to_string(k)) +
                 kImageExtension);
}

CapturePaths CaptureNaming::RescanPaths(const CapturePaths& current, const std::u16string& fallback_title) const {
  // Paths already set are kept, and display is returned as it came, even when empty.
  CapturePaths paths = current;
  if (paths.source.empty()) paths.source = JoinFolder(folders_.sources, fallback_title + kImageExtension);
  if (paths.base.empty()) paths.base = JoinFolder(folders_.base, fallback_title + kImageExtension);
  return paths;
}

CapturePaths CaptureNaming::PathsOf(const std::u16string& file_name) const {
  // The order follows the fields of CapturePaths: display takes the storage folder, then base,
  // then source. Reordering either side would mix up the folders.
  return {JoinFolder(folders_.storage, file_name), JoinFolder(folders_.base, file_name),
          JoinFolder(folders_.sources, file_name)};
}
