// The capture naming rule: a pattern whose "#" marks the running number, and a digit count.
#pragma once

#include <string>

// The text before the first "#"; empty when the pattern has none.
std::u16string NamingRulePrefix(const std::u16string& pattern);

// Counts above 9 or below 0 become 9, and 0 becomes 1.
int CorrectedNamingDigits(int digits);

// prefix + number with at least digits characters (zero-padded, its last digits kept) + ".jpg".
std::u16string NamingRuleName(const std::u16string& prefix, int digits, int number);

// The first three names, "<1> , <2> , <3>...".
std::u16string NamingRulePreview(const std::u16string& prefix, int digits);
