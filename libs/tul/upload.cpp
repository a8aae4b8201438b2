// The upload handle's transfer: libcurl's multipart POST from the file, the reply, aborts and the callback.
#include "upload.h"

#include <cerrno>
#include <curl/curl.h>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <win/regular_file.h>
#include <win/text.h>

#include "block_heap.h"
#include "c_deleter.h"
#include "bounded_copy.h"
#include "text_blocks.h"

namespace {

// The constructor copies the request's texts and starts a worker, whose run() calls transfer() for
// one blocking libcurl POST and then hands the outcome to the callback. transfer() leaves that
// outcome in code_ and text_, which only the worker touches once it is running. The other thread
// reaches it through abort_, which libcurl's progress callback polls. destroy() ends the handle's
// life, either by joining the worker or, from inside the callback, by leaving the deletion to
// run().
constexpr long kConnectTimeoutSeconds = 3;

using Easy = std::unique_ptr<CURL, tul::CDeleter<curl_easy_cleanup>>;
using Mime = std::unique_ptr<curl_mime, tul::CDeleter<curl_mime_free>>;
using HeaderList = std::unique_ptr<curl_slist, tul::CDeleter<curl_slist_free_all>>;

// Handles may be created on several threads at once; the flag makes the later ones wait until the
// first has finished the global set-up.
void initialise_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Where the form part's reading has got to in the local file.
struct FileReading {
  // Borrowed from the RegularFile in transfer(), which closes it.
  int descriptor;
  off_t offset = 0;
};

// Each call continues at the stored offset, so pieces of 16,384 and 1,000 bytes leave it at
// 17,384. At the end of the file pread gives 0, which tells libcurl that the data is over.
std::size_t read_file_part(char* buffer, std::size_t size, std::size_t count, void* reading) {
  auto* file = static_cast<FileReading*>(reading);
  ssize_t got = 0;
  do {
    got = ::pread(file->descriptor, buffer, size * count, file->offset);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    // This value makes libcurl fail the transfer; a plain 0 would pass for a normal end of the
    // file.
    return CURL_READFUNC_ABORT;
  }
  file->offset += got;
  return static_cast<std::size_t>(got);
}

// A reply can arrive in several pieces without a terminating zero, hence the append by length.
// Returning any other count would make libcurl fail the transfer.
std::size_t collect_reply(char* data, std::size_t size, std::size_t count, void* reply) {
  static_cast<std::string*>(reply)->append(data, size * count);
  return size * count;
}

int report_abort(void* abort, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<int>*>(abort)->load();
}

// The UTF-8 texts the transfer needs; conversion fails only when memory runs out.
struct Utf8Texts {
  std::string local_file, url, proxy, field_name, file_name;
};

}  // namespace

// The caller may free its texts once this returns, but whatever `user` points to must last until
// the callback has run. has_proxy_ comes from the pointer because the array proxy_ cannot show
// that null was passed.
TUL_HTTP::TUL_HTTP(const char16_t* local_file, const char16_t* url, const char16_t* proxy, const char16_t* field_name,
                   const char16_t* file_name, TUL_HTTP_CALLBACK callback, void* user)
    : has_proxy_(proxy != nullptr), callback_(callback), user_(user) {
  tul::bounded_copy(local_file_, kTextSize, local_file);
  tul::bounded_copy(url_, kTextSize, url);
  tul::bounded_copy(proxy_, kTextSize, proxy);
  tul::bounded_copy(field_name_, kTextSize, field_name);
  tul::bounded_copy(file_name_, kTextSize, file_name);
  initialise_curl_once();
  // The worker waits until worker_ holds it: a callback that deletes the handle asks it.
  std::lock_guard starting(start_mutex_);
  worker_ = std::thread([this] {
    { std::lock_guard started(start_mutex_); }
    run();
  });
}

void TUL_HTTP::destroy(TUL_HTTP* handle) {
  // Only a change from 0 to 1 is made; a value already set stays.
  int running = 0;
  handle->abort_.compare_exchange_strong(running, 1);
  if (handle->worker_.get_id() == std::this_thread::get_id()) {
    handle->delete_when_done_ = true;
    return;
  }
  // The join also waits for the callback to return, so the caller must not hold a lock that the
  // callback needs.
  handle->worker_.join();
  delete handle;
}

void TUL_HTTP::run() {
  transfer();
  callback_(this, code_, text_, user_);
  // The text lives only as long as the callback, which must copy what it wants to keep.
  tul::release_block(text_);
  text_ = nullptr;
  if (delete_when_done_) {
    // Destroying a std::thread that is still joinable ends the program, so the worker lets go of
    // itself first. No member may be used after the delete.
    worker_.detach();
    delete this;
  }
}

