// The account service client: one form request, its JSON reply kept as sign-in state, user
// information and the page script's answer.
#include "formula_net_request.h"

#include <filesystem>
#include <thread>
#include <utility>

#include <win/messages.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <win/text.h>

#include "formula_form_body.h"
#include "formula_service_exchange.h"
#include "formula_user_info.h"
#include "foundation/account_files.h"
#include "foundation/account_token.h"
#include "foundation/conctrl_ini.h"
#include "foundation/main_window_start.h"
#include "foundation/program_globals.h"
#include "foundation/program_messages.h"
#include "foundation/program_settings.h"
#include "foundation/public_data.h"
#include "foundation/service_json.h"
#include "system_functions.h"

int NetRequestKind = 0;
std::map<std::string, std::string> UserInfoMap;
std::string g_strCallbackScript;

namespace {

constexpr int kKindLogin = 1;
constexpr int kKindRegistration = 2;
constexpr int kKindPersonal = 3;
constexpr int kKindUserInfo = 5;
constexpr int kKindRelogin = 8;

std::string saved_text(const char16_t* name) {
  std::string text;
  return ReadEncryptedFile(name, text) == 0 ? text : std::string();
}

std::string member_text(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return {};
  const auto member = object.FindMember(name);
  if (member == object.MemberEnd() || !member->value.IsString()) return {};
  return {member->value.GetString(), member->value.GetStringLength()};
}

bool has_member(const rapidjson::Value& object, const char* name) {
  return object.IsObject() && object.HasMember(name);
}

void post_to_main_window(UINT message) { win::post_message(g_hMainWnd, message, 0, 0); }

// A reply that is no JSON reaches the page as a JSON string, never as script.
std::string script_argument(const std::string& reply_text) {
  rapidjson::Document reply;
  if (ParseServiceJson(reply_text, reply)) return reply_text;
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.String(reply_text.c_str(), static_cast<rapidjson::SizeType>(reply_text.size()));
  return buffer.GetString();
}

}  // namespace

int CFormulaNetRequest::SendRequest(std::string method, std::string option, std::string param, std::string callback) {
  m_strMethod = std::move(method);
  m_strOption = std::move(option);
  m_strParam = std::move(param);
  m_strCallback = std::move(callback);
  std::thread([this] { NetRequestThread(); }).join();
  return 0;
}

int CFormulaNetRequest::NetRequestThread() {
  const std::string serial = win::utf16_to_utf8(g_deviceId);
  const FormulaFormRequest form = formula_form_request(m_strParam);
  std::string body = form.body;
  if (NetRequestKind == kKindUserInfo) {
    body = formula_append_form_part(
        body, "u_id=" + std::to_string(g_conctrlIni.GetInt(u"UserInfo", u"ID", 0)) + "&sn=" + formula_encoded(serial));
  } else if (NetRequestKind == kKindRelogin) {
    body = formula_append_form_part(body, "username=" + formula_encoded(saved_text(u"FmlaName.pw")) +
                                              "&password=" + formula_encoded(saved_text(u"FmlaPassWord.pw")));
  }
  const FormulaServiceReply reply = formula_service_exchange(m_strMethod, form.url, body, m_strParam);
  if (reply.ok) ProcessNetRequestContent(reply.text);
  return 0;
}

