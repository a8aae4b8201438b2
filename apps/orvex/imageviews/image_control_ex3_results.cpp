// ImageControlEx3's results: unfolding a spread by its adjusted outline and cutting a sheet by
// its adjusted corners, into preview files or over the page's own files.
#include <win/replacing_file.h>
#include <win/text.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "app_paths.h"
#include "image_files.h"
#include "imageviews/image_control_ex3.h"
#include "imageviews/page_edges.h"
#include "logger.h"
#include "page_list.h"
#include "paired_page.h"
#include "foundation/picture_files.h"

namespace {

// Turns the adjusted edges or corners into pictures by calling the JW library with coordinates
// brought back to source scale. Previews go to files in the manual folder and from there into
// m_result; saves replace the page's picture and base files. A page with splitOrder 0 unfolds into
// one picture, others into an L and an R half, which may belong to two listed pages. Saves leave
// their outcome in m_saveProblem and set m_adjustmentEnded, which FinishOperation later picks up
// to leave editing.
constexpr int kSideBySideGap = 20;

std::filesystem::path fs_path(const std::u16string& path) { return win::utf16_to_utf8(path); }

// An empty path or a failing file system query counts as absent; the error_code overload keeps the
// query from throwing.
bool file_exists(const std::u16string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(fs_path(path), error);
}

// A missing file gives an empty picture, which callers have to test for before using the result.
cv::Mat read_colour(const std::u16string& path) {
  if (!file_exists(path)) return {};
  return ReadColourPicture(fs_path(path));
}

std::u16string number(long long value) { return win::utf8_to_utf16(std::to_string(value)); }

// A number that tells apart the files of successive previews.
std::u16string tick() {
  // Milliseconds cut to 31 bits, so the number is never negative and starts over after about 24.8
  // days. Two calls within the same millisecond get the same number.
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return number(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() & 0x7fffffff);
}

std::u16string manual_folder() {
  std::error_code error;
  // A failure to create the folder is not reported here; it shows when a file is written into it.
  std::filesystem::create_directories(fs_path(g_appPaths.manualFolder), error);
  return g_appPaths.manualFolder + u"/";
}

std::u16string file_name(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Title and extension of a file name split at its last dot.
std::pair<std::u16string, std::u16string> split_name(const std::u16string& path) {
  // "in/scan.01.jpg" gives "scan.01" and "jpg". A name without a dot is all title with an empty
  // extension.
  const std::u16string name = file_name(path);
  const std::size_t dot = name.find_last_of(u'.');
  if (dot == std::u16string::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// The last character of the title, so "0007L.jpg" gives L; an empty title gives the null
// character.
char16_t side_letter(const std::u16string& path) {
  const std::u16string title = split_name(path).first;
  return title.empty() ? u'\0' : title.back();
}

int density_of(const std::u16string& path) {
  int dpi = kDefaultImageDpi;
  GetMyExifInfo(fs_path(path), &dpi);
  return dpi;
}

// Stages a copy of source, stamped with dpi, to replace target when the group commits.
bool stage_copy(win::ReplacingGroup& group, const std::u16string& source, const std::u16string& target, int dpi) {
  std::ifstream in(fs_path(source), std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || bytes.empty()) return false;
  win::ReplacingFile& file = group.add(win::utf16_to_utf8(target));
  // The density is stamped into the temporary file, so the target never appears under its own name
  // without it. The chain stops at the first step that fails.
  return file.create() && file.write_all(bytes.data(), bytes.size()) && SetMyExifInfo(file.temp_path(), dpi);
}

// The library writes its files through temporary names on threads of its own: a write that
// failed is known, its cause is not.
FileProblem problem_of(int code) {
  return code == JW_ERR_WRITE ? FileProblem::kNotWritten : FileProblem::kNotProcessed;
}

// Changes a copy, so the page's own parameters keep their ExW and ExH.
IMG_PROCESS_PARAM cut_parameters(const ImageUnitCells& page) {
  IMG_PROCESS_PARAM param = page.procParam;
  param.ExW = -1;
  param.ExH = -1;
  return param;
}

}  // namespace

// Null counts as an empty path. With both paths empty, out is left as it was; with one, that
// picture is taken alone without a gap. Pictures of 600 x 800 and 500 x 700 give a white canvas of
// 1120 x 800, both set at the top. If neither file can be read, the canvas has no rows and counts
// as empty.
void ImageControlEx3::ComposeSideBySide(const char16_t* left, const char16_t* right, cv::Mat& out) {
  const std::u16string leftPath = left != nullptr ? left : u"";
  const std::u16string rightPath = right != nullptr ? right : u"";
  if (leftPath.empty() && rightPath.empty()) return;
  if (leftPath.empty() || rightPath.empty()) {
    const std::u16string& other = leftPath.empty() ? rightPath : leftPath;
    if (file_exists(other)) out = read_colour(other);
    return;
  }
  const cv::Mat leftImage = read_colour(leftPath);
  const cv::Mat rightImage = read_colour(rightPath);
  const cv::Mat composed(std::max(leftImage.rows, rightImage.rows), leftImage.cols + rightImage.cols + kSideBySideGap,
                         CV_8UC3, cv::Scalar(255, 255, 255));
  if (!leftImage.empty()) leftImage.copyTo(composed(cv::Rect(0, 0, leftImage.cols, leftImage.rows)));
  if (!rightImage.empty()) {
    rightImage.copyTo(composed(cv::Rect(leftImage.cols + kSideBySideGap, 0, rightImage.cols, rightImage.rows)));
  }
  out = composed;
}

void ImageControlEx3::SetResultImage(cv::Mat image) {
  std::lock_guard lock(m_resultMutex);
  m_result = std::move(image);
}

// Checks the edges on a copy in source scale, leaving m_edges in display scale for drawing.
// Returns null when the curves are unusable; function and line name the caller in the log. The
// byte copy requires PageEdgeSet to stay trivially copyable.
std::unique_ptr<PageEdgeSet> ImageControlEx3::UsableSourceEdges(const char* function, int line) const {
  auto edges = std::make_unique<PageEdgeSet>();
  std::memcpy(edges.get(), &m_edges, sizeof(PageEdgeSet));
  ScaleEdgeSet(*edges, InverseScale(m_displayScale));
  if (AreCurvesUsable(*edges)) return edges;
  g_logger.LogError(
      "[%s--%d]Invalid Edge Adjust For Control Point, LT.CPCnt = %d, LB.CPCnt = %d, RT.CPCnt = %d, RB.CPCnt = %d",
      function, line, edges->LT.CPCnt, edges->LB.CPCnt, edges->RT.CPCnt, edges->RB.CPCnt);
  return nullptr;
}

// Undoes the scaling of SetCorners for the four corner handles and leaves the midpoints out.
// m_displayScale must not be zero.
PageCorners ImageControlEx3::SourceCorners() const {
  PageCorners corners{};
  for (int i = 0; i < 4; ++i) {
    corners.Corners[i] = JW_Point2f{m_handles[i].x / m_displayScale, m_handles[i].y / m_displayScale};
  }
  return corners;
}

int ImageControlEx3::PreviewEdgeImage() {
  const auto edges = UsableSourceEdges("ImageControlEx3::PreviewEdgeImage", __LINE__);
  if (!edges) return 0;
  return RunUnfoldPreview(*edges, true);
}

// Expects edges in source scale. Returns 1 once a new picture is in m_result and 0 otherwise, in
// which case the earlier result stays. fallbackAllowed permits one retry with the detected edges
// when the library refuses these.
int ImageControlEx3::RunUnfoldPreview(const PageEdgeSet& sourceEdges, bool fallbackAllowed) {
  if (m_currentPage < 0) return 0;
  const std::optional<ImageUnitCells> page = g_vecImageUnits.copy(static_cast<std::size_t>(m_currentPage));
  if (!page) return 0;
  const std::u16string folder = manual_folder();
  if (page->splitOrder == 0) {
    const std::u16string stamp = tick();
    const std::u16string base = folder + u"prebase_" + stamp + u".jpg";
    const std::u16string preview = folder + u"preview_" + stamp + u".jpg";
    int reserved = 0;
    if (JW_UnfoldPageByEdgeOnManual_W(m_sourcePath.c_str(), base.c_str(), preview.c_str(), &page->procParam,
                                      &sourceEdges, &reserved) != JW_OK) {
      return FallBackToDetectedEdges(fallbackAllowed);
    }
    cv::Mat result = read_colour(preview);
    if (result.empty()) return 0;
    SetResultImage(std::move(result));
    return 1;
  }
  const std::u16string title = split_name(m_sourcePath).first;
  // These names carry no stamp: a later preview of the same source writes over them, and
  // SaveEdgeImage uses the same files.
  const std::u16string resultLeft = folder + title + u"L.jpg";
  const std::u16string resultRight = folder + title + u"R.jpg";
  if (JW_UnfoldPage2HalfByEdgeOnManual_W(m_sourcePath.c_str(), (folder + u"base" + title + u"L.jpg").c_str(),
                                         (folder + u"base" + title + u"R.jpg").c_str(), resultLeft.c_str(),
                                         resultRight.c_str(), &page->procParam, &sourceEdges) != JW_OK) {
    return FallBackToDetectedEdges(fallbackAllowed);
  }
  std::u16string left = resultLeft;
  std::u16string right = resultRight;
  if (page->splitOrder == 2) std::swap(left, right);
  const std::optional<std::u16string> partner = PairedPageFile(page->filePath);
  // Without a partner file only one half is shown. The swap has already happened: for a source
  // ending in L with splitOrder 2, right holds the L file and is cleared, so the R file remains,
  // the same half SaveEdgeImage picks as own.
  if (!partner || !file_exists(*partner)) (side_letter(m_sourcePath) == u'L' ? right : left).clear();
  cv::Mat composed;
  ComposeSideBySide(left.c_str(), right.c_str(), composed);
  if (composed.empty()) return 0;
  SetResultImage(std::move(composed));
  return 1;
}

// Drops the user's edges for the detected ones and unfolds again. The second run gets false, so a
// second refusal ends in 0 instead of another round. Drawing the restored edges is left to
// FinishOperation through m_redrawPending.
int ImageControlEx3::FallBackToDetectedEdges(bool fallbackAllowed) {
  if (!fallbackAllowed) return 0;
  std::memcpy(&m_edges, &m_detected, sizeof m_edges);
  m_reentryPart = 0;
  m_modified = 0;
  m_redrawPending = true;
  auto detected = std::make_unique<PageEdgeSet>();
  std::memcpy(detected.get(), &m_detected, sizeof(PageEdgeSet));
  ScaleEdgeSet(*detected, InverseScale(m_displayScale));
  return RunUnfoldPreview(*detected, false);
}

int ImageControlEx3::SaveEdgeImage() {
  // Set first, so that the early returns below already report a failure.
  m_saveProblem = FileProblem::kNotProcessed;
  if (m_currentPage < 0) return 0;
  const auto index = static_cast<std::size_t>(m_currentPage);
  const std::optional<ImageUnitCells> page = g_vecImageUnits.copy(index);
  if (!page) return 0;
  const auto edges = UsableSourceEdges("ImageControlEx3::SaveEdgeImage", __LINE__);
  if (!edges) return 0;
  if (page->splitOrder == 0) {
    // Read before the library writes its output, then stamped onto both new files.
    const int dpi = density_of(page->filePath);
    int reserved = 0;
    const int unfolded = JW_UnfoldPageByEdgeOnManual_W(m_sourcePath.c_str(), page->basePath.c_str(), m_pageFile.c_str(),
                                                       &page->procParam, edges.get(), &reserved);
    if (unfolded != JW_OK) {
      m_saveProblem = problem_of(unfolded);
      return 0;
    }
    SetMyExifInfo(fs_path(page->basePath), dpi);
    SetMyExifInfo(fs_path(m_pageFile), dpi);
    m_saveProblem = FileProblem::kNone;
    m_adjustmentEnded = true;
    return 1;
  }
  const std::u16string folder = manual_folder();
  const std::u16string title = split_name(m_sourcePath).first;
  // The first index is the half, 0 for L and 1 for R; the second is 0 for the finished picture and
  // 1 for its base.
  const std::u16string halves[2][2] = {{folder + title + u"L.jpg", folder + u"base" + title + u"L.jpg"},
                                       {folder + title + u"R.jpg", folder + u"base" + title + u"R.jpg"}};
  const int unfolded =
      JW_UnfoldPage2HalfByEdgeOnManual_W(m_sourcePath.c_str(), halves[0][1].c_str(), halves[1][1].c_str(),
                                         halves[0][0].c_str(), halves[1][0].c_str(), &page->procParam, edges.get());
  if (unfolded != JW_OK) {
    m_saveProblem = problem_of(unfolded);
    return 0;
  }
  // A source ending in R owns half 1, others half 0; splitOrder 2 exchanges the two.
  int own = side_letter(m_sourcePath) == u'R' ? 1 : 0;
  if (page->splitOrder == 2) own = 1 - own;
  // Both pages' files change together or not at all.
  win::ReplacingGroup group;
  // Reads errno, so it has to be called straight after the failed step, before another call can
  // change it.
  const auto notWritten = [this] {
    m_saveProblem = WriteProblemOf(errno);
    return 0;
  };
  if (!stage_copy(group, halves[own][0], page->filePath, density_of(page->filePath)) ||
      !stage_copy(group, halves[own][1], page->basePath, density_of(page->filePath))) {
    return notWritten();
  }
  const std::optional<std::u16string> partnerFile = PairedPageFile(page->filePath);
  // A partner that is not in the page list is left alone, and only this page's two files are
  // replaced.
  const int partner = partnerFile ? g_vecImageUnits.find_file(*partnerFile) : -1;
  std::optional<ImageUnitCells> partnerPage;
  if (partner >= 0) partnerPage = g_vecImageUnits.copy(static_cast<std::size_t>(partner));
  if (partnerPage) {
    const int dpi = density_of(partnerPage->filePath);
    if (!stage_copy(group, halves[1 - own][0], partnerPage->filePath, dpi) ||
        !stage_copy(group, halves[1 - own][1], partnerPage->basePath, dpi)) {
      return notWritten();
    }
  }
  if (!group.commit()) return notWritten();
  // Runs only after the commit, so the records do not get edges that the files on disk lack. Both
  // pages receive the same set, in source scale.
  const auto keep_edges = [&edges](ImageUnitCells& record) {
    std::memcpy(&record.edges, edges.get(), sizeof(PageEdgeSet));
  };
  g_vecImageUnits.edit(index, keep_edges);
  if (partnerPage) g_vecImageUnits.edit(static_cast<std::size_t>(partner), keep_edges);
  m_saveProblem = FileProblem::kNone;
  m_adjustmentEnded = true;
  return 1;
}

// Previews a cut into stamped files and leaves the page's own files untouched. With unmodified
// corners there is nothing to cut: the page's present file is shown, and the result is 1 even if
// that file is absent.
int ImageControlEx3::CutPageFiles() {
  if (m_modified == 0) {
    if (file_exists(m_pageFile)) SetResultImage(read_colour(m_pageFile));
    return 1;
  }
  if (m_currentPage < 0) return 0;
  const std::optional<ImageUnitCells> page = g_vecImageUnits.copy(static_cast<std::size_t>(m_currentPage));
  if (!page) return 0;
  const auto [title, extension] = split_name(m_sourcePath);
  const std::u16string folder = manual_folder();
  const std::u16string stamp = tick();
  const std::u16string base = folder + title + u"_base_" + stamp + u"." + extension;
  const std::u16string result = folder + title + u"_dst_" + stamp + u"." + extension;
  const IMG_PROCESS_PARAM param = cut_parameters(*page);
  if (JW_CutSinglePageByPoints_W(m_sourcePath.c_str(), base.c_str(), result.c_str(), SourceCorners(), &param) !=
      JW_OK) {
    return 0;
  }
  cv::Mat image = read_colour(result);
  if (image.empty()) return 0;
  SetResultImage(std::move(image));
  return 1;
}

int ImageControlEx3::RecutPage() {
  m_saveProblem = FileProblem::kNotProcessed;
  if (m_currentPage < 0) return 0;
  const auto index = static_cast<std::size_t>(m_currentPage);
  const std::optional<ImageUnitCells> page = g_vecImageUnits.copy(index);
  if (!page) return 0;
  m_saveProblem = FileProblem::kNone;
  // Nothing to write, yet the adjustment still counts as ended, so FinishOperation leaves editing.
  if (m_modified == 0) {
    m_adjustmentEnded = true;
    return 1;
  }
  const PageCorners corners = SourceCorners();
  const IMG_PROCESS_PARAM param = cut_parameters(*page);
  const int dpi = density_of(page->filePath);
  const int cut =
      JW_CutSinglePageByPoints_W(m_sourcePath.c_str(), page->basePath.c_str(), m_pageFile.c_str(), corners, &param);
  if (cut != JW_OK) {
    m_saveProblem = problem_of(cut);
    return 0;
  }
  SetMyExifInfo(fs_path(page->basePath), dpi);
  SetMyExifInfo(fs_path(m_pageFile), dpi);
  // Stored only after a successful cut; LoadPageCorners starts from this outline the next time.
  g_vecImageUnits.edit(index, [&corners](ImageUnitCells& record) { record.outline = corners; });
  m_adjustmentEnded = true;
  return 1;
}

// Each exchange reads and clears its flag in one step, so a request is served once. A pending
// redraw is done before editing is left; true is returned only when an adjustment has ended.
bool ImageControlEx3::FinishOperation() {
  if (m_redrawPending.exchange(false)) DrawEdges();
  if (!m_adjustmentEnded.exchange(false)) return false;
  ExitEditing();
  return true;
}
