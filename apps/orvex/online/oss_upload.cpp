// The whole upload: fresh credentials, then the put.
#include <curl/curl.h>

#include <string>

#include "foundation/program_settings.h"
#include "online/oss_upload.h"

std::string scanner_service_https_base() {
  std::string base = program_settings::text(program_settings::kServices, program_settings::kScannerService);
  if (base.starts_with("http://")) base.replace(0, 4, "https");
  return base;
}

extern "C" OssUploadResult tv_put_object_from_file(const char* object_key, const char* local_file) {
  const std::string url = scanner_service_https_base() + kOssTokenPath;
  // Whatever the token step's own code, the caller sees only kOssTokenFailed, and no put is tried.
  if (get_sts_token4oss_putfile(url.c_str(), g_sts_credentials.access_key_id, g_sts_credentials.access_key_secret,
                                g_sts_credentials.security_token) != kOssStored) {
    return kOssTokenFailed;
  }
  // libcurl's global set-up stands for the storage client's I/O layer.
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return kOssIoInitFailed;
  const int result = put_object_from_file_by_sts(object_key, local_file, g_sts_credentials.access_key_id,
                                                 g_sts_credentials.access_key_secret, g_sts_credentials.security_token);
  // Pairs with the successful curl_global_init above, so it runs whether or not the put succeeded.
  curl_global_cleanup();
  return result;
}
