// File information for the information panels: pixel size, resolution, times and size text.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cctype>
#include <ctime>

#include "foundation/video_engines.h"
#include <win/text.h>

#include "image_files.h"
#include "logger.h"
#include "picture_files.h"
#include "public_data.h"

namespace {

// Fills an IMAGE_FILE_INFO for one path at two depths. Mode 1 goes straight to the picture header;
// other modes ask the file system for times and size first, then choose a source for the pixel
// size by extension: the header for JPEG names, the shared video grabber for ".mp4" and ".wmv".
// The two fill helpers write to info only once their source has answered, so after a failure the
// earlier values stand.
constexpr double kKiB = 1024.0;
constexpr long long kMiB = 1LL << 20;
constexpr long long kGiB = 1LL << 30;

std::u16string local_time_text(std::time_t seconds) {
  std::tm local{};
  // localtime_r writes into the caller's struct, so threads do not share a static buffer. The
  // struct starts zeroed, which keeps the fields defined even if the conversion fails.
  localtime_r(&seconds, &local);
  char text[80];  // room for any int the fields can hold
  std::snprintf(text, sizeof text, "%4d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return win::utf8_to_utf16(text);
}

std::string lower_extension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 become where char is signed.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// Pixel size and resolution from the picture's header; false when it cannot be read.
bool fill_image_facts(IMAGE_FILE_INFO* info, const std::filesystem::path& path) {
  const PictureFacts facts = ReadPictureFacts(path);
  if (facts.problem != FileProblem::kNone) return false;
  info->width = facts.width;
  info->height = facts.height;
  info->dpi = facts.dpi > 0 ? facts.dpi : kDefaultImageDpi;
  return true;
}

// KB is cut to a whole number and the larger units are rounded: 512 bytes gives "0 KB", 1,048,575
// gives "1023 KB" and 1,572,864 gives "1.50 MB". The unit is chosen before rounding, so one byte
// under a GiB reads "1024.00 MB". The int cast cannot overflow because that branch stays below 1
// MiB.
std::u16string file_size_text(long long bytes) {
  char text[32];
  if (bytes >= kGiB) {
    std::snprintf(text, sizeof text, "%.2f GB", bytes / kKiB / kKiB / kKiB);
  } else if (bytes < kMiB) {
    std::snprintf(text, sizeof text, "%d KB", static_cast<int>(bytes / 1024));
  } else {
    std::snprintf(text, sizeof text, "%.2f MB", bytes / kKiB / kKiB);
  }
  return win::utf8_to_utf16(text);
}

// The frame size from the process-wide video grabber's media information; false when it
// reports no duration.
bool fill_video_size(IMAGE_FILE_INFO* info, const std::filesystem::path& path) {
  const VideoEngines* engines = VideoEnginesLoaded();
  CTavoCammerGrabberImp* grabber = engines ? engines->grabber() : nullptr;
  if (grabber == nullptr) return false;
  const std::u16string info_folder = CPublicData::GetInfoPath();
  // Kept in a named string because Initialize receives a pointer into its buffer; it outlives the
  // whole grabber session.
  const std::u16string log_file = info_folder + u"QJ_log/Movanx.log";
  grabber->Initialize(info_folder.empty() ? nullptr : log_file.c_str());
  int seconds = 0, width = 0, height = 0;
  const std::int64_t duration = grabber->MediaInfo(path.u16string().c_str(), &seconds, &width, &height);
  // Closed before the duration is judged, so each Initialize here is paired on both outcomes.
  grabber->Deinitialize();
  if (duration == 0) return false;
  info->width = width;
  info->height = height;
  return true;
}

}  // namespace

int GetImageInfo(IMAGE_FILE_INFO* info, const std::filesystem::path& path, int mode) {
  if (info == nullptr) return 0;
  if (mode == 1) {
    // The result is ignored: if the header cannot be read, the caller still gets 1 and finds its
    // own values in info.
    fill_image_facts(info, path);
    return 1;
  }
  struct statx facts {};
  // With no flags given, statx follows symbolic links, so times and size are those of the file
  // linked to.
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME | STATX_SIZE, &facts) != 0) {
    g_logger.LogError("[%s--%d]Open File Failed---ErrorCode = %d,filename = %s", __func__, __LINE__, errno,
                      path.c_str());
    return 0;
  }
  // File systems that keep no birth time give the change time, the nearest they have.
  const bool has_birth = (facts.stx_mask & STATX_BTIME) != 0;
  info->created = local_time_text(has_birth ? facts.stx_btime.tv_sec : facts.stx_ctime.tv_sec);
  info->modified = local_time_text(facts.stx_mtime.tv_sec);
  info->sizeText = file_size_text(static_cast<long long>(facts.stx_size));
  // Cleared so that a reused info does not show the last picture's size when this file gives none.
  info->width = 0;
  info->height = 0;
  const std::string extension = lower_extension(path);
  if (extension == ".jpg" || extension == ".jpeg") return fill_image_facts(info, path) ? 1 : 0;
  // A video whose size was found still returns 0; the caller sees the success in width and height.
  if (extension == ".mp4" || extension == ".wmv") fill_video_size(info, path);
  return 0;
}
