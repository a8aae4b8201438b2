// Decoding form bodies for checks of what a server receives.
#include "test_support/form_fields.h"

#include <sstream>

namespace test_support {

namespace {

// Splits a form body at '&' and each part at its first '=', and decodes names and values only
// after that, so an encoded %26 or %3D stays inside its field. form_map builds on form_fields, so
// both read a body alike.
std::string decoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size()) {
      // The two characters after the % are read as hex: "%41" gives 0x41, 'A'. A % with fewer than
      // two characters behind it is copied as it stands.
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> form_fields(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> fields;
  std::stringstream parts(body);
  for (std::string part; std::getline(parts, part, '&');) {
    const std::size_t equals = part.find('=');
    // Without '=', equals is npos, so substr takes the whole part as the name.
    fields.emplace_back(decoded(part.substr(0, equals)),
                        equals == std::string::npos ? std::string() : decoded(part.substr(equals + 1)));
  }
  return fields;
}

std::map<std::string, std::string> form_map(const std::string& body) {
  std::map<std::string, std::string> map;
  for (auto& [name, value] : form_fields(body)) map[name] = value;
  return map;
}

}  // namespace test_support
