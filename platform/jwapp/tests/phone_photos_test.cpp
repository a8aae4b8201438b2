// Drawn twins of phone photos of pages on a desk that went wrong: a table turned on its side,
// a hand over an edge, a strip of the facing page, strong curl at the gutter, a heading at
// the top of a curled page. The single-page cut keeps to the page the photo shows most of,
// whole and as it stands, its corners on the paper, and the page reads at least as well as
// the photo turned upright; the unfold of a single sheet does the same. The single-page cut of
// a whole open book gives one of its pages, the split of a book page beside a strip of the
// facing page that page.
#include <jwapp/jwapp.h>

#include "phone_photo.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

using namespace jwapp_test;

namespace {

class PhonePhotos : public testing::TestWithParam<PhotoTwin> {};

}  // namespace

TEST_P(PhonePhotos, TheMainPageWholeAndReadingAtLeastAsWellAsThePhoto) {
  const PhotoTwin& twin = GetParam();
  const PhonePhoto photo = twin_photo(twin);
  TempFolder folder;
  save(folder.file("photo.jpg"), photo.picture, 92);
  IMG_PROCESS_PARAM param = param_with(twin.finished_in_colour ? JW_COLOR_COLOUR : JW_COLOR_UNCHANGED);
  const std::string page_read = twin.finished_in_colour ? "target.jpg" : "base.png";
  const auto source = wide(folder.file("photo.jpg"));
  const auto base = wide(folder.file("base.png")), target = wide(folder.file("target.jpg"));
  const std::string scratch = folder.path().string();
  const std::string& visible_text = photo.visible_text[std::size_t(photo.main_page)];
  const double raw_error = character_error_rate(visible_text, ocr(photo.raw_upright, scratch));

  PageCorners corners{};
  ASSERT_EQ(JW_CutSinglePageWithBase(source.c_str(), base.c_str(), target.c_str(), &param, &corners), JW_OK);
  const cv::Mat cut = cv::imread(folder.file(page_read).string());
  ASSERT_FALSE(cut.empty());
  // Every page drawn stands portrait.
  EXPECT_GT(cut.rows, cut.cols);
  // Never a corner on the desk beyond the frame, under a hand or on the facing page: beyond
  // the frame only where the page runs on beyond it.
  const float slack = 0.02f * float(std::max(photo.picture.cols, photo.picture.rows));
  const std::vector<cv::Point2f>& page_outline = photo.outlines[std::size_t(photo.main_page)];
  for (const JW_Point2f& p : corners.Corners) {
    if (cv::pointPolygonTest(page_outline, cv::Point2f(p.x, p.y), true) >= -slack) continue;
    EXPECT_GE(p.x, -slack);
    EXPECT_GE(p.y, -slack);
    EXPECT_LE(p.x, float(photo.picture.cols) + slack);
    EXPECT_LE(p.y, float(photo.picture.rows) + slack);
  }
  const Overlap overlap = overlap_of(corner_points(corners), photo, photo.main_page);
  EXPECT_GT(overlap.covered, 0.85);
  EXPECT_LT(overlap.beyond, 0.1);
  const std::string read = ocr(text_upright(cut, photo.text_turns), scratch);
  const double cut_error = character_error_rate(visible_text, read);
  EXPECT_LE(cut_error, raw_error + 0.01);
  EXPECT_LT(cut_error, 0.1);
  // Every line the photo shows of the page, the first and the last ones too.
  EXPECT_FALSE(read_lost_part(visible_text, read)) << read.substr(0, 200);
  // A heading at the top is not cut off: it opens the page as read.
  if (twin.style.content[std::size_t(photo.main_page)] == Content::heading) {
    const std::string heading = visible_text.substr(0, visible_text.find('\n'));
    EXPECT_NE(read.substr(0, 2 * heading.size()).find(heading), std::string::npos) << read.substr(0, 200);
  }

  // The unfold flattens a book as a spread; a single sheet it gives as the cut does.
  ASSERT_EQ(JW_UnfoldPageByEdge_W(source.c_str(), base.c_str(), target.c_str(), &param), JW_OK);
  if (twin.style.open_book) return;
  const cv::Mat unfolded = cv::imread(folder.file(page_read).string());
  ASSERT_FALSE(unfolded.empty());
  EXPECT_GT(unfolded.rows, unfolded.cols);
  EXPECT_LE(character_error_rate(visible_text, ocr(text_upright(unfolded, photo.text_turns), scratch)),
            raw_error + 0.01);
}

