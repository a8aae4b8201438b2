// Drawn open books photographed from above that the split lost or flattened unreadably: pages
// curled up so high at the binding that the book is narrower than tall; a book cut by the frame
// whose lines bend steeply towards the gutter, so steeply that fitting their bend again and again
// leaves them only far straighter, not straight; a page curled so steeply that the fit of what its
// first levelling left reads as bent more than the page came, in corners where no line runs; pages
// whose light divides their paper so that the brightest part holds few of their lines; a book on a
// bed close to its paper's shade whose gutter shades so widely that the paper is seen as two pages
// apart, with fingers breaking its outline over the outer margin; books whose outline against the
// bed is too faint or broken to close but round their print; narrow books whose outline dips to the
// binding only beyond the frame, told from a single page by the binding's deep shade; a book turned
// on the desk and cut by the frame, whose fold leans across the rows it is looked for in; a book
// turned 12 degrees, whose outer corners lie rows away from the gutter's ends; a book cut by the
// frame at its top and foot whose page edges, traced into the print, unroll to no plausible page; a
// book too tall for the frame, whose paper runs along the frame at its top and foot, taken for a
// leak into the bed until a page's print won as the book; a page whose top edge lies wholly beyond
// the frame while fingers hide its foot; books whose gutter's first estimate lay where the pages
// would be unequal: print beside a fold that steps from a shaded page to a lit one in dim light,
// fingers widening the outline beyond an outer edge; a gutter's shade open to the book's foot as a
// channel in its outline; a book in dim light whose page joins in every cue a patch of bed lit as
// brightly as it; a book turned 11 degrees whose page curled up steeply and turned from the lamp
// lies dark and flat up to the fold, a floor the valley's near walls stand on; a book lit from one
// side whose valley's darkest paper lies in the shaded page's print, beside the fold; a book whose
// one page's foot is as dark as the bed, so that the only outline of paper stays open there and
// the print won as the book; a book whose foot the frame cuts, with fingers over the outer margin,
// whose edge outline breaks off a few pixels short of the binding's V, so that the margin below
// the fingers stayed open to the bed and the page's lower corner was read below them; a book too
// tall for the frame whose top bands found their valley in the print beside the fold, agreeing on
// a fold leaning far more than the outer edges, which left the pages unlike twins. The
// program's split (edges found, then the spread unfolded by them) gives two upright pages of one
// height, and the page named reads well.
// Fingers over a page's outer margin may mislead its edges: then the split gives pages of the
// book's shape or none, never a page drawn out to hold both halves.
#include <jwapp/jwapp.h>

#include "phone_photo.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <cctype>
#include <cmath>
#include <string>

using namespace jwapp_test;

namespace {

struct CurledBook {
  std::string name;
  unsigned seed;
  double least_curl_mm;
  int side;  // the page read: 0 left, 1 right
  double most_error;
};

class CurledBooks : public testing::TestWithParam<CurledBook> {};

// The program's split of a drawn book's photo: its code and the two finished pages.
struct Split {
  int code = -1;
  cv::Mat pages[2];
};

Split split_as_the_program_does(const PhonePhoto& photo, const TempFolder& folder) {
  save(folder.file("spread.jpg"), photo.picture, 92);
  const auto source = wide(folder.file("spread.jpg"));
  const auto base_left = wide(folder.file("bl.jpg")), base_right = wide(folder.file("br.jpg"));
  const auto left = wide(folder.file("l.jpg")), right = wide(folder.file("r.jpg"));
  Split split;
  PageEdgeSet edges{};
  if ((split.code = JW_DetectEdge4UnfoldPage_W(source.c_str(), &edges)) != JW_OK) return split;
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_COLOUR);
  split.code = JW_UnfoldPage2HalfByEdgeOnManual_W(source.c_str(), base_left.c_str(), base_right.c_str(), left.c_str(),
                                                  right.c_str(), &param, &edges);
  split.pages[0] = cv::imread(folder.file("l.jpg").string());
  split.pages[1] = cv::imread(folder.file("r.jpg").string());
  return split;
}

