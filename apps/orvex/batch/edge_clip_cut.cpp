// The batch edge clipping cut.
#include "batch/edge_clip_cut.h"

#include <filesystem>


#include "batch/cut_geometry.h"
#include "batch/page_rewrite.h"
#include "foundation/image_files.h"
#include "foundation/logger.h"
#include "foundation/picture_files.h"

namespace {

// Cuts the files of book pairs in place, one after another. CutBookPages first gathers the
// distinct paths with their cut data, then passes each to CutEdgePicture, which works out the
// rectangle and gives WriteCutPage a function that builds the new page through ClippedPage. The
// stop request is looked at between files, and the EmptyCutDecision is shared by the whole run.
constexpr char kCaller[] = "CBatchEdgeClipping::CutPicture";

// The page cut to cut: a cut side loses its margin; an uncut spine side or uncut top and bottom
// keep the page's size with the margin white. The outer edge is always cut.
cv::Mat ClippedPage(const cv::Mat& image, const RECT& cut, bool rightPage, const EdgeClipSettings& settings) {
  const cv::Scalar white(255, 255, 255);
  const int width = cut.right - cut.left;
  const int height = cut.bottom - cut.top;
  // Reached when an empty cut was accepted; the page then becomes a single white pixel.
  if (width <= 0 || height <= 0) return cv::Mat(1, 1, image.type(), white);
  const cv::Rect source(cut.left, cut.top, width, height);
  // A view: the encoder reads the rows in place, a copy would only cost time.
  if (settings.spineCut && settings.edgeCut) return image(source);
  int canvasWidth = width;
  int x = 0;
  if (!settings.spineCut) {
    // The spine is at the left of a right page and at the right of a left page. For a page 1000
    // wide cut to 100–900, both canvases are 900 wide: the right page keeps 100 white columns
    // before the picture, the left page 100 after it.
    canvasWidth = rightPage ? cut.right : image.cols - cut.left;
    x = rightPage ? cut.left : 0;
  }
  const int canvasHeight = settings.edgeCut ? height : image.rows;
  const int y = settings.edgeCut ? 0 : cut.top;
  cv::Mat canvas(canvasHeight, canvasWidth, image.type(), white);
  image(source).copyTo(canvas(cv::Rect(x, y, width, height)));
  return canvas;
}

}  // namespace

PageResult CutEdgePicture(const std::u16string& path, const __cutData& data, const EdgeClipSettings& settings,
                          EmptyCutDecision& decision) {
  const std::filesystem::path file(path);
  if (const FileProblem problem = JpegFileProblem(file); problem != FileProblem::kNone) {
    g_logger.LogError("[%s--%d]File [%s] is not JPG File", kCaller, __LINE__, file.c_str());
    return problem;
  }
  const cv::Mat image = ReadColourPicture(file);
  if (image.empty()) return FileProblem::kNotPicture;
  const RECT whole{0, 0, image.cols, image.rows};
  RECT cut{};
  // A page with its own adjusted frame ignores the margin fields.
  if (data.adjusted != 0) {
    cut = ControlRectToImageRect(data.band, data.previewPos, SIZE{image.cols, image.rows});
  } else {
    cut = MarginsToRect(whole, data.rightPage != 0 ? settings.rightEdits : settings.leftEdits);
  }
  if (RectsEqual(cut, whole)) return PageOutcome::kCounted;
  // ClippedPage takes this rectangle as a view of the picture, which must lie inside it, and a
  // page's own frame may reach outside.
  cut = IntersectRects(cut, whole);
  const bool empty = cut.right <= cut.left || cut.bottom <= cut.top;
  // The decision is asked for empty cuts only, before anything is written.
  if (empty && !decision.CutAnyway(path)) return PageOutcome::kSkipped;
  const bool rightPage = data.rightPage != 0;
  return WriteCutPage(
      path,
      [cut, rightPage, &settings](const cv::Mat& picture) {
        return std::optional<cv::Mat>(ClippedPage(picture, cut, rightPage, settings));
      },
      kCaller);
}

int CutBookPages(const std::vector<BookPage>& pairs, const std::map<int, __cutDatas>& cuts,
                 const EdgeClipSettings& settings, EmptyCutDecision& decision,
                 const std::function<void(int done, int total)>& progress, const std::function<bool()>& stopRequested,
                 const std::function<void(const std::u16string& path, const PageResult& outcome)>& outcome) {
  std::map<std::u16string, __cutData> work;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const auto found = cuts.find(static_cast<int>(i));
    const __cutDatas data = found != cuts.end() ? found->second : __cutDatas{};
    // emplace keeps the first entry for a path. Files are cut in place, so a page named by two
    // pairs would otherwise be cut a second time from its already cut state.
    work.emplace(pairs[i].leftPath, data.left);
    work.emplace(pairs[i].rightPath, data.right);
  }
  // Counts distinct files: the pairs (A, B) and (A, C) give 3.
  const int total = static_cast<int>(work.size());
  int done = 0;
  for (const auto& [path, data] : work) {
    progress(done, total);
    if (stopRequested()) return done;
    const PageResult result = CutEdgePicture(path, data, settings, decision);
    if (outcome) outcome(path, result);
    // Skipped, untouched and failed files count as done too, so progress still reaches the total.
    ++done;
  }
  progress(done, total);
  return done;
}
