// Reading the version check's reply.
#include "online/version_reply.h"

#include <public_data.h>
#include <service_json.h>

// Parses the body once and overwrites every member of reply, or leaves reply untouched when it
// returns false. FindMember needs an object, hence the check before any lookup. A member of
// another type counts as absent: "online": true or "1" gives 0.
bool ParseVersionReply(const std::string& body, VersionReply& reply) {
  rapidjson::Document document;
  if (!ParseServiceJson(body, document) || !document.IsObject()) return false;
  const auto text = [&document](const char* name) {
    const auto member = document.FindMember(name);
    return member != document.MemberEnd() && member->value.IsString()
               ? std::string(member->value.GetString(), member->value.GetStringLength())
               : std::string();
  };
  reply.version = text("version");
  reply.packageUrl = text("package_url");
  reply.message = CPublicData::Utf8ToUnicode(text("msg"));
  const auto online = document.FindMember("online");
  reply.online = online != document.MemberEnd() && online->value.IsInt() ? online->value.GetInt() : 0;
  return true;
}
