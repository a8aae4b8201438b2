// CHttpConnect over platform/http: the client's failure texts, progress messages and downloads.
#include "http_connect.h"

#include <cstdio>

#include <http/http.h>
#include <win/messages.h>
#include <win/text.h>

#include "program_settings.h"
#include "public_data.h"
#include "request_limits.h"

// Sends requests and downloads files through the http library, keeping the reason of a failure as
// text in last_error_. Request converts its UTF-16 arguments for RequestA, DownloadA converts its
// own for Download, and both routes build the request in make_request, where limits and CA file
// are set. g_bAllowDownload is shared by all instances: the constructor sets it to 1, and a
// running download stops after it becomes 0. A successful call does not clear an older error text,
// so read it only after a failure.
std::atomic<unsigned char> g_bAllowDownload{1};

namespace {

http::Request make_request(const std::string& url, const std::string& verb, const RequestLimits& limits) {
  http::Request request;
  request.url = url;
  request.verb = verb;
  ApplyRequestLimits(request, limits);
  request.ca_file = program_settings::text(program_settings::kTls, program_settings::kCaFile);
  return request;
}

// The text of the stage a transfer failed in.
const char16_t* failure_text(const http::Response& response) {
  switch (response.failed_at) {
    case http::Stage::setup: return u"初始化HTTP请求失败";
    case http::Stage::connect: return u"连接HTTP服务器失败";
    case http::Stage::send:
      // Without status and headers nothing of a reply had arrived, so sending is blamed; otherwise
      // the reply had begun and its headers are.
      return response.headers.empty() && response.status == 0 ? u"发送HTTP请求失败" : u"查询HTTP返回头失败";
    default: return u"查询HTTP返回头失败";
  }
}

// The host of a URL: after the scheme, before the path.
std::string host_of(const std::string& url) {
  const std::size_t scheme = url.find("://");
  const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  return url.substr(start, url.find('/', start) - start);
}

}  // namespace

CHttpConnect::CHttpConnect() { g_bAllowDownload = 1; }

// Gives null when memory runs out, instead of throwing.
IHttpInterface* CreateHttpInstance() { return new (std::nothrow) CHttpConnect(); }

// The object must come from new, and no pointer to it may be used afterwards.
void CHttpConnect::Release() { delete this; }

void CHttpConnect::SetLastErrorText(const char16_t* text, unsigned int code) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "%u", code);
  last_error_ = std::u16string(text) + u",系统错误码：" + win::utf8_to_utf16(suffix);
}

std::string CHttpConnect::BuildDefaultHeaders(const std::string& url) const {
  return "nReferer: " + host_of(url) +
         "\r\nContent-Type: application/x-www-form-urlencoded\r\nAccept: */*\r\nConnection: Keep-Alive\r\n\r\n";
}

std::u16string CHttpConnect::AnsiToWide(const std::string& text) { return CPublicData::AnsiToWide(text); }
std::string CHttpConnect::WideToAnsi(const std::u16string& text) { return CPublicData::WideToAnsi(text); }
std::u16string CHttpConnect::Utf8ToUnicode(const std::string& text) { return CPublicData::Utf8ToUnicode(text); }

std::string CHttpConnect::Request(const std::u16string& url, int method, const std::u16string& body,
                                  const std::u16string& headers) {
  return RequestA(win::utf16_to_utf8(url), method, WideToAnsi(body), win::utf16_to_utf8(headers));
}

std::string CHttpConnect::RequestA(const std::string& url, int method, const std::string& body,
                                   const std::string& headers) {
  // Returns before any error text is set, so last_error_ still tells of an earlier call.
  if (url.empty()) return {};
  http::Request request = make_request(url, method == 1 ? "GET" : "POST", request_limits::kAccountReply);
  // The caller's headers replace the default ones as a whole, Content-Type included.
  request.headers = headers.empty() ? BuildDefaultHeaders(url) : headers;
  if (method != 1) request.body = body;
  const http::Response response = http::perform(request);
  if (!response.ok()) {
    SetLastErrorText(failure_text(response), static_cast<unsigned int>(response.error));
    return {};
  }
  // Of the replies that pass ok(), just 404 becomes a failure here; the body of another status
  // goes to the caller as it is.
  if (response.status == 404) {
    SetLastErrorText(u"请求页面不存在", 404);
    return {};
  }
  // The body is taken as text, as far as its first zero byte.
  return response.body.substr(0, response.body.find('\0'));
}

bool CHttpConnect::DownloadA(const std::string& url, const std::string& target) {
  return Download(AnsiToWide(url), AnsiToWide(target));
}

bool CHttpConnect::Download(const std::u16string& url, const std::u16string& target) {
  if (url.empty()) {
    SetLastErrorText(u"下载地址为空", 0);
    return false;
  }
  // Set by on_head when it refuses the reply, and read again after the transfer to choose the
  // error text.
  const char16_t* head_failure = nullptr;
  http::DownloadCallbacks callbacks;
  callbacks.on_head = [&](const http::Response& head, long long length) {
    // Only a successful reply is the file: an error page is never saved as one.
    if (head.status == 404) {
      head_failure = u"请求文件不存在!";
    } else if (head.status != 200) {
      head_failure = u"下载文件失败，请检查网络设置";
    } else if (length < 0) {
      // A negative length is refused, while a length of 0 goes on without a message to the window.
      head_failure = u"查询HTTP返回头失败";
    } else if (length > 0 && notify_window_ != nullptr) {
      // The last argument tells the window what the number means: 4 for the total length, 1 for
      // the bytes received so far.
      win::send_message(notify_window_, notify_message_, static_cast<WPARAM>(length), 4);
    }
    return head_failure == nullptr;
  };
  std::atomic<bool> stop{false};
  callbacks.stop = &stop;
  callbacks.on_progress = [&](long long received) {
    if (notify_window_ != nullptr) win::send_message(notify_window_, notify_message_, static_cast<WPARAM>(received), 1);
    // The shared flag is read after each progress message, so clearing it takes effect at the next
    // progress call, not at once.
    stop = g_bAllowDownload.load() == 0;
  };
  const http::DownloadResult result =
      http::download(make_request(win::utf16_to_utf8(url), "GET", request_limits::kUpdateArchive),
                     win::utf16_to_utf8(target), callbacks);
  // Tested first, so a stop that comes after the last byte does not turn a complete file into a
  // failure.
  if (result.is_complete) return true;
  // The refusal noted in on_head goes before the general causes, so a missing file is reported
  // with its status 404.
  if (head_failure != nullptr) {
    SetLastErrorText(head_failure, static_cast<unsigned int>(result.response.status));
  } else if (result.is_stopped) {
    SetLastErrorText(u"已中断下载！", 0);
  } else if (result.response.failed_at == http::Stage::connect || result.response.failed_at == http::Stage::setup ||
             (result.response.failed_at == http::Stage::send && result.response.headers.empty())) {
    SetLastErrorText(failure_text(result.response), static_cast<unsigned int>(result.response.error));
  } else if (result.response.is_too_large) {
    SetLastErrorText(u"下载文件失败，请检查网络设置", static_cast<unsigned int>(result.response.error));
  } else if (result.is_file_failed) {
    SetLastErrorText(u"创建文件失败，可能是文件正在被占用", 0);
  } else {
    // The flag is read once more, so a transfer that broke off after the user's stop, without
    // is_stopped, is still told as interrupted.
    SetLastErrorText(g_bAllowDownload.load() == 0 ? u"已中断下载！" : u"下载文件失败，请检查网络设置",
                     static_cast<unsigned int>(result.response.error));
  }
  return false;
}
