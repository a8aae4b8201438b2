// Batch rename names.
#include "batch/rename_names.h"

#include <algorithm>

#include <win/text.h>

#include "batch/cut_geometry.h"
#include "export/export_names.h"

// Turns the typed rename fields into numbers, judges the prefix, and builds the example text and
// the numbered target paths. ReadRenameFields comes first: its numbers feed MakePreviewText and
// BuildTargetNames, and its corrected texts can go back into the fields. BuildTargetNames returns
// one entry for each source in the same order, so a caller pairs the two lists by index. Nothing
// here writes a file; HasNameConflicts and AnySourceIn are questions to ask before copying.
std::atomic<std::int64_t> g_renameCopyCount{0};

namespace {

std::u16string number_text(int number) { return win::utf8_to_utf16(std::to_string(number)); }

std::u16string last_characters(const std::u16string& text, int count) {
  const std::size_t keep = std::min(text.size(), static_cast<std::size_t>(count));
  return text.substr(text.size() - keep);
}

// Adds in 64 bits and narrows afterwards, so a step past the largest int wraps to a negative
// number instead of overflowing in signed arithmetic.
int next_number(int number, int step) { return static_cast<std::int32_t>(static_cast<std::int64_t>(number) + step); }

}  // namespace

RenameNumbers ReadRenameFields(const RenameFields& fields) {
  RenameNumbers numbers;
  numbers.corrected = fields;
  const int digits = LineNumber(fields.digits);
  // A refused count changes only the text; numbers.digits keeps its default of 5, the same value
  // the field then shows.
  if (fields.digits.empty() || digits < 0 || digits > kRenameMaxDigits) {
    numbers.corrected.digits = u"5";
  } else {
    numbers.digits = digits;
  }
  if (fields.start.empty() || fields.start.size() > kRenameMaxStartLength) {
    numbers.corrected.start = u"1";
  } else {
    numbers.start = LineNumber(fields.start);
  }
  numbers.step = LineNumber(fields.step);
  if (numbers.step == 0) numbers.step = 1;
  // A step that came out as 0 is 1 by now, so a typed "0" is shown as "1"; a step with another
  // value keeps its text as typed.
  if (numbers.step == 1 && fields.step != u"1") numbers.corrected.step = u"1";
  return numbers;
}

bool IsValidPrefix(const std::u16string& prefix) {
  if (prefix.size() > kRenameMaxPrefixLength) return false;
  if (prefix.find(u'/') != std::u16string::npos) return false;
  if (prefix.empty()) return true;
  const char16_t last = prefix.back();
  // With a digit count of 0, "scan1" and number 1 would give "scan11", the same name as "scan" and
  // number 11.
  return last != u' ' && !(last >= u'0' && last <= u'9');
}

std::u16string LeadingZeros(int number, int digits) {
  if (number < 0) return {};
  const int length = static_cast<int>(number_text(number).size());
  return std::u16string(static_cast<std::size_t>(std::max(0, digits - length)), u'0');
}

std::u16string SourceExtension(const std::u16string& path) {
  const std::size_t dot = path.rfind(u'.');
  const std::size_t slash = path.rfind(u'/');
  // A dot before the last slash belongs to a folder: "a.b/page" has no extension.
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return {};
  return path.substr(dot);
}

std::u16string MakePreviewText(const RenameFields& fields, const std::vector<std::u16string>& sources) {
  const RenameNumbers numbers = ReadRenameFields(fields);
  const std::u16string extension = sources.empty() ? u".jpg" : SourceExtension(sources.front());
  const std::u16string zeros = LeadingZeros(numbers.start, numbers.digits);
  const std::u16string first = zeros + number_text(numbers.start);
  // The zeros of the first number serve the second too, and the cut to the last digits evens out a
  // longer number: 9 and 10 at 5 digits give "00009" and "000010", shown as "00010".
  const std::u16string second = zeros + number_text(next_number(numbers.start, numbers.step));
  return fields.prefix + last_characters(first, numbers.digits) + extension + u" , " + fields.prefix +
         last_characters(second, numbers.digits) + extension + u"...";
}

std::filesystem::path RenameTarget(const std::filesystem::path& folder, const std::u16string& prefix, int number,
                                   int digits, const std::u16string& extension) {
  return folder / (prefix + LeadingZeros(number, digits) + number_text(number) + extension);
}

std::vector<std::filesystem::path> BuildTargetNames(const std::vector<std::u16string>& sources,
                                                    const std::filesystem::path& folder, const std::u16string& prefix,
                                                    const RenameNumbers& numbers) {
  std::vector<std::filesystem::path> targets;
  int number = numbers.start;
  for (const std::u16string& source : sources) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::path(source), error)) {
      // The empty entry holds the index while number stays put: from 1 in steps of 1, a missing
      // second source gives 00001, empty, 00002.
      targets.emplace_back();
      continue;
    }
    targets.push_back(RenameTarget(folder, prefix, number, numbers.digits, SourceExtension(source)));
    number = next_number(number, numbers.step);
  }
  return targets;
}

bool HasNameConflicts(const std::vector<std::filesystem::path>& targets) {
  return std::any_of(targets.begin(), targets.end(), [](const std::filesystem::path& target) {
    std::error_code error;
    return !target.empty() && std::filesystem::exists(target, error);
  });
}

bool AnySourceIn(const std::vector<std::u16string>& sources, const std::filesystem::path& folder) {
  return std::any_of(sources.begin(), sources.end(), [&](const std::u16string& source) {
    return IsSameFolder(folder, std::filesystem::path(source).parent_path());
  });
}
