// The sign-in state, the user-information request and the panel's name and photo from its reply.
#include "ocr/account_session.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <win/text.h>

#include <filesystem>

#include "foundation/account_token.h"
#include "foundation/conctrl_ini.h"
#include "foundation/program_settings.h"
#include "foundation/public_data.h"
#include "ocr/account_photo.h"
#include "ocr/formula_net_request.h"

namespace {

// Keeps the sign-in flag in the ini file, sends the user-information request and turns the values
// in UserInfoMap into the panel's name and photo file. The request hands nothing back to its
// caller: FetchAccountPanelInfo reads the shared map, so until the map is filled it gives an empty
// name and no photo.
constexpr int kUserInfoRequest = 5;

// Gives a JSON object such as {"url":"<account service>/api/userInfo/getInfo"}; the writer escapes
// whatever the configured address contains.
std::string user_info_param() {
  const std::string url =
      program_settings::text(program_settings::kServices, program_settings::kAccountService) + "/api/userInfo/getInfo";
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  writer.StartObject();
  writer.Key("url");
  writer.String(url.c_str(), static_cast<rapidjson::SizeType>(url.size()));
  writer.EndObject();
  return text.GetString();
}

std::string user_info_value(const char* key) {
  // Uses find because operator[] would add an empty entry for a missing key.
  const auto found = UserInfoMap.find(key);
  return found == UserInfoMap.end() ? std::string() : found->second;
}

}  // namespace

bool IsAccountLoggedIn() {
  // Needs both the flag and a stored token; a missing flag counts as signed out, and the token is
  // loaded only when the flag is true.
  return g_conctrlIni.GetString(u"UserInfo", u"IsLogin", u"false") == u"true" && !LoadAccountToken().empty();
}

void LogOutAccount() { g_conctrlIni.SetString(u"UserInfo", u"IsLogin", u"false"); }

void RequestAccountUserInfo() {
  // Set before sending, since SendRequest is not passed the kind.
  NetRequestKind = kUserInfoRequest;
  CFormulaNetRequest request;
  request.SendRequest("POST", "", user_info_param(), "");
}

AccountPanelInfo FetchAccountPanelInfo() {
  AccountPanelInfo info;
  info.name = QString::fromStdString(user_info_value("name"));
  const std::string photo = user_info_value("photo");
  if (photo.empty()) return info;
  const std::filesystem::path file = win::utf16_to_utf8(CPublicData::GetInfoPath() + u"FormulaPhoto.png");
  // On failure photo_file stays empty, even if an earlier photo is still on disk.
  if (FetchAccountPhoto(photo, file)) info.photo_file = QString::fromStdString(file.string());
  return info;
}
