// The upload handle: one file sent as a multipart form POST on a worker thread of its own,
// with one callback at the end.
#pragma once

#include <tul/tul.h>

#include <atomic>
#include <mutex>
#include <thread>

// Named as its callers know it; they only hold pointers to it.
struct TUL_HTTP {
  static constexpr int kTextSize = 1024;

  // Copies the texts (cut to 1,023 characters) and starts the worker; throws
  // std::system_error when the worker cannot be started.
  TUL_HTTP(const char16_t* local_file, const char16_t* url, const char16_t* proxy, const char16_t* field_name,
           const char16_t* file_name, TUL_HTTP_CALLBACK callback, void* user);

  // Asks the transfer to stop and waits for the worker; from inside the callback it only
  // marks the handle, which the worker then frees.
  static void destroy(TUL_HTTP* handle);

 private:
  ~TUL_HTTP() = default;
  void run();
  void transfer();

  int code_ = 0;
  char16_t* text_ = nullptr;  // the reply or error text, a library block
  char16_t local_file_[kTextSize] = {};
  char16_t url_[kTextSize] = {};
  char16_t proxy_[kTextSize] = {};
  char16_t field_name_[kTextSize] = {};
  char16_t file_name_[kTextSize] = {};
  bool has_proxy_ = false;
  std::atomic<int> abort_{0};
  std::atomic<bool> delete_when_done_{false};
  TUL_HTTP_CALLBACK callback_;
  void* user_;
  std::mutex start_mutex_;
  std::thread worker_;
};