int CFormulaNetRequest::ProcessNetRequestContent(const std::string& reply) {
  rapidjson::Document document;
  if (!ParseServiceJson(reply, document)) {
    RunCallback(reply);
    return 0;
  }
  const auto code_member = document.IsObject() ? document.FindMember("code") : document.MemberEnd();
  const int code = document.IsObject() && code_member != document.MemberEnd() && code_member->value.IsInt()
                       ? code_member->value.GetInt()
                       : 0;
  if (code == 1000) {
    switch (NetRequestKind) {
      case kKindLogin:
      case kKindRegistration: ProcessLogin(reply, NetRequestKind == kKindRegistration); break;
      case kKindPersonal: break;
      case kKindUserInfo:
        UserInfoMap =
            formula_user_info(reply, {program_settings::text(program_settings::kServices, program_settings::kPhotoBase),
                                      win::utf16_to_utf8(LoadAccountToken()), win::utf16_to_utf8(g_deviceId)});
        post_to_main_window(kMsgShowUserInfo);
        break;
      case kKindRelogin: StoreAccount(reply); break;
      default: break;
    }
  } else if (code == 1002) {
    g_conctrlIni.SetString(u"UserInfo", u"IsLogin", u"false");
    if (saved_text(u"FmlaName.pw").empty() || saved_text(u"FmlaPassWord.pw").empty() ||
        NetRequestKind == kKindRelogin || m_bRelogged) {
      post_to_main_window(kMsgOpenLoginPage);
    } else {
      const int remembered = NetRequestKind;
      NetRequestKind = kKindRelogin;
      CFormulaNetRequest relogin;
      relogin.m_strMethod = "POST";
      relogin.m_strParam = R"({"url":")" +
                           program_settings::text(program_settings::kServices, program_settings::kLoginService) +
                           R"(/api/v1/login"})";
      relogin.NetRequestThread();
      if (g_conctrlIni.GetString(u"UserInfo", u"IsLogin", u"") == u"true") {
        NetRequestKind = remembered;
        m_bRelogged = true;
        NetRequestThread();
        return 0;
      }
    }
  } else if (NetRequestKind == kKindRelogin) {
    post_to_main_window(kMsgOpenLoginPage);
  }
  RunCallback(reply);
  return 0;
}

void CFormulaNetRequest::ProcessLogin(const std::string& reply_text, bool is_registration) {
  rapidjson::Document option;
  const std::string type = ParseServiceJson(m_strOption, option) ? member_text(option, "type") : std::string();
  rapidjson::Document param_document;
  const bool is_param_read = ParseServiceJson(m_strParam, param_document);
  const rapidjson::Value empty(rapidjson::kObjectType);
  const rapidjson::Value& param =
      is_param_read && has_member(param_document, "param") ? param_document["param"] : empty;
  if (type == "PW") {
    const char* name_member = is_registration ? "mobile" : "username";
    if (has_member(param, name_member)) WriteEncryptedFile(member_text(param, name_member), u"FmlaName.pw");
    if (has_member(param, "password")) WriteEncryptedFile(member_text(param, "password"), u"FmlaPassWord.pw");
  } else if (type == "MOBILE") {
    if (has_member(param, "mobile")) WriteEncryptedFile(member_text(param, "mobile"), u"FmlaName.pw");
    std::error_code ignored;
    std::filesystem::remove(win::utf16_to_utf8(CPublicData::GetInfoPath() + u"FmlaPassWord.pw"), ignored);
    g_conctrlIni.SetString(u"UserInfo", u"IsSaveUser", u"false");
  }
  StoreAccount(reply_text);
  if (type == "PW" || type == "MOBILE") post_to_main_window(kMsgLoginFinished);
}

void CFormulaNetRequest::StoreAccount(const std::string& reply_text) {
  rapidjson::Document reply;
  ParseServiceJson(reply_text, reply);
  if (has_member(reply, "body") && reply["body"].IsObject()) {
    const rapidjson::Value& body = reply["body"];
    if (body.HasMember("id") && body["id"].IsInt()) g_conctrlIni.SetInt(u"UserInfo", u"ID", body["id"].GetInt());
    if (body.HasMember("token") && body["token"].IsString()) {
      SaveAccountToken(win::utf8_to_utf16(member_text(body, "token")));
    }
  }
  g_conctrlIni.SetString(u"UserInfo", u"IsLogin", u"true");
}

void CFormulaNetRequest::RunCallback(const std::string& reply_text) {
  if (m_strCallback.empty()) return;
  g_strCallbackScript = "return " + m_strCallback + "(" + script_argument(reply_text) + ")";
  post_to_main_window(kMsgRunAccountScript);
}
