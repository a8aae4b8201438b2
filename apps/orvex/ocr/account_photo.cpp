// Downloading the account photo over https to a side file, checked for size and picture, then moved in.
#include "ocr/account_photo.h"

#include <QImage>

#include <http/http.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include "foundation/logger.h"
#include "foundation/program_settings.h"
#include "foundation/request_limits.h"

namespace {

// Fetches a picture into a side file and renames it over the target only after the address, size,
// status and content checks have passed, so a failure on the way leaves the old target in place.
// Every failed check leaves through refuse, which deletes the side file, logs the reason and
// returns false.
bool is_picture(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const QByteArray bytes =
      QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  QImage image;
  return image.loadFromData(bytes) && !image.isNull();
}

bool refuse(const std::filesystem::path& temporary, const char* why) {
  // The error is dropped because the side file may not exist yet, as when the address is turned
  // down before any download.
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  g_logger.LogError("[%s--%d]Account photo not taken: %s", "FetchAccountPhoto", __LINE__, why);
  return false;
}

}  // namespace

bool FetchAccountPhoto(const std::string& url, const std::filesystem::path& target) {
  std::filesystem::path temporary = target;
  // Appends to the name itself, so a.png becomes a.png.download in the same folder, which keeps
  // the later rename within one file system.
  temporary += ".download";
  if (!url.starts_with("https://")) return refuse(temporary, "not an https address");
  http::Request request;
  request.url = url;
  ApplyRequestLimits(request, request_limits::kPicture);
  request.max_reply_bytes = kAccountPhotoMaxBytes;
  request.ca_file = program_settings::text(program_settings::kTls, program_settings::kCaFile);
  http::DownloadCallbacks callbacks;
  callbacks.on_head = [](const http::Response& head, long long) { return head.status == 200; };
  const http::DownloadResult result = http::download(request, temporary, callbacks);
  // Tested before the general failure so that the log names the size as the reason.
  if (result.response.is_too_large) return refuse(temporary, "larger than 5 MiB");
  if (!result.is_complete || result.response.status != 200) return refuse(temporary, "download failed");
  if (!is_picture(temporary)) return refuse(temporary, "not a picture");
  std::error_code error;
  // Replaces an existing target in one step; the error_code form reports failure here instead of
  // throwing.
  std::filesystem::rename(temporary, target, error);
  if (error) return refuse(temporary, "could not be put in place");
  return true;
}
