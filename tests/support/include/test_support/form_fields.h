// Form bodies ("a=1&b=x+y") read back as a standard form decoder reads them.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// The fields in order, names and values percent- and plus-decoded.
std::vector<std::pair<std::string, std::string>> form_fields(const std::string& body);
// The same fields by name; a later field of the same name wins.
std::map<std::string, std::string> form_map(const std::string& body);

}  // namespace test_support
