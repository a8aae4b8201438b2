// Batch rename: the rules of the name fields, the example text and the numbered target names.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Files copied by the last rename run; read by the main window after the dialog has closed.
extern std::atomic<std::int64_t> g_renameCopyCount;

inline constexpr int kRenameDefaultDigits = 5;
inline constexpr int kRenameMaxDigits = 15;
inline constexpr std::size_t kRenameMaxStartLength = 8;
inline constexpr std::size_t kRenameMaxPrefixLength = 40;

// The four fields as typed, and the texts the field rules put back into them.
struct RenameFields {
  std::u16string prefix;
  std::u16string digits;
  std::u16string start;
  std::u16string step;
};

// The numbers the fields give: a digit count outside 0..15 or empty is 5, a start empty or
// longer than 8 characters is 1, a step of 0 is 1. corrected holds the field texts to show.
struct RenameNumbers {
  int digits = kRenameDefaultDigits;
  int start = 1;
  int step = 1;
  RenameFields corrected;
};
RenameNumbers ReadRenameFields(const RenameFields& fields);

// At most 40 characters, not ending in a space or a digit, and no folder separator (a prefix
// with "/" would write into another folder). An empty prefix is valid.
bool IsValidPrefix(const std::u16string& prefix);

// As many "0" as digits exceeds the decimal length of number; none for a negative number.
std::u16string LeadingZeros(int number, int digits);

// "<prefix><first> , <prefix><second>..." with the last digits characters of each number.
std::u16string MakePreviewText(const RenameFields& fields, const std::vector<std::u16string>& sources);

// The extension of path from its last "." on, the dot included; empty without a dot in the name.
std::u16string SourceExtension(const std::u16string& path);

// The target of number in folder for a source with extension.
std::filesystem::path RenameTarget(const std::filesystem::path& folder, const std::u16string& prefix, int number,
                                   int digits, const std::u16string& extension);

// The targets of the sources that exist, numbered from start in steps; a missing source takes no
// number (it is empty in the result).
std::vector<std::filesystem::path> BuildTargetNames(const std::vector<std::u16string>& sources,
                                                    const std::filesystem::path& folder, const std::u16string& prefix,
                                                    const RenameNumbers& numbers);

// True when a file of one of the target names is already there.
bool HasNameConflicts(const std::vector<std::filesystem::path>& targets);

// True when any source lies in folder: a numbered target could replace a page's own file.
bool AnySourceIn(const std::vector<std::u16string>& sources, const std::filesystem::path& folder);
