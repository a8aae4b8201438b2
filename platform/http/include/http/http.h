// HTTP and HTTPS requests and downloads over libcurl. Peers and host names are always verified
// (system store, or a CA file the caller names); the proxy comes from the environment
// (http_proxy, https_proxy, no_proxy), as libcurl reads it. Every transfer is bounded in time and
// size, and its owner can cancel it.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace http {

struct Request {
  std::string url;
  std::string verb = "GET";
  // Raw header block: "Name: value" lines ended by CR LF (or LF); empty lines are ignored.
  std::string headers;
  std::string body;
  // 0 leaves libcurl's default.
  long connect_timeout_ms = 0;
  // The longest time the upload may stall.
  long send_timeout_ms = 0;
  // The longest time without a byte from the server; 0 waits for ever.
  long receive_timeout_ms = 0;
  // The longest time the whole exchange may take, connecting included. Callers set what fits
  // their kind of request; a request without a positive bound is refused.
  long total_timeout_ms = 30'000;
  // The largest reply body taken (for a download, the file); a reply that announces or sends more
  // fails, and nothing of it is kept. A request without a positive bound is refused.
  long long max_reply_bytes = 1LL << 20;
  // Read while the transfer runs: once true, the transfer ends within about 100 ms, failed.
  const std::atomic<bool>* cancel = nullptr;
  // A PEM file of trusted authorities; empty for the system store.
  std::string ca_file;
};

// The most header text a reply may carry before its body.
inline constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

// Where a failed transfer stopped.
enum class Stage {
  none,
  setup,
  connect,
  send,
  receive
};

struct Response {
  long status = 0;
  // The final reply's raw header text, status line included.
  std::string headers;
  std::string body;
  // libcurl's code (0 when the transfer worked, whatever the status) and its text.
  int error = 0;
  std::string error_text;
  Stage failed_at = Stage::none;
  // The reply (its headers, its body, or the length it announced) was over the request's bound.
  bool is_too_large = false;
  // The request's cancel flag ended it.
  bool is_cancelled = false;
  bool ok() const { return error == 0; }
};

// The body is empty whenever the transfer failed.
Response perform(const Request& request);

struct DownloadCallbacks {
  // Once, when the reply's headers are in; content_length is -1 when the reply has none.
  // False ends the transfer with nothing written.
  std::function<bool(const Response& head, long long content_length)> on_head;
  // After each block of at most 4,096 bytes written, with the bytes received so far.
  std::function<void(long long received)> on_progress;
  // Read after each block; true ends the transfer.
  const std::atomic<bool>* stop = nullptr;
};

struct DownloadResult {
  Response response;  // body empty: it went to the file
  long long content_length = -1;
  long long received = 0;
  bool is_stopped = false;
  // The file could not be made, written or put in place.
  bool is_file_failed = false;
  // The whole body arrived and the file is in place.
  bool is_complete = false;
};

// Writes "<target>.part" (its folders are made) and renames it to target only when the whole
// body arrived (as long as Content-Length, when there is one) within the request's bounds;
// otherwise removes it. A Content-Length over max_reply_bytes is refused before anything is written.
DownloadResult download(const Request& request, const std::filesystem::path& target,
                        const DownloadCallbacks& callbacks = {});

// The largest block handed to on_progress: progress reports stay fine-grained.
inline constexpr std::size_t kBlockBytes = 4096;

}  // namespace http
