// The page-algorithm library's erase and hole fill on files, keeping the resolution.
#pragma once

#include <string>

// Result of the two operations when the library failed.
inline constexpr int kPageAlgorithmFailed = 901;

// Both run the library into a temporary name beside output, set the source's resolution there
// and rename it into place. When the library fails, a separate output gets the source's bytes
// (a preview always has a file); an output that is the source stays as it was. 0 or 901.
int HandwrittenErase(const std::u16string& source, const std::u16string& output, bool whiteBackground);
int HoleFill(const std::u16string& source, const std::u16string& output, int minRadius, int maxRadius);
