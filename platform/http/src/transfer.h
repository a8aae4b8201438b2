// One libcurl transfer with the suite's settings: verified TLS, time and size bounds, header
// capture, and a cancel flag read every 100 ms.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <http/http.h>

namespace http {

class Transfer {
 public:
  // on_data gets the body in pieces; false aborts.
  using DataSink = std::function<bool(const char* data, std::size_t size)>;

  Transfer(const Request& request, DataSink on_data, std::function<bool(Response& head)> on_head = {});
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Runs the transfer; the response without its body.
  Response run();

 private:
  static std::size_t header_line(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t body_data(char* data, std::size_t size, std::size_t count, void* self);
  static int progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
  bool deliver_head();
  bool is_cancel_requested() const;
  CURLcode perform();

  const Request& request_;
  DataSink on_data_;
  std::function<bool(Response& head)> on_head_;
  CURL* curl_ = nullptr;
  curl_slist* header_list_ = nullptr;
  Response response_;
  bool is_head_delivered_ = false;
  bool is_aborted_by_caller_ = false;
  bool is_stalled_ = false;
  bool is_too_large_ = false;
  bool is_cancelled_ = false;
  long long received_bytes_ = 0;
  std::chrono::steady_clock::time_point last_activity_;
  curl_off_t last_seen_bytes_ = 0;
  char error_buffer_[CURL_ERROR_SIZE] = {};
};

}  // namespace http