INSTANTIATE_TEST_SUITE_P(Twins, PhonePhotos, testing::ValuesIn(photo_twins()),
                         [](const testing::TestParamInfo<PhotoTwin>& info) {
                           std::string name;
                           for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

namespace {

struct DrawnBook {
  std::string name;
  PhotoKind kind;
  unsigned seed;
};

class PhotoOfABook : public testing::TestWithParam<DrawnBook> {};

}  // namespace

// The single-page cut of a photo of a whole open book gives one of its pages, never both across
// the gutter, also where the book's edges give no page it could flatten (fingers over a margin),
// and so does that of a book page beside a strip of the facing page, whose paper runs on across
// the gutter where the frame cuts the book's outline.
TEST_P(PhotoOfABook, TheSinglePageCutKeepsToOnePage) {
  std::mt19937 random(GetParam().seed);
  const PhonePhoto photo = render_phone_photo(drawn_phone_photo(GetParam().kind, GetParam().seed), random);
  TempFolder folder;
  save(folder.file("photo.jpg"), photo.picture, 92);
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_UNCHANGED);
  PageCorners corners{};
  ASSERT_EQ(JW_CutSinglePageWithBase(wide(folder.file("photo.jpg")).c_str(), wide(folder.file("base.png")).c_str(),
                                     wide(folder.file("target.jpg")).c_str(), &param, &corners),
            JW_OK);
  const cv::Mat cut = cv::imread(folder.file("base.png").string());
  ASSERT_FALSE(cut.empty());
  EXPECT_GT(cut.rows, cut.cols);
  const double left = overlap_of(corner_points(corners), photo, 0).covered;
  const double right = overlap_of(corner_points(corners), photo, 1).covered;
  EXPECT_LT(std::min(left, right), 0.3) << left << " " << right;
  EXPECT_GT(std::max(left, right), 0.6) << left << " " << right;
}

INSTANTIATE_TEST_SUITE_P(Drawn, PhotoOfABook,
                         testing::Values(DrawnBook{"curled_38_mm_fingers_over_the_margin", PhotoKind::open_book, 8007},
                                         DrawnBook{"curled_20_mm", PhotoKind::open_book, 8000},
                                         DrawnBook{"strip_whose_lines_lie_level", PhotoKind::facing_strip, 9001},
                                         DrawnBook{"strip_rising_over_the_page_s_line_ends", PhotoKind::facing_strip,
                                                   8002}),
                         [](const testing::TestParamInfo<DrawnBook>& info) { return info.param.name; });

namespace {

struct SplitPhoto {
  std::string name;
  PhotoKind kind;
  unsigned seed;
};

class SplitOfAPhoto : public testing::TestWithParam<SplitPhoto> {};

}  // namespace

// The split of a photo of a book page beside a strip of the facing page, which the frame cuts so
// that no outline of the whole book is seen (also where the frame cuts the page itself at its
// gutter and shows none of the facing page's print), or of a book whose edges give no plausible
// pages, or of a page whose lit part looks like a whole book with its gutter in the page's print,
// gives the page the photo shows most on its side of the gutter, upright and reading at least as
// well as the photo; a sheet on its own is no spread.
TEST_P(SplitOfAPhoto, TheMainPageOnItsSideOrNoSpreadForASheet) {
  const SplitPhoto& one = GetParam();
  const PhonePhotoStyle style = drawn_phone_photo(one.kind, one.seed);
  std::mt19937 random(one.seed);
  const PhonePhoto photo = render_phone_photo(style, random);
  TempFolder folder;
  save(folder.file("photo.jpg"), photo.picture, 92);
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_COLOUR);
  auto path = [&](const char* name) { return wide(folder.file(name)); };
  const int code = JW_UnfoldPage2HalfByEdge_W(path("photo.jpg").c_str(), path("bl.png").c_str(), path("br.png").c_str(),
                                              path("l.jpg").c_str(), path("r.jpg").c_str(), &param);
  if (!style.open_book) {
    EXPECT_EQ(code, JW_ERR_NOT_FOUND);
    EXPECT_EQ(file_count(folder.path()), 1);
    return;
  }
  ASSERT_EQ(code, JW_OK);
  const cv::Mat page = cv::imread(folder.file(photo.main_page == 0 ? "l.jpg" : "r.jpg").string());
  ASSERT_FALSE(page.empty());
  EXPECT_GT(page.rows, page.cols);
  const std::string scratch = folder.path().string();
  const std::string& visible_text = photo.visible_text[std::size_t(photo.main_page)];
  const double raw_error = character_error_rate(visible_text, ocr(photo.raw_upright, scratch));
  const std::string read = ocr(text_upright(page, photo.text_turns), scratch);
  EXPECT_LE(character_error_rate(visible_text, read), raw_error + 0.01);
  EXPECT_FALSE(read_lost_part(visible_text, read));
}

INSTANTIATE_TEST_SUITE_P(
    Drawn, SplitOfAPhoto,
    testing::Values(SplitPhoto{"strip_on_the_right_wood_desk", PhotoKind::facing_strip, 8006},
                    SplitPhoto{"strip_rising_over_the_page_s_line_ends", PhotoKind::facing_strip, 8002},
                    SplitPhoto{"strip_on_the_left", PhotoKind::facing_strip, 8005},
                    SplitPhoto{"strip_in_the_gutter_s_deep_shade", PhotoKind::facing_strip, 8001},
                    SplitPhoto{"heading_on_a_page_the_frame_cuts_at_its_gutter", PhotoKind::curled_heading, 8000},
                    SplitPhoto{"book_larger_than_the_frame", PhotoKind::open_book, 8002},
                    SplitPhoto{"book_whose_edges_fingers_over_a_margin_spoil", PhotoKind::open_book, 9707},
                    SplitPhoto{"heading_on_a_book_page_filling_the_frame_in_dim_light", PhotoKind::curled_heading,
                               11454},
                    SplitPhoto{"page_filling_the_frame_in_dim_light_whose_lower_half_looks_like_a_book",
                               PhotoKind::facing_strip, 8020},
                    SplitPhoto{"sheet_with_a_hand_on_cloth", PhotoKind::hand_over_edge, 8000}),
    [](const testing::TestParamInfo<SplitPhoto>& info) { return info.param.name; });
