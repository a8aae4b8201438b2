// The message push: what the scanner service may announce once per start (a new software
// version, a new firmware, a news item), and the rules for showing it.
#pragma once

#include <string>

// One pushed message, as the reply names its members.
struct PushedMessage {
  int msg_code = 0;  // 1 software update, 2 firmware update, 100 news; 0: no message
  int news_id = 0;
  std::u16string msg;
  std::string href_link;
  std::u16string href_text;
  int force = 0;   // non-zero: the message cannot be declined
  int online = 0;  // non-zero: the announced version can be fetched
  std::string sv;
  std::string fv;
  std::string img_url;
  std::string update_url;
  std::string fw_update_url;
};

// Reads a reply. False, with message left as it was, for anything but a JSON object whose
// members have the expected types and whose texts are valid UTF-8; a missing member keeps its
// default.
bool ParsePushReply(const std::string& reply, PushedMessage& message);

// The request's query: every value percent-encoded.
std::string BuildPushQuery(const std::string& os, const std::string& softVersion, const std::u16string& serial,
                           const std::u16string& language, bool isOverseas);

// The settings of the lists of messages the user asked not to see again.
inline constexpr const char16_t* kPushSection = u"MessagePushWindow";
inline constexpr const char16_t* kPushSoftwareList = u"MessagePushWindow_SV_State";
inline constexpr const char16_t* kPushFirmwareList = u"MessagePushWindow_FV_State";
inline constexpr const char16_t* kPushNewsList = u"MessagePushWindow_MG_State";

// The list key and entry a message is remembered under: the version for updates, the news id
// for anything else.
const char16_t* PushListKey(const PushedMessage& message);
std::u16string PushListEntry(const PushedMessage& message);
// Whether list ("&a&b", split at every "&") holds entry exactly.
bool IsPushListed(const std::u16string& list, const std::u16string& entry);

// Which buttons the window shows for a message.
struct PushButtons {
  bool ok = false;
  bool update = false;
  bool cancel = false;
  bool prompt = false;  // the "do not show again" check box
};
PushButtons PushButtonsFor(const PushedMessage& message);

// Addresses the window may open or fetch: http and https only.
bool IsWebAddress(const std::string& address);
