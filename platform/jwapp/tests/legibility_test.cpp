// Legibility: the tesseract command reads flattened and cut pages almost without error,
// and clearly better than the raw photo it came from.
#include <jwapp/jwapp.h>

#include "fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

using namespace jwapp_test;

// The flattened pages must pass two tests: an absolute limit on their own error, and a comparison
// with the same text read straight from the curled photo.
TEST(Legibility, FlattenedSpreadPagesReadBetterThanThePhoto) {
  TempFolder folder;
  std::mt19937 random(31);
  SpreadStyle style;
  // Twice the default curl and a camera nearer than the default 2.2 page widths bend the text
  // lines strongly, so the raw photo reads badly enough for the comparison at the end to mean
  // something.
  style.curl = 0.2;
  style.camera_height = 1.6;
  style.uneven_light = true;
  Spread spread = render_spread(style, random);
  save(folder.file("spread.jpg"), spread.picture, 90);
  auto source = wide(folder.file("spread.jpg"));
  auto bl = wide(folder.file("bl.jpg")), br = wide(folder.file("br.jpg")), tl = wide(folder.file("tl.jpg")),
       tr = wide(folder.file("tr.jpg"));
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_SHADING);
  param.bPFil = 1;
  ASSERT_EQ(JW_UnfoldPage2HalfByEdge_W(source.c_str(), bl.c_str(), br.c_str(), tl.c_str(), tr.c_str(), &param), JW_OK);
  const std::string scratch = folder.path().string();
  // The book does not lean here, so one x at mid height serves as the cut for all rows. Without
  // the crop the right page's words would count as errors against the left page's text.
  cv::Mat raw_left = spread.picture(cv::Rect(0, 0, int(spread.gutter_x), spread.picture.rows));
  double raw = character_error_rate(spread.left.text, ocr(raw_left, scratch));
  double left = character_error_rate(spread.left.text, ocr(cv::imread(folder.file("tl.jpg").string()), scratch));
  double right = character_error_rate(spread.right.text, ocr(cv::imread(folder.file("tr.jpg").string()), scratch));
  std::printf("character error rate: raw photo %.2f %%, flattened left %.2f %%, right %.2f %%\n", 100 * raw, 100 * left,
              100 * right);
  EXPECT_LE(left, 0.03);
  EXPECT_LE(right, 0.03);
  // The bound moves with the photo: a raw error of 5 % demands less than 2.5 % here, and a raw
  // error of 0 could not pass at all.
  EXPECT_LT(left, raw / 2);
}

// A book lying askew: its split and outer edges run along the other page, the fold's shadow
// and the bed, none of which may come out as strokes at the ends of the text lines.
TEST(Legibility, PagesOfALeaningBookReadWithoutStrokesFromTheirBorders) {
  struct Case {
    double lean_degrees;
    Bed bed;
    unsigned seed;
  };
  for (const Case& one : {Case{3, Bed::wood, 110}, Case{-5, Bed::checker, 120}, Case{-5, Bed::checker, 123}}) {
    // A fresh folder and a generator seeded anew for each case keep its book and files independent
    // of the cases before it.
    TempFolder folder;
    SpreadStyle style;
    style.lean_degrees = one.lean_degrees;
    style.bed = one.bed;
    std::mt19937 random(one.seed);
    const Spread spread = render_spread(style, random);
    const SplitSpread split = split_spread(spread.picture, folder);
    ASSERT_EQ(split.code, JW_OK);
    const std::string scratch = folder.path().string();
    const double left = character_error_rate(spread.left.text, ocr(split.left, scratch));
    const double right = character_error_rate(spread.right.text, ocr(split.right, scratch));
    std::printf("lean %.0f deg, seed %u: character error rate left %.2f %%, right %.2f %%\n", one.lean_degrees,
                one.seed, 100 * left, 100 * right);
    // Tighter than the 3 % of the other tests, because a border stroke read as a letter adds an
    // error at a line's end: 1000 printed characters leave room for 10 errors.
    EXPECT_LE(left, 0.01);
    EXPECT_LE(right, 0.01);
  }
}

TEST(Legibility, CutPageReadsBetterThanThePhoto) {
  TempFolder folder;
  std::mt19937 random(32);
  PageStyle page_style;
  page_style.font_height = 22;
  // The page and the scene draw from one generator, so swapping these steps or adding a draw
  // between them changes the picture that seed 32 gives.
  Page page = render_page(page_style, random);
  SceneStyle style;
  style.bed = Bed::wood;
  style.tilt_degrees = 14;
  style.perspective = 12;
  style.uneven_light = true;
  style.noise = 4;
  style.jpeg_quality = 80;
  style.page_share = 0.6;
  Scene scene = place_page(page.image, style, random);
  save(folder.file("photo.jpg"), scene.picture, 92);
  auto source = wide(folder.file("photo.jpg")), base = wide(folder.file("base.jpg")),
       target = wide(folder.file("target.jpg"));
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_BLACK_WHITE);
  PageCorners corners{};
  ASSERT_EQ(JW_CutSinglePageWithBase(source.c_str(), base.c_str(), target.c_str(), &param, &corners), JW_OK);
  const std::string scratch = folder.path().string();
  // The photo is read from memory, before the saving that the cut page's source went through, so
  // the comparison does not favour the cut page.
  double raw = character_error_rate(page.text, ocr(scene.picture, scratch));
  double cut = character_error_rate(page.text, ocr(cv::imread(folder.file("target.jpg").string()), scratch));
  std::printf("character error rate: raw photo %.2f %%, cut page %.2f %%\n", 100 * raw, 100 * cut);
  EXPECT_LE(cut, 0.03);
  EXPECT_LT(cut, raw / 2);
}
