// A libcurl easy transfer: options, header capture, stall detection and failure stages.
#include "transfer.h"

#include <memory>
#include <mutex>

namespace http {

namespace {

// How long the transfer loop waits for the network before it looks at the cancel flag again.
constexpr int kCancelPollMs = 100;

struct MultiCleanup {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// Has to run before the first easy handle is made. call_once lets Transfers be constructed on
// several threads while the library is set up a single time.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Cuts the block at each LF and drops a CR before it, so "A: 1\r\n\r\nB: 2" gives "A: 1" and "B:
// 2". The caller owns the list; an empty block gives null, which libcurl takes as no extra
// headers.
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

// Codes that do not name a stage themselves, such as a time-out or an abort from a callback, are
// placed by whether header text had arrived: receive if so, send if not.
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

// A handle that could not be made stays null here and is reported by run() as a setup failure.
Transfer::Transfer(const Request& request, DataSink on_data, std::function<bool(Response& head)> on_head)
    : request_(request), on_data_(std::move(on_data)), on_head_(std::move(on_head)) {
  global_init();
  curl_ = curl_easy_init();
}

Transfer::~Transfer() {
  curl_slist_free_all(header_list_);
  if (curl_ != nullptr) curl_easy_cleanup(curl_);
}

// libcurl calls this once for each header line. Returning less than it was given makes libcurl
// fail the transfer with a write error, so is_too_large_ records the real cause for run(). The
// bound covers the current reply only, since a new status line empties the text first: 65,500
// bytes held plus a line of 40 is over 65,536 and is refused.
std::size_t Transfer::header_line(char* data, std::size_t size, std::size_t count, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  const std::string_view line(data, size * count);
  // A new status line starts a new reply (after a redirect or a 100 Continue).
  if (line.rfind("HTTP/", 0) == 0) transfer.response_.headers.clear();
  if (transfer.response_.headers.size() + line.size() > kMaxHeaderBytes) {
    transfer.is_too_large_ = true;
    return 0;
  }
  transfer.response_.headers.append(line);
  transfer.last_activity_ = std::chrono::steady_clock::now();
  return size * count;
}

// Hands the head over at most once, at the first body bytes or, for a reply without a body, from
// run() after the transfer. Waiting until then means the header text is that of the reply whose
// body follows, not of a redirect before it.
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
  // Counted before the sink sees the data, so the block that crosses the bound is not passed on.
  // With the default of 1,048,576 bytes a body of exactly that size passes and one more byte
  // fails.
  transfer.received_bytes_ += static_cast<long long>(bytes);
  if (transfer.received_bytes_ > transfer.request_.max_reply_bytes) {
    transfer.is_too_large_ = true;
    return 0;
  }
  if (!transfer.on_data_(data, bytes)) {
    transfer.is_aborted_by_caller_ = true;
    return 0;
  }
  return bytes;
}

// libcurl calls this regularly, also while nothing moves, which is what lets a silent server be
// noticed. A non-zero return aborts the transfer, and the flag set before it tells run() why.
int Transfer::progress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto& transfer = *static_cast<Transfer*>(self);
  if (transfer.is_cancel_requested()) {
    transfer.is_cancelled_ = true;
    return 1;
  }
  const auto now = std::chrono::steady_clock::now();
  if (received + sent != transfer.last_seen_bytes_) {
    transfer.last_seen_bytes_ = received + sent;
    transfer.last_activity_ = now;
  }
  // The send limit holds while no reply header is in and part of the body is unsent: with 400 of
  // 1,000 bytes sent it applies, at 1,000 the receive limit takes over. A request without a body
  // is under the receive limit from the start. A limit of 0 switches the check off.
  const long limit = transfer.response_.headers.empty() && sent < static_cast<curl_off_t>(transfer.request_.body.size())
                         ? transfer.request_.send_timeout_ms
                         : transfer.request_.receive_timeout_ms;
  if (limit > 0 && now - transfer.last_activity_ > std::chrono::milliseconds(limit)) {
    transfer.is_stalled_ = true;
    return 1;
  }
  return 0;
}

bool Transfer::is_cancel_requested() const { return request_.cancel != nullptr && request_.cancel->load(); }

// The easy handle in a multi handle of its own, so that the wait for the network can be broken
// off: curl_easy_perform would look at the cancel flag only about once a second while the
// server is silent.
CURLcode Transfer::perform() {
  const std::unique_ptr<CURLM, MultiCleanup> multi(curl_multi_init());
  if (multi == nullptr || curl_multi_add_handle(multi.get(), curl_) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  // Stays as the result only if the transfer stops running without leaving a completion message.
  CURLcode code = CURLE_GOT_NOTHING;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      code = CURLE_OUT_OF_MEMORY;
      break;
    }
    bool is_done = false;
    int queued = 0;
    // Messages are read before running is tested, because the pass that finishes the transfer also
    // brings running to 0. The cancel flag comes after both, so a transfer that has just finished
    // keeps its own result.
    while (const CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      code = message->data.result;
      is_done = true;
    }
    if (is_done || running == 0) break;
    if (is_cancel_requested()) {
      is_cancelled_ = true;
      code = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    // Returns early when the network has something to do; the time-out only limits how long a
    // cancel can go unseen.
    curl_multi_poll(multi.get(), nullptr, 0, kCancelPollMs, nullptr);
  }
  // The easy handle has to leave the multi handle before that is cleaned up on return; run() still
  // asks it for the status code.
  curl_multi_remove_handle(multi.get(), curl_);
  return code;
}

// Checks the request, sets the options, drives the transfer and turns the outcome into a Response.
// It is meant for one call per Transfer, as the counters, flags and header text are not reset.
Response Transfer::run() {
  const auto refuse = [this](CURLcode code, const char* text) {
    response_.error = code;
    response_.error_text = text;
    response_.failed_at = Stage::setup;
    return response_;
  };
  if (curl_ == nullptr) return refuse(CURLE_FAILED_INIT, curl_easy_strerror(CURLE_FAILED_INIT));
  if (request_.total_timeout_ms <= 0 || request_.max_reply_bytes <= 0)
    return refuse(CURLE_BAD_FUNCTION_ARGUMENT, "the request has no time or size bound");
  if (is_cancel_requested()) {
    response_.is_cancelled = true;
    return refuse(CURLE_ABORTED_BY_CALLBACK, "cancelled");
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
  // Keeps libcurl from using signals for its time-outs, which matters in a program with several
  // threads.
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  // libcurl keeps only the pointer, so the list is a member and is freed in the destructor, after
  // the transfer.
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, header_list_);
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, error_buffer_);
  curl_easy_setopt(curl_, CURLOPT_BUFFERSIZE, static_cast<long>(kBlockBytes));
  if (request_.connect_timeout_ms > 0) curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, request_.connect_timeout_ms);
  curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, request_.total_timeout_ms);
  // A reply announcing more than the bound is refused before its body.
  curl_easy_setopt(curl_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request_.max_reply_bytes));
  // A cancelled transfer does not wait for a name lookup still running.
  curl_easy_setopt(curl_, CURLOPT_QUICK_EXIT, 1L);
  if (request_.verb == "GET") {
    curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
  } else {
    if (request_.verb == "POST" || !request_.body.empty()) {
      // The explicit size lets the body hold zero bytes. libcurl does not copy the data, so the
      // body must stay unchanged until perform() returns.
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, request_.body.data());
    }
    // Replaces only the method word. A PUT with a body is thus sent the way a POST is, and a
    // DELETE without one the way a GET is.
    if (request_.verb != "POST") curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, request_.verb.c_str());
  }
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &Transfer::header_line);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Transfer::body_data);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
  // libcurl leaves the progress callback uncalled by default; without this line neither stall
  // limit would work.
  curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
  curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
  // Starts the stall clock; progress() measures from here until the first bytes move.
  last_activity_ = std::chrono::steady_clock::now();

  CURLcode code = perform();
  // A reply without a body still has its head.
  if (code == CURLE_OK && !deliver_head()) code = CURLE_WRITE_ERROR;
  if (code != CURLE_OK) {
    const bool has_head = !response_.headers.empty();
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &response_.status);
    response_.is_too_large = is_too_large_ || code == CURLE_FILESIZE_EXCEEDED;
    response_.is_cancelled = is_cancelled_;
    // A callback that ends the transfer leaves only a general code, so the flags are asked first.
    // A body over the bound arrives here as CURLE_WRITE_ERROR and is reported as
    // CURLE_FILESIZE_EXCEEDED.
    response_.error = is_stalled_              ? CURLE_OPERATION_TIMEDOUT
                      : response_.is_too_large ? CURLE_FILESIZE_EXCEEDED
                      : is_cancelled_          ? CURLE_ABORTED_BY_CALLBACK
                                               : code;
    response_.error_text = is_stalled_                ? "no data within the time-out"
                           : response_.is_too_large   ? "the reply is larger than the request allows"
                           : is_cancelled_            ? "cancelled"
                           : is_aborted_by_caller_    ? "stopped by the caller"
                           : error_buffer_[0] != '\0' ? std::string(error_buffer_)
                                                      : std::string(curl_easy_strerror(code));
    // Uses libcurl's own code, not the one reported above, so a stall is placed by whether headers
    // had arrived.
    response_.failed_at = stage_of(code, has_head);
  }
  return response_;
}

}  // namespace http
