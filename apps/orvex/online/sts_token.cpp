// The token request: temporary storage credentials from the scanner service.
#include <curl/curl.h>
#include <http/http.h>

#include <new>
#include <string_view>

#include "foundation/logger.h"
#include "foundation/program_settings.h"
#include "foundation/request_limits.h"
#include "foundation/service_json.h"
#include "online/oss_upload.h"

// Asks the scanner service for temporary storage credentials and hands them out through three
// string references. The request is a form built from the program settings, and an address that is
// not https is refused. The reply is then checked layer by layer: transport, HTTP status, JSON,
// the service's own code, the storage status and at last the three members. Up to the members, the
// first failed check ends the call with its kOss code; kOssStored means that all three strings
// were filled.
StsCredentials g_sts_credentials;
// Names the setting looked up for clientId, not the id itself; being a view, it must point at text
// that outlives it.
std::string_view g_storage_client_id_key = program_settings::kStorageClientId;

namespace {

// Reads one string member of body; a missing one is logged and leaves target as it was.
bool read_member(const rapidjson::Value& body, const char* name, std::string& target) {
  // A member of another type counts as missing. Nothing is logged here: the caller logs when it
  // gets false.
  const auto member = body.FindMember(name);
  if (member == body.MemberEnd() || !member->value.IsString()) return false;
  target.assign(member->value.GetString(), member->value.GetStringLength());
  return true;
}

}  // namespace

int get_sts_token4oss_putfile(const char* url, std::string& access_key_id, std::string& access_key_secret,
                              std::string& security_token) {
  http::Request request;
  try {
    request.url = url;
    request.body = "clientId=" + program_settings::text(program_settings::kIdentity, g_storage_client_id_key);
  } catch (const std::bad_alloc&) {
    g_logger.LogError("[%s--%d]pBuffer Allocation Failed", __func__, __LINE__);
    return kOssBufferFailed;
  }
  request.verb = "POST";
  request.headers = "Content-Type:application/x-www-form-urlencoded\r\n";
  ApplyRequestLimits(request, request_limits::kStorageToken);
  request.ca_file = program_settings::text(program_settings::kTls, program_settings::kCaFile);
  // Only the address is logged, not the form body with the client id.
  g_logger.LogInfo("[%s--%d]Post URL And Field:%s", __func__, __LINE__, url);
  // The reply carries credentials: only over verified TLS.
  if (!request.url.starts_with("https://")) {
    g_logger.LogError("[%s--%d]curl_easy_perform Failed, retCode = %d", __func__, __LINE__, CURLE_UNSUPPORTED_PROTOCOL);
    return kOssPerformFailed;
  }

  const http::Response response = http::perform(request);
  // Tested before ok() so that a failed curl set-up gets its own code.
  if (response.error == CURLE_FAILED_INIT) {
    g_logger.LogError("[%s--%d]curl initial failed", __func__, __LINE__);
    return kOssCurlInitFailed;
  }
  if (!response.ok()) {
    g_logger.LogError("[%s--%d]curl_easy_perform Failed, retCode = %d", __func__, __LINE__, response.error);
    return kOssPerformFailed;
  }
  if (response.status != 200 && response.status != 201) {
    g_logger.LogError("[%s--%d]curl_easy_getinfo Failed, retCode = %d, HttpCode = %d", __func__, __LINE__, 0,
                      static_cast<int>(response.status));
    return kOssStatusFailed;
  }
  const std::string& reply = response.body;

  rapidjson::Document document;
  if (!ParseServiceJson(reply, document)) {
    g_logger.LogError("[%s--%d]Json Parse Failed", __func__, __LINE__);
    return kOssJsonFailed;
  }
  if (!document.IsObject()) {
    g_logger.LogError("[%s--%d]LogicCode of PostUrl Not Vaild, LogicCode = %d", __func__, __LINE__, 0);
    return kOssLogicCodeFailed;
  }
  const auto code = document.FindMember("code");
  // A missing or non-integer code becomes 0, which fails the test for 1000 below.
  const int logic_code = code != document.MemberEnd() && code->value.IsInt() ? code->value.GetInt() : 0;
  if (logic_code != 1000) {
    g_logger.LogError("[%s--%d]LogicCode of PostUrl Not Vaild, LogicCode = %d", __func__, __LINE__, logic_code);
    return kOssLogicCodeFailed;
  }
  const auto body = document.FindMember("body");
  if (body == document.MemberEnd() || !body->value.IsObject()) {
    g_logger.LogError("[%s--%d]Get body Failed", __func__, __LINE__);
    return kOssMemberMissing;
  }
  const auto auth = body->value.FindMember("status");
  if (auth == body->value.MemberEnd() || !auth->value.IsString()) {
    g_logger.LogError("[%s--%d]Get [status] From body Failed", __func__, __LINE__);
    return kOssMemberMissing;
  }
  // This status is text: the string "200" passes, while a number 200 was already refused above.
  if (std::string_view(auth->value.GetString(), auth->value.GetStringLength()) != "200") {
    g_logger.LogError("[%s--%d]Aliyun Oss Auth Failed, status = %s", __func__, __LINE__, auth->value.GetString());
    return kOssAuthFailed;
  }
  // All three members are tried even after one fails, so the log names each missing one. With
  // kOssMemberMissing some of the strings may already hold new values, so they belong together
  // only with kOssStored.
  int result = kOssStored;
  if (!read_member(body->value, "AccessKeyId", access_key_id)) {
    g_logger.LogError("[%s--%d]Get [AccessKeyId] From body Failed", __func__, __LINE__);
    result = kOssMemberMissing;
  }
  if (!read_member(body->value, "AccessKeySecret", access_key_secret)) {
    g_logger.LogError("[%s--%d]Get [AccessKeySecret] From body Failed", __func__, __LINE__);
    result = kOssMemberMissing;
  }
  if (!read_member(body->value, "SecurityToken", security_token)) {
    g_logger.LogError("[%s--%d]Get [SecurityToken] From body Failed", __func__, __LINE__);
    result = kOssMemberMissing;
  }
  return result;
}
