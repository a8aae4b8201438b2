// Puts one local file as one object into the cloud bucket, with temporary credentials that the
// scanner service hands out for each upload. One attempt per call; callers retry.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// 0 when the object was stored, else one of the codes below.
using OssUploadResult = int;

inline constexpr OssUploadResult kOssStored = 0;
inline constexpr OssUploadResult kOssBufferFailed = 4;
inline constexpr OssUploadResult kOssCurlInitFailed = 5;
inline constexpr OssUploadResult kOssPerformFailed = 6;
inline constexpr OssUploadResult kOssStatusFailed = 7;
inline constexpr OssUploadResult kOssJsonFailed = 8;
inline constexpr OssUploadResult kOssMemberMissing = 9;
inline constexpr OssUploadResult kOssAuthFailed = 10;
inline constexpr OssUploadResult kOssLogicCodeFailed = 11;
inline constexpr OssUploadResult kOssIoInitFailed = 12;
inline constexpr OssUploadResult kOssPutFailed = 13;
inline constexpr OssUploadResult kOssTokenFailed = 14;

// Every object lives in this bucket.
inline constexpr const char* kOssBucket = "halvet-resource";
// The token request's path under the scanner service's base address.
inline constexpr const char* kOssTokenPath = "tavo_scanner/v1/oss/token.do";

// The scanner service's base address from program.ini, "http://" turned into "https://".
std::string scanner_service_https_base();

// The program-wide credentials: written by every successful token request (a field that was
// read is kept even when another was missing), read by the put. One upload at a time.
struct StsCredentials {
  std::string access_key_id;
  std::string access_key_secret;
  std::string security_token;
};
extern StsCredentials g_sts_credentials;

// The [Identity] key of program.ini whose value the token request sends as the client
// identifier; the error-report program sends one of its own.
extern std::string_view g_storage_client_id_key;

// The request options of one put.
struct OssRequestOptions {
  // "https://<bucket>.<region host>" from program.ini; the object's URL is this, "/" and the key.
  std::string endpoint;
  std::string access_key_id;
  std::string access_key_secret;
  std::string security_token;
  bool is_cname = false;
  // A transfer slower than speed_limit bytes per second for speed_time seconds is aborted.
  long speed_limit = 0;
  long speed_time = 0;
  long connect_timeout = 0;  // seconds
  // A PEM file of trusted authorities from program.ini; empty for the system store.
  std::string ca_file;
};

extern "C" {

// Token request, then the put; returns 0, 12, 13 or 14 (every token failure). Blocks.
OssUploadResult tv_put_object_from_file(const char* object_key, const char* local_file);

// libcurl's write callback: appends size * count bytes to the std::string at reply, which it
// keeps within the storage answer's bound (a larger answer fails the transfer).
std::size_t WriteMemoryCallback(void* data, std::size_t size, std::size_t count, void* reply);
}

// POSTs the client identifier to url (https only) and reads the three credentials from the
// reply; returns 0 or 4 to 11.
int get_sts_token4oss_putfile(const char* url, std::string& access_key_id, std::string& access_key_secret,
                              std::string& security_token);

// One signed HTTPS PUT of local_file under object_key; returns 0 or 13.
int put_object_from_file_by_sts(const char* object_key, const char* local_file, const std::string& access_key_id,
                                const std::string& access_key_secret, const std::string& security_token);

void init_oss_request_options(OssRequestOptions& options, const std::string& access_key_id,
                              const std::string& access_key_secret, const std::string& security_token);
