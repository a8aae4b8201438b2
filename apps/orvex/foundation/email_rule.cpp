// The e-mail rule of the forms that ask for an address.
#include "email_rule.h"

#include <algorithm>
#include <regex>

bool IsValidEMailAddress(const std::u16string& address) {
  if (address.empty() || address.size() > 256) return false;
  // The pattern admits ASCII only: any other unit fails before the narrow match.
  if (std::any_of(address.begin(), address.end(), [](char16_t unit) { return unit > 0x7F; })) return false;
  static const std::regex pattern("^[\\.a-zA-Z0-9_-]+@[a-zA-Z0-9_-]+(\\.[a-zA-Z0-9_-]+)+$");
  return std::regex_match(std::string(address.begin(), address.end()), pattern);
}
