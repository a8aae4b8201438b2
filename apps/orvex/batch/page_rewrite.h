// Rewriting a page's displayed file in place, and the page record fields a rewrite touches.
// Called on the batch workers; the record is reached only under the page list's lock.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <opencv2/core/mat.hpp>

#include "foundation/page_record.h"

// A JPEG by content whose end marker is there: a cut-off file decodes with a grey tail, which a
// rewrite would make permanent.
bool IsWholeJpeg(const std::filesystem::path& path);

// The image library's default JPEG quality, for the tools that write with default parameters.
inline constexpr int kDefaultJpegWriteQuality = 95;

// Encodes image as a JPEG of quality with the resolution dpi (kept out when below 1) under a
// temporary name beside path and renames it into place: the page is the old file or the new one.
bool WriteJpegReplacing(const std::filesystem::path& path, const cv::Mat& image, int quality, int dpi);

// A copy of the record of page index when it still shows path.
std::optional<ImageUnitCells> PageRecordOf(const IMG_INDEX_PATH& page);

// Writes the pixel size of the rewritten file into the record of page index when it still shows path.
void UpdatePageSize(const IMG_INDEX_PATH& page, int width, int height);
