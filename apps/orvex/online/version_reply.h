// The version check's reply ("v_n.do"): a JSON object of the newest version, its archive, a
// message and whether it can be fetched.
#pragma once

#include <string>

// What "v_n.do" answers; members the reply lacks stay empty or 0.
struct VersionReply {
  std::string version;
  std::string packageUrl;
  std::u16string message;
  int online = 0;
};

// False when the body is no JSON object (the bounded parse of service replies).
bool ParseVersionReply(const std::string& body, VersionReply& reply);
