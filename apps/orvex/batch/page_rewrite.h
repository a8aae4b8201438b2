// Rewriting a page's displayed file in place, with the colour sources of its record in step, and
// the page record fields a rewrite touches. Called on the batch workers; the record is reached only
// under the page list's lock.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <opencv2/core/mat.hpp>

#include "foundation/file_problems.h"
#include "foundation/page_files.h"
#include "foundation/page_record.h"

// The image library's default JPEG quality, for the tools that write with default parameters.
inline constexpr int kDefaultJpegWriteQuality = 95;

// Encodes image as a JPEG of quality with the resolution dpi (kept out when below 1) under a
// temporary name beside path and renames it into place: the page is the old file or the new one.
bool WriteJpegReplacing(const std::filesystem::path& path, const cv::Mat& image, int quality, int dpi);

// A copy of the record of page index when it still shows path.
std::optional<ImageUnitCells> PageRecordOf(const IMG_INDEX_PATH& page);

// Writes the pixel size of the rewritten file into the record of page index when it still shows path.
void UpdatePageSize(const IMG_INDEX_PATH& page, int width, int height);

// Rewrites the page's displayed file and its colour sources with rewrite, all replaced together or
// none (ReplaceFilesTogether): an edit a later colour mode must keep reaches the images it reads.
FileProblem RewritePageFiles(const IMG_INDEX_PATH& page, const ReplacingWriter& rewrite);

// One edit of a page's picture; nothing when it cannot be made.
using PictureEdit = std::function<std::optional<cv::Mat>(const cv::Mat& picture)>;

struct PictureWrite {
  int quality = kDefaultJpegWriteQuality;
  // A grey file is edited and written grey; otherwise every file is edited in colour.
  bool keepGrey = false;
  // The resolution written into every file; 0 keeps each file's own.
  int dpi = 0;
};

// RewritePageFiles for an edit of the decoded pictures: each file is decoded, edited and encoded
// as a JPEG with its own resolution. A source whose size differs from the displayed file's is
// brought to that size first, so that the edit's places mean the same in both. The displayed
// picture's new size goes into shown.
FileProblem RewritePagePictures(const IMG_INDEX_PATH& page, const PictureEdit& edit, const PictureWrite& how,
                                cv::Size* shown = nullptr);
