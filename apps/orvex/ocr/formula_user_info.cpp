// The user-information reply turned into the program's key/value map of the account.
#include "formula_user_info.h"

#include <optional>
#include <utility>

#include "foundation/service_json.h"

namespace {

constexpr const char* kProductName = "Tavo Orvex";

// An empty optional means that the member is left out, whereas null gives an empty text that is
// kept. 3000000000 does not pass IsInt and so is left out, as are fractions, arrays and objects.
std::optional<std::string> user_info_value(const rapidjson::Value& value) {
  if (value.IsBool()) return value.GetBool() ? "true" : "false";
  if (value.IsInt()) return std::to_string(value.GetInt());
  if (value.IsString()) return std::string(value.GetString(), value.GetStringLength());
  if (value.IsNull()) return std::string();
  return std::nullopt;
}

}  // namespace

std::map<std::string, std::string> formula_user_info(const std::string& reply_text,
                                                     const FormulaUserInfoContext& context) {
  std::map<std::string, std::string> info;
  rapidjson::Document reply;
  if (ParseServiceJson(reply_text, reply) && reply.IsObject()) {
    const auto data = reply.FindMember("data");
    if (data != reply.MemberEnd() && data->value.IsObject()) {
      for (const auto& member : data->value.GetObject()) {
        std::optional<std::string> value = user_info_value(member.value);
        if (!value) continue;
        const std::string key(member.name.GetString(), member.name.GetStringLength());
        // The string test keeps a null photo empty instead of turning it into the bare photo_base.
        if (key == "photo" && member.value.IsString() && value->find("http") == std::string::npos) {
          value = context.photo_base + *value;
        }
        // Assignment lets the last of several members with the same name win.
        info[key] = std::move(*value);
      }
    }
  }
  // try_emplace leaves values from the reply alone, even empty ones, while the assignment to "sn"
  // replaces whatever the reply held.
  info.try_emplace("appName", kProductName);
  info.try_emplace("token", context.token);
  info["sn"] = context.serial;
  return info;
}
