// Page rewrites of the batch tools.
#include "batch/page_rewrite.h"

#include <vector>

#include <opencv2/imgproc.hpp>

#include "foundation/image_files.h"
#include "foundation/page_files.h"
#include "foundation/page_list.h"
#include "foundation/picture_files.h"
#include "foundation/picture_writing.h"
#include "foundation/replacing_write.h"

namespace fs = std::filesystem;

bool WriteJpegReplacing(const fs::path& path, const cv::Mat& image, int quality, int dpi) {
  return WriteReplacing(path, [&](const fs::path& temporary) {
    if (!WritePicture(temporary, image, {.jpeg_quality = quality})) return false;
    // Here a resolution that cannot be set fails the write, unlike in RewritePagePictures, where
    // it is passed over.
    return dpi < 1 || SetMyExifInfo(temporary, dpi);
  });
}

std::optional<ImageUnitCells> PageRecordOf(const IMG_INDEX_PATH& page) {
  std::optional<ImageUnitCells> record;
  g_vecImageUnits.visit(static_cast<std::size_t>(page.index), [&](const ImageUnitCells& unit) {
    // The index may be out of date by the time a worker gets here, so the path decides whether
    // this is still the same page. The record is copied out so that the caller can read it after
    // the visit has ended.
    if (unit.filePath == page.path) record = unit;
  });
  return record;
}

void UpdatePageSize(const IMG_INDEX_PATH& page, int width, int height) {
  g_vecImageUnits.edit(static_cast<std::size_t>(page.index), [&](ImageUnitCells& unit) {
    if (unit.filePath != page.path) return;
    unit.width = width;
    unit.height = height;
  });
}

FileProblem RewritePageFiles(const IMG_INDEX_PATH& page, const ReplacingWriter& rewrite) {
  // The displayed file goes first: RewritePagePictures takes the reference size from it before it
  // comes to the colour sources.
  std::vector<fs::path> files = {fs::path(page.path)};
  for (fs::path& source : ColourSourcesOfListedPage(page.path, page.index)) files.push_back(std::move(source));
  return ReplaceFilesTogether(files, rewrite);
}

namespace {

cv::Mat Decode(const fs::path& path, bool keepGrey) {
  return keepGrey ? ReadGreyOrColourPicture(path) : ReadColourPicture(path);
}

}  // namespace

FileProblem RewritePagePictures(const IMG_INDEX_PATH& page, const PictureEdit& edit, const PictureWrite& how,
                                cv::Size* shown) {
  const fs::path displayed(page.path);
  // Lives across the calls of the lambda below, one per file: the displayed file fills it and the
  // sources are compared with it.
  cv::Size displayedSize;
  return RewritePageFiles(page, [&](const fs::path& file, const fs::path& temporary) {
    cv::Mat picture = Decode(file, how.keepGrey);
    if (picture.empty()) return FileProblem::kNotPicture;
    const bool isDisplayed = file == displayed;
    if (isDisplayed) {
      displayedSize = picture.size();
    } else if (picture.size() != displayedSize && !displayedSize.empty()) {
      // A 2000x2800 source of a 1000x1400 page is halved here, so a rectangle given in displayed
      // pixels covers the same content in both.
      cv::resize(picture, picture, displayedSize, 0, 0, cv::INTER_AREA);
    }
    const std::optional<cv::Mat> edited = edit(picture);
    if (!edited || edited->empty()) return FileProblem::kNotProcessed;
    int dpi = how.dpi;
    // A fixed how.dpi goes into each file without reading its own. When it is 0 and the file's own
    // cannot be read, dpi stays 0 and no resolution is written below.
    if (dpi == 0 && !GetMyExifInfo(file, &dpi)) dpi = 0;
    // Encoding into memory first lets a failed encoding and a failed write be reported as
    // different problems.
    const std::vector<unsigned char> bytes = EncodePicture(temporary, *edited, {.jpeg_quality = how.quality});
    if (bytes.empty()) return FileProblem::kNotEncoded;
    if (const FileProblem problem = WriteBytesInto(temporary, bytes.data(), bytes.size());
        problem != FileProblem::kNone)
      return problem;
    // Must follow the writing of the bytes, which make up the file that the resolution is set in.
    if (dpi >= 1) SetMyExifInfo(temporary, dpi);
    // Set before the files are replaced, so the caller may use shown only when the result is
    // kNone.
    if (isDisplayed && shown != nullptr) *shown = edited->size();
    return FileProblem::kNone;
  });
}
