// The other half of a spread split into two pages: the same name with "L" and "R" exchanged at
// the end of the title.
#pragma once

#include <optional>
#include <string>

// The partner's displayed file; none when the title does not end in "L" or "R".
std::optional<std::u16string> PairedPageFile(std::u16string filePath);
