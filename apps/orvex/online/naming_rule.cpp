// The capture naming rule's names and preview.
#include "naming_rule.h"

#include <string>

// Builds capture names from a prefix, a corrected digit count and a number; the preview is three
// such names for 1, 2 and 3.
std::u16string NamingRulePrefix(const std::u16string& pattern) {
  const std::size_t mark = pattern.find(u'#');
  return mark == std::u16string::npos ? std::u16string() : pattern.substr(0, mark);
}

int CorrectedNamingDigits(int digits) {
  if (digits > 9 || digits < 0) return 9;
  return digits == 0 ? 1 : digits;
}

std::u16string NamingRuleName(const std::u16string& prefix, int digits, int number) {
  const std::string written = std::to_string(number);
  std::u16string padded(written.begin(), written.end());
  const auto width = static_cast<std::size_t>(CorrectedNamingDigits(digits));
  // Padding only ever lengthens: with 3 digits 7 becomes "007", while 1234 stays whole. The size
  // test also keeps the unsigned subtraction from wrapping.
  if (padded.size() < width) padded.insert(0, width - padded.size(), u'0');
  return prefix + padded + u".jpg";
}

std::u16string NamingRulePreview(const std::u16string& prefix, int digits) {
  return NamingRuleName(prefix, digits, 1) + u" , " + NamingRuleName(prefix, digits, 2) + u" , " +
         NamingRuleName(prefix, digits, 3) + u"...";
}
