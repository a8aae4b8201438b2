// Erase and hole fill on files.
#include "batch/page_algorithms.h"

#include <filesystem>
#include <functional>

#include <jwapp/jwapp.h>

#include "foundation/image_files.h"
#include "foundation/logger.h"
#include "foundation/replacing_write.h"

namespace {

using LibraryCall = std::function<int(const std::string& source, const std::string& target)>;

// Both operations go through here; function and call only name the step in the log lines. The
// source's resolution is read up front, then run writes into the temporary and the resolution is
// put there before WriteReplacing moves it over output. A false from the lambda makes the whole
// write count as failed.
int RunWithResolution(const char* function, const char* call, const std::u16string& source,
                      const std::u16string& output, const LibraryCall& run) {
  const std::filesystem::path from(source);
  const std::filesystem::path to(output);
  int dpi = kDefaultImageDpi;
  // A failed read is only logged and the operation goes on; dpi starts as kDefaultImageDpi so that
  // there is a value to fall back on.
  if (!GetMyExifInfo(from, &dpi)) g_logger.LogError("[%s--%d]GetMyExifInfo Failed", function, __LINE__);
  const bool written = WriteReplacing(to, [&](const std::filesystem::path& temporary) {
    if (run(from.string(), temporary.string()) != JW_OK) return false;
    // The result is not looked at, so a resolution that cannot be set does not fail the operation.
    if (dpi >= 1) SetMyExifInfo(temporary, dpi);
    return true;
  });
  if (written) {
    g_logger.LogDebug("[%s--%d]%s OK!---FileName:%s", function, __LINE__, call, from.c_str());
    return 0;
  }
  g_logger.LogError("[%s--%d]****---%s Error!---FileName:%s", function, __LINE__, call, from.c_str());
  std::error_code same_error;
  // With an error code, equivalent also gives false when output does not exist yet, so the copy
  // below still goes ahead in that case.
  if (!std::filesystem::equivalent(from, to, same_error)) {
    WriteReplacing(to, [&](const std::filesystem::path& temporary) {
      std::error_code copy_error;
      // Without overwrite_existing, copy_file would fail if a file already stood under the
      // temporary name.
      std::filesystem::copy_file(from, temporary, std::filesystem::copy_options::overwrite_existing, copy_error);
      return !copy_error;
    });
  }
  // Returned even when the copy succeeded: the caller learns that output holds the unprocessed
  // source.
  return kPageAlgorithmFailed;
}

}  // namespace

int HandwrittenErase(const std::u16string& source, const std::u16string& output, bool whiteBackground) {
  return RunWithResolution("HandwrittenErase", "JW_Handwritten_Erase", source, output,
                           [whiteBackground](const std::string& from, const std::string& to) {
                             return JW_Handwritten_Erase(from.c_str(), to.c_str(), whiteBackground);
                           });
}

int HoleFill(const std::u16string& source, const std::u16string& output, int minRadius, int maxRadius) {
  return RunWithResolution("HoleFill", "JW_Hole_Fill", source, output,
                           [minRadius, maxRadius](const std::string& from, const std::string& to) {
                             return JW_Hole_Fill(from.c_str(), to.c_str(), minRadius, maxRadius);
                           });
}
