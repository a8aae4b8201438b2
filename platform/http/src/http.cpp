// Requests into memory and downloads into files.
#include <http/http.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "transfer.h"

namespace http {

// Both entry points run one request through a Transfer and differ in where the body goes. perform
// gathers it in a string and hands it on only when the run succeeded, while download opens a side
// file once the headers are accepted, fills it block by block and renames it at the end. Each
// passes its own lambdas to the Transfer, and one that returns false ends the run with an error.
Response perform(const Request& request) {
  std::string body;
  Transfer transfer(request, [&body](const char* data, std::size_t size) {
    body.append(data, size);
    return true;
  });
  Response response = transfer.run();
  // What came before a failure is a cut reply: nothing of it is handed on.
  if (response.ok()) response.body = std::move(body);
  return response;
}

namespace {

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Gives the value of the last Content-Length line, or -1 when there is none. The name is matched
// in any letter case; strtoll then skips the blank and stops at the CR, so "Content-Length:
// 1234\r" gives 1234.
long long content_length_of(const std::string& headers) {
  long long length = -1;
  std::size_t at = 0;
  while (at < headers.size()) {
    const std::size_t end = headers.find('\n', at);
    const std::string line = headers.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? headers.size() : end + 1;
    constexpr std::string_view kName = "content-length:";
    if (line.size() < kName.size()) continue;
    bool is_name = true;
    for (std::size_t i = 0; i < kName.size() && is_name; ++i) {
      is_name = std::tolower(static_cast<unsigned char>(line[i])) == kName[i];
    }
    if (is_name) length = std::strtoll(line.c_str() + kName.size(), nullptr, 10);
  }
  return length;
}

}  // namespace

DownloadResult download(const Request& request, const std::filesystem::path& target,
                        const DownloadCallbacks& callbacks) {
  DownloadResult result;
  std::filesystem::path part = target;
  part += ".part";
  std::unique_ptr<std::FILE, FileClose> file;
  bool is_announced_too_large = false;

  const auto on_head = [&](Response& head) {
    result.content_length = content_length_of(head.headers);
    // libcurl refuses a larger Content-Length itself; this catches what it does not parse.
    if (result.content_length > request.max_reply_bytes) {
      is_announced_too_large = true;
      return false;
    }
    if (callbacks.on_head && !callbacks.on_head(head, result.content_length)) return false;
    std::error_code ignored;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ignored);
    // A folder that could not be made shows up here as a failed open, so its own error can be
    // ignored above.
    file.reset(std::fopen(part.c_str(), "wb"));
    result.is_file_failed = file == nullptr;
    return file != nullptr;
  };
  // 10,000 bytes in one call are written as 4,096, 4,096 and 1,808, with progress and stop looked
  // at after each. A stop seen after the very last block still fails the transfer.
  const auto on_data = [&](const char* data, std::size_t size) {
    while (size > 0) {
      const std::size_t block = std::min(size, kBlockBytes);
      if (std::fwrite(data, 1, block, file.get()) != block) {
        result.is_file_failed = true;
        return false;
      }
      result.received += static_cast<long long>(block);
      data += block;
      size -= block;
      if (callbacks.on_progress) callbacks.on_progress(result.received);
      if (callbacks.stop != nullptr && callbacks.stop->load()) {
        result.is_stopped = true;
        return false;
      }
    }
    return true;
  };
  Transfer transfer(request, on_data, on_head);
  result.response = transfer.run();
  if (is_announced_too_large) {
    result.response.is_too_large = true;
    result.response.error = CURLE_FILESIZE_EXCEEDED;
    result.response.error_text = "the reply is larger than the request allows";
  }
  // release() keeps the deleter from closing the file a second time. fclose writes out what stdio
  // still buffers, so a full disk may show only here; that is why it comes before completeness is
  // judged and the file renamed.
  if (file != nullptr && std::fclose(file.release()) != 0) result.is_file_failed = true;
  result.is_complete = result.response.ok() && !result.is_file_failed &&
                       (result.content_length < 0 || result.received == result.content_length);
  std::error_code failure;
  if (result.is_complete) {
    std::filesystem::rename(part, target, failure);
    result.is_file_failed = static_cast<bool>(failure);
    result.is_complete = !failure;
  }
  if (!result.is_complete) std::filesystem::remove(part, failure);
  return result;
}

}  // namespace http
