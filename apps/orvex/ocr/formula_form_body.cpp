// The form body and address of an account service request, built from the page's parameter text.
#include "formula_form_body.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/service_json.h"

#include "foundation/form_encoding.h"

namespace {

std::string form_value(const rapidjson::Value& value) {
  if (value.IsInt()) return std::to_string(value.GetInt());
  if (value.IsString()) return std::string(value.GetString(), value.GetStringLength());
  if (value.IsBool()) return value.GetBool() ? "true" : "false";
  return {};
}

}  // namespace

std::string formula_encoded(const std::string& text) {
  std::string out;
  return UrlEncode(out, text);
}

FormulaFormRequest formula_form_request(std::string_view param_text) {
  FormulaFormRequest request;
  rapidjson::Document document;
  if (!ParseServiceJson(param_text, document)) return request;
  request.parsed = true;
  if (!document.IsObject()) return request;
  const auto url = document.FindMember("url");
  if (url != document.MemberEnd() && url->value.IsString()) request.url = url->value.GetString();
  const auto param = document.FindMember("param");
  if (param == document.MemberEnd() || !param->value.IsObject()) return request;

  std::vector<std::pair<std::string, std::string>> fields;
  for (const auto& member : param->value.GetObject()) {
    fields.emplace_back(std::string(member.name.GetString(), member.name.GetStringLength()), form_value(member.value));
  }
  std::stable_sort(fields.begin(), fields.end(),
                   [](const auto& left, const auto& right) { return left.first < right.first; });
  for (const auto& [name, value] : fields) {
    request.body = formula_append_form_part(request.body, formula_encoded(name) + "=" + formula_encoded(value));
  }
  return request;
}

std::string formula_append_form_part(const std::string& body, const std::string& part) {
  return body.empty() ? part : body + "&" + part;
}

std::string formula_get_address(const std::string& url, const std::string& body) {
  return url.find('?') == std::string::npos ? url + "?" + body : url;
}
