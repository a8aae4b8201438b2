// A libcurl easy transfer: options, header capture, stall detection and failure stages.
#include "transfer.h"

#include <mutex>

namespace http {

namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

curl_slist* header_list(std::string_view block) {
  curl_slist* list = nullptr;
  while (!block.empty()) {
    const std::size_t end = block.find('\n');
    std::string_view line = block.substr(0, end);
    block = end == std::string_view::npos ? std::string_view() : block.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    curl_slist* grown = curl_slist_append(list, std::string(line).c_str());
    if (grown == nullptr) break;
    list = grown;
  }
  return list;
}

Stage stage_of(CURLcode code, bool has_head) {
  switch (code) {
    case CURLE_OK: return Stage::none;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_OUT_OF_MEMORY: return Stage::setup;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE: return Stage::connect;
    case CURLE_SEND_ERROR:
    case CURLE_READ_ERROR: return Stage::send;
    default: return has_head ? Stage::receive : Stage::send;
  }
}

}  // namespace

Transfer::Transfer(const Request& request, DataSink on_data, std::function<bool(Response& head)> on_head)
    : request_(request), on_data_(std::move(on_data)), on_head_(std::move(on_head)) {
  global_init();
  curl_ = curl_easy_init();
}

Transfer::~Transfer() {
  curl_slist_free_all(header_list_);
  if (curl_ != nullptr) curl_easy_cleanup(curl_);
}

std::size_t Transfer::header_line(char* data, std::size_t size, std::size_t count, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  const std::string_view line(data, size * count);
  // A new status line starts a new reply (after a redirect or a 100 Continue).
  if (line.rfind("HTTP/", 0) == 0) transfer.response_.headers.clear();
  transfer.response_.headers.append(line);
  transfer.last_activity_ = std::chrono::steady_clock::now();
  return size * count;
}

bool Transfer::deliver_head() {
  if (is_head_delivered_) return true;
  is_head_delivered_ = true;
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &response_.status);
  if (on_head_ && !on_head_(response_)) {
    is_aborted_by_caller_ = true;
    return false;
  }
  return true;
}

std::size_t Transfer::body_data(char* data, std::size_t size, std::size_t count, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  const std::size_t bytes = size * count;
  transfer.last_activity_ = std::chrono::steady_clock::now();
  if (!transfer.deliver_head()) return 0;
  if (!transfer.on_data_(data, bytes)) {
    transfer.is_aborted_by_caller_ = true;
    return 0;
  }
  return bytes;
}

int Transfer::progress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto& transfer = *static_cast<Transfer*>(self);
  const auto now = std::chrono::steady_clock::now();
  if (received + sent != transfer.last_seen_bytes_) {
    transfer.last_seen_bytes_ = received + sent;
    transfer.last_activity_ = now;
  }
  const long limit = transfer.response_.headers.empty() && sent < static_cast<curl_off_t>(transfer.request_.body.size())
                         ? transfer.request_.send_timeout_ms
                         : transfer.request_.receive_timeout_ms;
  if (limit > 0 && now - transfer.last_activity_ > std::chrono::milliseconds(limit)) {
    transfer.is_stalled_ = true;
    return 1;
  }
  return 0;
}

Response Transfer::run() {
  if (curl_ == nullptr) {
    response_.error = CURLE_FAILED_INIT;
    response_.error_text = curl_easy_strerror(CURLE_FAILED_INIT);
    response_.failed_at = Stage::setup;
    return response_;
  }
  const bool is_secure = request_.url.rfind("https://", 0) == 0;
  header_list_ = header_list(request_.headers);
  curl_easy_setopt(curl_, CURLOPT_URL, request_.url.c_str());
  curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
  // A secure request never follows a redirect to plain http.
  curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl_, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl_, CURLOPT_REDIR_PROTOCOLS_STR, is_secure ? "https" : "http,https");
  curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request_.ca_file.empty()) curl_easy_setopt(curl_, CURLOPT_CAINFO, request_.ca_file.c_str());
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, header_list_);
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, error_buffer_);
  curl_easy_setopt(curl_, CURLOPT_BUFFERSIZE, static_cast<long>(kBlockBytes));
  if (request_.connect_timeout_ms > 0) curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, request_.connect_timeout_ms);
  if (request_.total_timeout_ms > 0) curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, request_.total_timeout_ms);
  if (request_.verb == "GET") {
    curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
  } else {
    if (request_.verb == "POST" || !request_.body.empty()) {
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, request_.body.data());
    }
    if (request_.verb != "POST") curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, request_.verb.c_str());
  }
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &Transfer::header_line);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Transfer::body_data);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
  curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
  last_activity_ = std::chrono::steady_clock::now();

  CURLcode code = curl_easy_perform(curl_);
  // A reply without a body still has its head.
  if (code == CURLE_OK && !deliver_head()) code = CURLE_WRITE_ERROR;
  if (code != CURLE_OK) {
    const bool has_head = !response_.headers.empty();
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &response_.status);
    response_.error = is_stalled_ ? CURLE_OPERATION_TIMEDOUT : code;
    response_.error_text = is_stalled_                ? "no data within the time-out"
                           : is_aborted_by_caller_    ? "stopped by the caller"
                           : error_buffer_[0] != '\0' ? std::string(error_buffer_)
                                                      : std::string(curl_easy_strerror(code));
    response_.failed_at = stage_of(code, has_head);
  }
  return response_;
}

}  // namespace http