std::string test_name(const testing::TestParamInfo<CurledBook>& info) {
  std::string name;
  for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

class FingeredBooks : public testing::TestWithParam<CurledBook> {};

class SteepCurls : public testing::TestWithParam<CurledBook> {};

}  // namespace

// A page curled up steeply towards the binding is seen from above foreshortened there, its fall
// to the binding a narrow strip; its edges, cut by the frame or rounding off the binding's dip,
// tell too little of the rise. Flattened, it keeps its own width, and its letters by the gutter
// are drawn out again so that they read.
TEST_P(SteepCurls, KeepTheirWidthAndRead) {
  const CurledBook& book = GetParam();
  const PhonePhotoStyle style = drawn_open_book(book.seed, book.least_curl_mm, {3264, 2448});
  std::mt19937 random(book.seed);
  const PhonePhoto photo = render_phone_photo(style, random);
  TempFolder folder;
  const Split split = split_as_the_program_does(photo, folder);
  ASSERT_EQ(split.code, JW_OK);
  const std::size_t side = std::size_t(book.side);
  const cv::Mat& page = split.pages[side];
  ASSERT_FALSE(page.empty());
  const double width_error = page.cols / (page.rows * style.page_width_mm / style.page_height_mm) - 1;
  EXPECT_LE(std::abs(width_error), 0.15) << page.size();
  EXPECT_LE(character_error_rate(photo.visible_text[side], ocr(page, folder.path().string())), book.most_error);
}

INSTANTIATE_TEST_SUITE_P(Drawn, SteepCurls,
                         testing::Values(CurledBook{"top edge beyond the frame at 56 mm", 7000, 40, 1, 0.3}),
                         test_name);

TEST_P(CurledBooks, SplitIntoUprightPagesThatRead) {
  const CurledBook& book = GetParam();
  std::mt19937 random(book.seed);
  const PhonePhoto photo = render_phone_photo(drawn_open_book(book.seed, book.least_curl_mm, {3264, 2448}), random);
  TempFolder folder;
  const Split split = split_as_the_program_does(photo, folder);
  ASSERT_EQ(split.code, JW_OK);
  for (const cv::Mat& page : split.pages) {
    ASSERT_FALSE(page.empty());
    EXPECT_GT(page.rows, page.cols);
    EXPECT_EQ(page.rows, split.pages[0].rows);
  }
  const std::size_t side = std::size_t(book.side);
  EXPECT_LE(character_error_rate(photo.visible_text[side], ocr(split.pages[side], folder.path().string())),
            book.most_error);
}

