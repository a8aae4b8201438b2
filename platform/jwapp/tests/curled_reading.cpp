// Reading a curled page's photo with tesseract after each operation and scoring its character error.
#include "curled_reading.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <thread>

namespace jwapp_test {
namespace {

// Saves the rendered photo once as a JPEG, runs both operations on that same file and scores the
// pages they write against the printed text, the visible paper and the page's span. A failure
// travels as its code plus an empty picture, which leaves the worst error, 1.0, standing. The
// batch reader shares the cases among threads through one atomic counter. File names carry the
// case's seed, so cases that share a scratch folder need different seeds.
std::u16string wide_path(const std::string& path) {
  return {path.begin(), path.end()};  // scratch paths are ASCII
}

// cv::imread also gives an empty picture for a file it can't read, so the result can be empty even
// with JW_OK; read_page tests for both.
cv::Mat written(int code, const std::string& path) { return code == JW_OK ? cv::imread(path) : cv::Mat(); }

OperationReading read_page(int code, const cv::Mat& page, const CurledPage& photo, const std::string& scratch,
                           const PageCorners* corners = nullptr) {
  OperationReading reading;
  reading.code = code;
  // The defaults stay on failure: error 1.0, but also piece and stretched false, so those two
  // flags mean something only after the code was checked.
  if (code != JW_OK || page.empty()) return reading;
  reading.size = page.size();
  reading.error = character_error_rate(photo.page.text, ocr(page, scratch));
  reading.piece = is_piece_of_page(reading.size, photo, corners);
  reading.stretched = is_stretched(reading.size, photo);
  return reading;
}

}  // namespace

SinglePageOutcomes run_single_page_operations(const CurledPage& photo, const std::string& stem) {
  cv::imwrite(stem + ".jpg", photo.picture, {cv::IMWRITE_JPEG_QUALITY, 92});
  IMG_PROCESS_PARAM param{};
  param.ColorMode = JW_COLOR_UNCHANGED;
  param.quality = 90;
  param.mode = 2;
  const auto source = wide_path(stem + ".jpg");
  // The page is read back from the PNG base, which keeps a second JPEG loss out of the score.
  const auto unfold_base = wide_path(stem + "_unfold.png"), unfold_target = wide_path(stem + "_unfold.jpg");
  const auto cut_base = wide_path(stem + "_cut.png"), cut_target = wide_path(stem + "_cut.jpg");
  SinglePageOutcomes out;
  out.unfold_code = JW_UnfoldPageByEdge_W(source.c_str(), unfold_base.c_str(), unfold_target.c_str(), &param);
  out.unfolded = written(out.unfold_code, stem + "_unfold.png");
  out.cut_code = JW_CutSinglePageWithBase(source.c_str(), cut_base.c_str(), cut_target.c_str(), &param, &out.corners);
  out.cut = written(out.cut_code, stem + "_cut.png");
  return out;
}

bool is_piece_of_page(cv::Size page, const CurledPage& photo, const PageCorners* corners) {
  // For 1,000,000 px of paper, a page of 700x800 (560,000) is a piece, while 800x800 (640,000)
  // goes on to the corner check.
  if (double(page.area()) < 0.6 * photo.paper_area) return true;
  if (corners == nullptr) return false;
  // The corners of a curled page leave out the bulge of its curled sides, hardly a tenth.
  std::vector<cv::Point2f> quad, inside;
  for (const JW_Point2f& p : corners->Corners) quad.emplace_back(p.x, p.y);
  const cv::Size frame = photo.picture.size();
  const std::vector<cv::Point2f> border{
      {0, 0}, {float(frame.width), 0}, {float(frame.width), float(frame.height)}, {0, float(frame.height)}};
  // The overlap with the frame is measured because paper_area counts only paper inside it; corners
  // may lie outside.
  return cv::intersectConvexConvex(quad, border, inside) < 0.7 * photo.paper_area;
}

bool is_stretched(cv::Size page, const CurledPage& photo) {
  const cv::Rect span = cv::boundingRect(photo.outline) & cv::Rect({0, 0}, photo.picture.size());
  // Comparing the longer sides makes a quarter turn irrelevant: a 1000x1400 span allows up to 2100
  // px.
  return std::max(page.width, page.height) > 1.5 * std::max(span.width, span.height);
}

CurledReading read_curled_case(const CurledCase& one, const std::string& scratch_folder) {
  std::mt19937 random(one.seed);
  const CurledPage photo = render_curled_page(one.style, random);
  const SinglePageOutcomes out =
      run_single_page_operations(photo, scratch_folder + "/curled_" + std::to_string(one.seed));
  CurledReading reading;
  reading.raw = character_error_rate(photo.page.text, ocr(photo.raw_crop, scratch_folder));
  reading.unfolded = read_page(out.unfold_code, out.unfolded, photo, scratch_folder);
  reading.cut = read_page(out.cut_code, out.cut, photo, scratch_folder, &out.corners);
  return reading;
}

std::vector<CurledReading> read_curled_cases(const std::vector<CurledCase>& cases, const std::string& scratch_folder,
                                             std::size_t at_once) {
  std::vector<CurledReading> readings(cases.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> readers;
  // With at_once 0 no thread would start and every reading would keep its defaults, hence at least
  // one.
  for (std::size_t k = 0; k < std::max<std::size_t>(1, at_once); ++k)
    readers.emplace_back([&] {
      // The atomic next++ hands each index to one thread, and each writes its own element of a
      // vector that never grows, so no lock is needed.
      for (std::size_t i = next++; i < cases.size(); i = next++)
        readings[i] = read_curled_case(cases[i], scratch_folder);
    });
  // The threads hold references to locals of this function, so they must end before it returns.
  for (std::thread& reader : readers) reader.join();
  return readings;
}

}  // namespace jwapp_test
