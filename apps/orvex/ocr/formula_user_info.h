// The user-information reply turned into the program's key/value map of the account.
#pragma once

#include <map>
#include <string>

struct FormulaUserInfoContext {
  std::string photo_base;  // put before a "photo" text that holds no "http"
  std::string token;       // "token" when the reply has none
  std::string serial;      // "sn", always
};

// The members of the reply's `data` object: booleans as "true"/"false", 32-bit integers in
// decimal, texts as they are, null as ""; other members are left out. "appName" and "token" are
// added when missing. Empty apart from those three keys when `data` is no object.
std::map<std::string, std::string> formula_user_info(const std::string& reply_text,
                                                     const FormulaUserInfoContext& context);
