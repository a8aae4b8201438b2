// The form body and address of an account service request, built from the page's parameter text.
#pragma once

#include <string>
#include <string_view>

struct FormulaFormRequest {
  bool parsed = false;  // the parameter text was JSON
  std::string url;      // member `url`
  std::string body;     // members of `param` as "name=value" fields, joined by "&"
};

// Fields are in ascending byte order of their names and percent-encoded, so a value holding "&"
// or "=" stays one field. Integers (32-bit) in decimal, texts as they are, booleans as
// "true"/"false", anything else as the empty text.
FormulaFormRequest formula_form_request(std::string_view param_text);

// The body with an added part: the part alone when the body is empty, else after "&".
std::string formula_append_form_part(const std::string& body, const std::string& part);

// One form value percent-encoded, so an "&" or "=" in it stays inside its field.
std::string formula_encoded(const std::string& text);

// The address a GET goes to: the body after "?", or the address unchanged when it holds a "?".
std::string formula_get_address(const std::string& url, const std::string& body);
