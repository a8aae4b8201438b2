// The token request: temporary storage credentials from the scanner service.
#include <curl/curl.h>
#include <rapidjson/document.h>

#include <memory>
#include <new>
#include <string_view>

#include "foundation/logger.h"
#include "foundation/program_settings.h"
#include "online/oss_upload.h"

StsCredentials g_sts_credentials;
std::string_view g_storage_client_id_key = program_settings::kStorageClientId;

namespace {

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Reads one string member of body; a missing one is logged and leaves target as it was.
bool read_member(const rapidjson::Value& body, const char* name, std::string& target) {
  const auto member = body.FindMember(name);
  if (member == body.MemberEnd() || !member->value.IsString()) return false;
  target.assign(member->value.GetString(), member->value.GetStringLength());
  return true;
}

}  // namespace

extern "C" std::size_t WriteMemoryCallback(void* data, std::size_t size, std::size_t count, void* reply) {
  const std::size_t bytes = size * count;
  try {
    static_cast<std::string*>(reply)->append(static_cast<const char*>(data), bytes);
  } catch (const std::bad_alloc&) {
    g_logger.LogError("[%s--%d]not enough memory for curl callback", __func__, __LINE__);
    return 0;
  }
  return bytes;
}

int get_sts_token4oss_putfile(const char* url, std::string& access_key_id, std::string& access_key_secret,
                              std::string& security_token) {
  const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    g_logger.LogError("[%s--%d]curl initial failed", __func__, __LINE__);
    return kOssCurlInitFailed;
  }
  const std::unique_ptr<curl_slist, CurlDeleter> headers(
      curl_slist_append(nullptr, "Content-Type:application/x-www-form-urlencoded"));
  std::string form;
  try {
    form = "clientId=" + program_settings::text(program_settings::kIdentity, g_storage_client_id_key);
  } catch (const std::bad_alloc&) {
    g_logger.LogError("[%s--%d]pBuffer Allocation Failed", __func__, __LINE__);
    return kOssBufferFailed;
  }
  std::string reply;
  const std::string ca_file = program_settings::text(program_settings::kTls, program_settings::kCaFile);
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_POST, 1L);
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, form.c_str());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
  // The reply carries credentials: only over verified TLS.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca_file.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, ca_file.c_str());
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteMemoryCallback);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply);
  g_logger.LogInfo("[%s--%d]Post URL And Field:%s", __func__, __LINE__, url);

  const CURLcode performed = curl_easy_perform(handle);
  if (performed != CURLE_OK) {
    g_logger.LogError("[%s--%d]curl_easy_perform Failed, retCode = %d", __func__, __LINE__, performed);
    return kOssPerformFailed;
  }
  long status = 0;
  const CURLcode read = curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (read != CURLE_OK || (status != 200 && status != 201)) {
    g_logger.LogError("[%s--%d]curl_easy_getinfo Failed, retCode = %d, HttpCode = %d", __func__, __LINE__, read,
                      static_cast<int>(status));
    return kOssStatusFailed;
  }

  rapidjson::Document document;
  document.Parse(reply.c_str(), reply.size());
  if (document.HasParseError()) {
    g_logger.LogError("[%s--%d]Json Parse Failed", __func__, __LINE__);
    return kOssJsonFailed;
  }
  if (!document.IsObject()) {
    g_logger.LogError("[%s--%d]LogicCode of PostUrl Not Vaild, LogicCode = %d", __func__, __LINE__, 0);
    return kOssLogicCodeFailed;
  }
  const auto code = document.FindMember("code");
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
  if (std::string_view(auth->value.GetString(), auth->value.GetStringLength()) != "200") {
    g_logger.LogError("[%s--%d]Aliyun Oss Auth Failed, status = %s", __func__, __LINE__, auth->value.GetString());
    return kOssAuthFailed;
  }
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
