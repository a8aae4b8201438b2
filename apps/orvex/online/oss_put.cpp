// The put step: one HTTPS PUT of a file, signed with the storage service's header signature.
#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <tinyxml2.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/logger.h"
#include "foundation/program_settings.h"
#include "foundation/request_limits.h"
#include "online/oss_upload.h"

namespace {

// Uploads a local file with one signed PUT and reduces the outcome to stored or failed.
// put_object_from_file_by_sts fills the options, opens the file, signs a text made of the verb,
// content type, date, token and object path, and runs the transfer. WriteMemoryCallback collects
// the answer, which read_error takes apart if the status is not a success. Failures leave through
// put_failed, which logs the details that the single return code cannot carry.
constexpr const char* kContentType = "application/octet-stream";

// One deleter serves three resource types, picked by pointer type. unique_ptr does not call it for
// null, so a failed fopen or curl_easy_init needs no extra care.
struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// RFC 1123 in GMT, with English names whatever the locale.
std::string http_date(std::time_t now) {
  static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm gmt{};
  gmtime_r(&now, &gmt);
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[gmt.tm_wday], gmt.tm_mday,
                kMonths[gmt.tm_mon], gmt.tm_year + 1900, gmt.tm_hour, gmt.tm_min, gmt.tm_sec);
  return text;
}

// Base64 of HMAC-SHA1 of text under secret.
std::string signature(const std::string& secret, const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()), reinterpret_cast<const unsigned char*>(text.data()),
       text.size(), digest, &digest_size);
  // Base64 turns each started group of 3 bytes into 4 characters, and EVP_EncodeBlock adds a
  // terminating zero, hence the + 1. The 20 bytes of SHA-1 need 4 * 7 = 28 characters, so 29 are
  // reserved and the resize drops the zero.
  std::string encoded(4 * ((digest_size + 2) / 3) + 1, '\0');
  const int size =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), digest, static_cast<int>(digest_size));
  encoded.resize(static_cast<std::size_t>(size));
  return encoded;
}

// The key percent-encoded segment by segment; the slashes stay.
std::string url_path(CURL* curl, const std::string& key) {
  std::string path;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = key.find('/', start);
    const std::string segment = key.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // libcurl allocates the escaped text, so it has to be released with curl_free.
    const std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(curl, segment.c_str(), static_cast<int>(segment.size())), curl_free);
    if (escaped) path += escaped.get();
    if (slash == std::string::npos) return path;
    path += '/';
    start = slash + 1;
  }
}

// The error fields of the service's XML error body.
struct ServiceError {
  std::string code;
  std::string message;
  std::string request_id;
};

// An answer that is not XML, or whose root is not "Error", gives three empty fields, so the caller
// can log the result without a check.
ServiceError read_error(const std::string& body) {
  ServiceError error;
  tinyxml2::XMLDocument document;
  if (document.Parse(body.c_str(), body.size()) != tinyxml2::XML_SUCCESS) return error;
  const tinyxml2::XMLElement* root = document.FirstChildElement("Error");
  if (root == nullptr) return error;
  const auto field = [root](const char* name) {
    const tinyxml2::XMLElement* element = root->FirstChildElement(name);
    // GetText is null for an element without text, and a std::string must not be built from null.
    return element != nullptr && element->GetText() != nullptr ? std::string(element->GetText()) : std::string();
  };
  error = {field("Code"), field("Message"), field("RequestId")};
  return error;
}

// Callers pass their own function and line, so the log tells which exit was taken. Status 0 means
// that no HTTP status was obtained, as with an unreadable file or a broken transfer.
int put_failed(const char* function, int line, long status, const ServiceError& error) {
  g_logger.LogError("[%s--%d]put object from file failed, code:%d, error_code:%s, error_msg:%s, request_id:%s",
                    function, line, static_cast<int>(status), error.code.c_str(), error.message.c_str(),
                    error.request_id.c_str());
  return kOssPutFailed;
}

}  // namespace

