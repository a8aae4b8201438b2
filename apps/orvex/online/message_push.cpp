// The message push's reply, query, lists and button rules.
#include "online/message_push.h"

#include <form_encoding.h>
#include <win/text.h>

#include <service_json.h>

#include <algorithm>
#include <cctype>

namespace {

// Turns a push reply into a PushedMessage and answers the questions asked about it. ParsePushReply
// fills the struct; PushListKey and PushListEntry then say where and as what it is remembered,
// IsPushListed searches that list, and PushButtonsFor picks the buttons. The functions keep no
// state between calls.
bool ReadInt(const rapidjson::Value& object, const char* name, int& out) {
  const auto member = object.FindMember(name);
  if (member == object.MemberEnd()) return true;
  // IsInt refuses "1" in quotes, 1.0, null and numbers beyond 32 bits, and one such member fails
  // the whole reply.
  if (!member->value.IsInt()) return false;
  out = member->value.GetInt();
  return true;
}

bool ReadText(const rapidjson::Value& object, const char* name, std::string& out) {
  const auto member = object.FindMember(name);
  if (member == object.MemberEnd()) return true;
  if (!member->value.IsString()) return false;
  // The explicit length keeps text after an embedded NUL.
  out.assign(member->value.GetString(), member->value.GetStringLength());
  return true;
}

bool ReadWideText(const rapidjson::Value& object, const char* name, std::u16string& out) {
  std::string utf8;
  if (!ReadText(object, name, utf8)) return false;
  out = win::utf8_to_utf16(utf8);
  return true;
}

std::string Encoded(const std::string& text) {
  std::string out;
  return UrlEncode(out, text);
}

}  // namespace

bool ParsePushReply(const std::string& reply, PushedMessage& message) {
  rapidjson::Document document;
  if (!ParseServiceJson(reply, document) || !document.IsObject()) return false;
  // Members are read into a local copy, so a bad one halfway leaves the caller's message
  // untouched.
  PushedMessage read;
  const bool whole = ReadInt(document, "msg_code", read.msg_code) && ReadInt(document, "news_id", read.news_id) &&
                     ReadWideText(document, "msg", read.msg) && ReadText(document, "href_link", read.href_link) &&
                     ReadWideText(document, "href_text", read.href_text) && ReadInt(document, "force", read.force) &&
                     ReadInt(document, "online", read.online) && ReadText(document, "sv", read.sv) &&
                     ReadText(document, "fv", read.fv) && ReadText(document, "img_url", read.img_url) &&
                     ReadText(document, "update_url", read.update_url) &&
                     ReadText(document, "fw_update_url", read.fw_update_url);
  if (!whole) return false;
  message = std::move(read);
  return true;
}

std::string BuildPushQuery(const std::string& os, const std::string& softVersion, const std::u16string& serial,
                           const std::u16string& language, bool isOverseas) {
  return "os=" + Encoded(os) + "&sv=" + Encoded(softVersion) + "&fv=1.0&sn=" + Encoded(win::utf16_to_utf8(serial)) +
         "&lang=" + Encoded(win::utf16_to_utf8(language)) + "&domestic=" + (isOverseas ? "0" : "1");
}

const char16_t* PushListKey(const PushedMessage& message) {
  if (message.msg_code == 1) return kPushSoftwareList;
  if (message.msg_code == 2) return kPushFirmwareList;
  return kPushNewsList;
}

// Must branch on the same codes as PushListKey, or an entry would be looked up in the wrong list.
std::u16string PushListEntry(const PushedMessage& message) {
  if (message.msg_code == 1) return win::utf8_to_utf16(message.sv);
  if (message.msg_code == 2) return win::utf8_to_utf16(message.fv);
  return win::utf8_to_utf16(std::to_string(message.news_id));
}

// Compares whole parts: in "&1.20&1.2" the entry "1.2" skips the empty part and "1.20", then
// matches. An empty entry matches the empty part before a leading "&".
bool IsPushListed(const std::u16string& list, const std::u16string& entry) {
  std::size_t start = 0;
  while (true) {
    const std::size_t end = list.find(u'&', start);
    if (list.compare(start, end == std::u16string::npos ? std::u16string::npos : end - start, entry) == 0) return true;
    if (end == std::u16string::npos) return false;
    start = end + 1;
  }
}

PushButtons PushButtonsFor(const PushedMessage& message) {
  const bool update = message.msg_code == 1 || message.msg_code == 2;
  const bool force = message.force != 0;
  // News that is forced gets all four buttons; other news gets ok and the check box.
  if (!update) return force ? PushButtons{true, true, true, true} : PushButtons{true, false, false, true};
  if (message.online == 0) return {true, false, false, !force};
  // The order is ok, update, cancel, prompt. A forced update that can be fetched leaves update
  // alone; unforced, cancel and the check box join it.
  return {false, true, !force, !force};
}

bool IsWebAddress(const std::string& address) {
  auto starts = [&](const char* scheme) {
    const std::string prefix(scheme);
    return address.size() > prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), address.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
  };
  return starts("https://") || starts("http://");
}