void TUL_HTTP::transfer() {
  Utf8Texts texts;
  try {
    texts = {win::utf16_to_utf8(local_file_), win::utf16_to_utf8(url_), win::utf16_to_utf8(proxy_),
             win::utf16_to_utf8(field_name_), win::utf16_to_utf8(file_name_)};
  } catch (const std::exception&) {
    code_ = TUL_ERROR_UNICODE_TO_UTF8;
    return;
  }
  // Opened without waiting: a FIFO or device would hold the transfer, and with it the
  // handle's deletion, forever.
  const win::RegularFile file(texts.local_file, O_RDONLY);
  if (!file.is_open()) {
    code_ = file.error() == EINVAL || file.error() == EISDIR ? TUL_ERROR_FILE_SIZE : TUL_ERROR_LOAD_LOCAL_FILE;
    return;
  }
  FileReading reading{file.descriptor()};
  const Easy easy(curl_easy_init());
  if (easy == nullptr) {
    code_ = TUL_ERROR_CURL_EASY;
    return;
  }
  const Mime form(curl_mime_init(easy.get()));
  curl_mimepart* part = form == nullptr ? nullptr : curl_mime_addpart(form.get());
  if (part == nullptr || curl_mime_name(part, texts.field_name.c_str()) != CURLE_OK ||
      curl_mime_filename(part, texts.file_name.c_str()) != CURLE_OK ||
      curl_mime_data_cb(part, static_cast<curl_off_t>(file.size()), read_file_part, nullptr, nullptr, &reading) !=
          CURLE_OK ||
      curl_mime_type(part, "multipart/form-data") != CURLE_OK) {
    code_ = TUL_ERROR_FORMPOST;
    return;
  }
  // A header name with nothing after the colon removes the header libcurl would send itself.
  // Without "Expect:" a large POST could first wait for the server's 100 reply.
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");
  const HeaderList header_list(headers == nullptr ? nullptr : curl_slist_append(headers, "Accept:"));
  if (header_list == nullptr) {
    // A failed append returns null but leaves the old list alone, so the first entry has to be
    // freed by hand.
    curl_slist_free_all(headers);
    code_ = TUL_ERROR_FORMPOST;
    return;
  }

  char error_text[CURL_ERROR_SIZE] = {};
  std::string reply;
  CURL* session = easy.get();
  curl_easy_setopt(session, CURLOPT_VERBOSE, 0L);
  // This limits only the connecting; the upload itself has no time limit and runs until it ends or
  // is aborted.
  curl_easy_setopt(session, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(session, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(session, CURLOPT_URL, texts.url.c_str());
  // Only web servers receive uploads; TLS peers are always verified.
  curl_easy_setopt(session, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(session, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(session, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(session, CURLOPT_MIMEPOST, form.get());
  curl_easy_setopt(session, CURLOPT_HTTPHEADER, header_list.get());
  // Without a proxy the request goes direct, whatever proxy the environment names.
  curl_easy_setopt(session, CURLOPT_PROXY, has_proxy_ ? texts.proxy.c_str() : "");
  if (has_proxy_) {
    curl_easy_setopt(session, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
  }
  // A redirect is not followed, so a 302 reaches the callback as code 302.
  curl_easy_setopt(session, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(session, CURLOPT_WRITEFUNCTION, collect_reply);
  curl_easy_setopt(session, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(session, CURLOPT_XFERINFOFUNCTION, report_abort);
  curl_easy_setopt(session, CURLOPT_XFERINFODATA, &abort_);
  // libcurl calls report_abort only when progress reporting is switched on, so without this line
  // destroy() could not stop a transfer.
  curl_easy_setopt(session, CURLOPT_NOPROGRESS, 0L);

  const CURLcode result = curl_easy_perform(session);
  if (result != CURLE_OK) {
    code_ = TUL_ERROR_TRANSFER;
    // libcurl does not fill the buffer for every failure; the general text for the code stands in
    // then.
    const std::string message = error_text[0] != '\0' ? error_text : curl_easy_strerror(result);
    text_ = tul::wide_block(win::narrow_to_utf16(message));
    return;
  }
  long status_code = 0;
  curl_easy_getinfo(session, CURLINFO_RESPONSE_CODE, &status_code);
  // Any other status is passed on as the code itself, such as 404, together with the body the
  // server sent.
  code_ = status_code == 200 ? TUL_ERROR_NONE : static_cast<int>(status_code);
  // With an empty reply text_ stays null, so the callback must accept a null text.
  if (!reply.empty()) {
    text_ = tul::wide_block(win::utf8_to_utf16(reply));
  }
}