extern "C" std::size_t WriteMemoryCallback(void* data, std::size_t size, std::size_t count, void* reply) {
  const std::size_t bytes = size * count;
  // reply is the pointer set as CURLOPT_WRITEDATA and must be a std::string. Any return value
  // other than the number of bytes offered makes libcurl abort the transfer.
  auto& text = *static_cast<std::string*>(reply);
  // A storage answer is a short XML text: a longer one fails the transfer instead of the memory.
  if (text.size() + bytes > static_cast<std::size_t>(request_limits::kStoragePut.max_bytes)) return 0;
  // The exception is caught here because it must not travel through libcurl's C code.
  try {
    text.append(static_cast<const char*>(data), bytes);
  } catch (const std::bad_alloc&) {
    g_logger.LogError("[%s--%d]not enough memory for curl callback", __func__, __LINE__);
    return 0;
  }
  return bytes;
}

void init_oss_request_options(OssRequestOptions& options, const std::string& access_key_id,
                              const std::string& access_key_secret, const std::string& security_token) {
  options.endpoint = program_settings::text(program_settings::kServices, program_settings::kStorageEndpoint);
  options.access_key_id = access_key_id;
  options.access_key_secret = access_key_secret;
  options.security_token = security_token;
  options.is_cname = false;
  options.speed_limit = 50;
  options.speed_time = 5;
  options.connect_timeout = 5;
  options.ca_file = program_settings::text(program_settings::kTls, program_settings::kCaFile);
}

int put_object_from_file_by_sts(const char* object_key, const char* local_file, const std::string& access_key_id,
                                const std::string& access_key_secret, const std::string& security_token) {
  OssRequestOptions options;
  init_oss_request_options(options, access_key_id, access_key_secret, security_token);
  std::error_code size_error;
  // The overload with an error code does not throw; a size error then takes the same exit as a
  // file that cannot be opened.
  const auto size = std::filesystem::file_size(local_file, size_error);
  const std::unique_ptr<std::FILE, CurlDeleter> file(size_error ? nullptr : std::fopen(local_file, "rb"));
  if (!file) return put_failed(__func__, __LINE__, 0, {"OpenFileFail", "the local file cannot be read", ""});
  const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return put_failed(__func__, __LINE__, 0, {"CurlInitFail", "no transfer handle", ""});
  CURL* handle = curl.get();

  const std::string key = object_key;
  // The date is taken once, as the signed text and the Date header must match to the character.
  const std::string date = http_date(std::time(nullptr));
  // The empty second line is the place of a Content-MD5, which is not sent. The token line has the
  // lower-case header name and no space after the colon, and the path holds the bucket and the
  // unescaped key. A change to the content type, date or token header has to be made here too, or
  // the service's signature check fails.
  const std::string canonical = std::string("PUT\n\n") + kContentType + "\n" + date + "\n" +
                                "x-oss-security-token:" + options.security_token + "\n/" + kOssBucket + "/" + key;
  curl_slist* list = nullptr;
  for (const std::string& header :
       {std::string("Content-Type: ") + kContentType, "Date: " + date,
        "x-oss-security-token: " + options.security_token,
        "Authorization: OSS " + options.access_key_id + ":" + signature(options.access_key_secret, canonical)}) {
    list = curl_slist_append(list, header.c_str());
  }
  // libcurl does not copy the header list, so it has to live until the transfer is over; this
  // owner frees it on the later exits.
  const std::unique_ptr<curl_slist, CurlDeleter> headers(list);

  const std::string url = options.endpoint + "/" + url_path(handle, key);
  std::string reply;
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(handle, CURLOPT_READDATA, file.get());
  // With the size known, the body goes out with a Content-Length instead of in chunks.
  curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  // The request carries a credential: only over verified TLS, and never redirected.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, options.ca_file.c_str());
  // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, options.connect_timeout);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, options.speed_limit);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, options.speed_time);
  // Caps the whole request, including one that stays just fast enough for the low-speed rule.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, request_limits::kStoragePut.total_ms);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteMemoryCallback);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply);

  const CURLcode performed = curl_easy_perform(handle);
  long status = 0;
  // The status is asked for only after a completed transfer. An HTTP error such as 403 also counts
  // as completed, so it is sorted out by status below.
  if (performed == CURLE_OK) curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (status > 0 && status / 100 == 2) return kOssStored;
  if (performed != CURLE_OK) {
    return put_failed(__func__, __LINE__, status, {"TransferFail", curl_easy_strerror(performed), ""});
  }
  return put_failed(__func__, __LINE__, status, read_error(reply));
}