INSTANTIATE_TEST_SUITE_P(
    Drawn, CurledBooks,
    testing::Values(
        CurledBook{"narrower than tall at 66 mm", 6007, 10, 0, 0.15},
        CurledBook{"narrower than tall at 61 mm", 6009, 10, 0, 0.15},
        CurledBook{"cut by the frame, lines bent at the gutter", 6019, 10, 0, 0.15},
        CurledBook{"lines bent past one fit of their bend", 6019, 10, 1, 0.15},
        CurledBook{"lines bent past one fit at 75 mm", 7001, 40, 1, 0.15},
        CurledBook{"lines bent at the binding past three fits at 75 mm", 7001, 40, 0, 0.2},
        CurledBook{"lines bent past a first fit whose leftover reads as bent more at 69 mm", 7011, 40, 1, 0.3},
        CurledBook{"most lines off the brightest paper at 20 mm", 6018, 10, 0, 0.15},
        CurledBook{"most lines off the brightest paper at 50 mm", 7005, 40, 0, 0.15},
        CurledBook{"lines bent more sharply than one fit follows at 56 mm", 7000, 40, 0, 0.25},
        CurledBook{"pages seen apart at the gutter, fingers over the margin", 6002, 10, 0, 0.15},
        CurledBook{"one page's outline closed only round its print", 6005, 10, 0, 0.15},
        CurledBook{"outline closed only round the print, fingers over the margin", 6015, 10, 0, 0.15},
        CurledBook{"binding's dip beyond the frame, fingers over the margin", 6003, 10, 0, 0.3},
        CurledBook{"binding's dip beyond the frame in dim light", 7009, 40, 1, 0.15},
        CurledBook{"turned 9 degrees and cut by the frame, its fold leaning across the rows", 10103, 40, 0, 0.15},
        CurledBook{"turned 12 degrees, its outer corners rows away from the gutter's ends", 7003, 40, 0, 0.25},
        CurledBook{"cut at top and foot, page edges traced into the print", 10613, 10, 1, 0.25},
        CurledBook{"too tall for the frame, leaving it at top and foot in a shade", 10606, 10, 0, 0.15},
        CurledBook{"one page's top edge wholly beyond the frame, fingers over its foot", 6008, 10, 0, 0.4},
        CurledBook{"fold stepping from a shaded page to a lit one in dim light", 10815, 10, 0, 0.25},
        CurledBook{"fingers widening the outline past the outer edge", 10907, 40, 1, 0.25},
        CurledBook{"gutter's shade a channel up from the book's foot", 10616, 10, 0, 0.15},
        CurledBook{"lit bed joined to a page past its outer edge in dim light", 6004, 10, 0, 0.3},
        CurledBook{"valley's floor flat up to the fold, turned 11 degrees", 11951, 40, 0, 0.15},
        CurledBook{"valley's darkest paper in the shaded page's print beside the fold", 10101, 10, 0, 0.06},
        CurledBook{"one page's foot as dark as the bed, its outline open there", 11904, 10, 0, 0.15},
        CurledBook{"fingers over the margin, outline broken at the binding's V beyond the frame", 8502, 10, 0, 0.15},
        CurledBook{"top bands' valley in the print, leaning across the book past its outer edges", 8532, 10, 0, 0.15}),
    test_name);

// A strongly curled book whose outline leaves out columns near its middle, where the gutter is
// first looked for: those columns were read at a row above the picture (a fault the sanitizer
// build tells), which crashed the fold's search on one processor.
TEST(CurledBookOutline, ColumnsLeftOutNearTheMiddleGiveEdgesOrNone) {
  std::mt19937 random(11607);
  const PhonePhoto photo = render_phone_photo(drawn_open_book(11607, 40, {3264, 2448}), random);
  TempFolder folder;
  save(folder.file("spread.jpg"), photo.picture, 92);
  const auto source = wide(folder.file("spread.jpg"));
  PageEdgeSet edges{};
  const int code = JW_DetectEdge4UnfoldPage_W(source.c_str(), &edges);
  EXPECT_TRUE(code == JW_OK || code == JW_ERR_NOT_FOUND) << code;
}

TEST_P(FingeredBooks, SplitIntoPagesOfTheBookOrNone) {
  const CurledBook& book = GetParam();
  const PhonePhotoStyle style = drawn_open_book(book.seed, book.least_curl_mm, {3264, 2448});
  ASSERT_TRUE(style.hand.outer_margin);
  std::mt19937 random(book.seed);
  const PhonePhoto photo = render_phone_photo(style, random);
  TempFolder folder;
  const Split split = split_as_the_program_does(photo, folder);
  if (split.code != JW_OK) return;
  const double aspect = style.page_width_mm / style.page_height_mm;
  for (const cv::Mat& page : split.pages) {
    ASSERT_FALSE(page.empty());
    EXPECT_LE(page.cols, 1.3 * aspect * page.rows);
  }
  const std::size_t side = std::size_t(book.side);
  EXPECT_LE(character_error_rate(photo.visible_text[side], ocr(split.pages[side], folder.path().string())),
            book.most_error);
}

INSTANTIATE_TEST_SUITE_P(Drawn, FingeredBooks,
                         testing::Values(CurledBook{"fingers misplacing a corner at 29 mm", 6002, 10, 1, 1.0},
                                         CurledBook{"fingers over the outer margin at 29 mm", 6017, 10, 1, 0.15},
                                         CurledBook{"fingers shortening the outer edge at 43 mm", 6015, 10, 0, 1.0}),
                         test_name);
