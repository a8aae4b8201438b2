// Cutting single pages: corners found on generated scenes, cuts by points and rectangles,
// and bad input that must fail without writing anything.
#include <jwapp/jwapp.h>

#include "fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <thread>

using namespace jwapp_test;

namespace {

// Draws pages and scenes with known corners or colours, passes them to the library from memory or
// through files in a temporary folder, and compares what comes back with what was drawn. Corners
// run clockwise from the top-left, so 0-2 and 1-3 are the diagonals; the longer one is the
// yardstick that lets one limit serve pages of different sizes. The study feeds its corner errors
// into percentiles, the cut tests compare written files, and the orientation tests share one
// helper that turns pages upright. Random generators have fixed seeds, so a failure can be
// repeated.
double page_diagonal(const std::array<cv::Point2f, 4>& c) {
  return std::max(std::hypot(c[0].x - c[2].x, c[0].y - c[2].y), std::hypot(c[1].x - c[3].x, c[1].y - c[3].y));
}

// Worst corner distance as a share of the page diagonal, or 1 when nothing was found.
double corner_error(const Scene& scene) {
  PageCorners found{};
  IMG_PROCESS_PARAM param = param_with(0);
  // A miss stays in the statistics as a full diagonal: with 100 cases, six misses are enough to
  // lift the 95th percentile to 1.0.
  if (JW_DetectSinglePageFromData(scene.picture.data, scene.picture.cols, scene.picture.rows, &found, &param) != JW_OK)
    return 1.0;
  double worst = 0;
  // Corners are compared index by index, so the right four points in another order count as an
  // error too.
  for (int i = 0; i < 4; ++i)
    worst = std::max(
        worst, double(std::hypot(found.Corners[i].x - scene.corners[i].x, found.Corners[i].y - scene.corners[i].y)));
  return worst / page_diagonal(scene.corners);
}

// Nearest rank on a sorted copy, so the caller's order is kept. For 100 values, share 0.5 gives
// index 50, 0.95 gives 94 and 1.0 gives 99. It needs at least one value, as size() - 1 wraps
// around on an empty vector.
double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, std::size_t(share * (values.size() - 1) + 0.5))];
}

}  // namespace

// Live frames are handed over with rows padded to 4 bytes; the generated frames are
// 1600 wide, so their rows already are.
TEST(SinglePageCorners, StudyOfHundredVariedScenes) {
  const int cases = 100;
  // Sized before the threads start, so each writes to its own elements without a lock.
  std::vector<double> errors(cases);
  std::vector<std::thread> workers;
  const int threads = 6;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      // Thread t takes cases t, t + 6, t + 12 and so on: thread 0 gets 17 cases and thread 5 gets
      // 16, with no overlap.
      for (int i = t; i < cases; i += threads) {
        // A generator for each case keeps the scenes the same whatever the number of threads or
        // their timing.
        std::mt19937 random(1000 + i);
        PageStyle page_style;
        page_style.colour_picture = i % 4 == 1;
        Page page = render_page(page_style, random);
        Scene scene = place_page(page.image, varied_style(i, random), random);
        errors[i] = corner_error(scene);
      }
    });
  // The errors may be read only after all workers have ended.
  for (auto& w : workers) w.join();
  double median = percentile(errors, 0.5), p95 = percentile(errors, 0.95);
  std::printf("corner error over %d cases: median %.3f %%, 95th percentile %.3f %%, worst %.3f %%\n", cases,
              100 * median, 100 * p95, 100 * percentile(errors, 1.0));
  // First measurement: median 0.053 %, 95th percentile 0.057 % of the diagonal.
  EXPECT_LE(median, 0.002);
  // Both limits are shares of the diagonal, not percent: 0.002 is 0.2 % and 0.005 is 0.5 %.
  EXPECT_LE(p95, 0.005);
}

TEST(SinglePageCut, WritesStraightPageOfTrueAspectAndReportsCorners) {
  TempFolder folder;
  std::mt19937 random(7);
  Page page = render_page({}, random);
  SceneStyle style;
  style.bed = Bed::wood;
  style.tilt_degrees = 8;
  style.perspective = 10;
  style.hand = true;
  style.jpeg_quality = 85;
  Scene scene = place_page(page.image, style, random);
  save(folder.file("source.jpg"), scene.picture);
  auto source = wide(folder.file("source.jpg")), base = wide(folder.file("base.jpg")),
       target = wide(folder.file("target.jpg"));
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_GRAY);
  PageCorners corners{};
  ASSERT_EQ(JW_CutSinglePageWithBase(source.c_str(), base.c_str(), target.c_str(), &param, &corners), JW_OK);
  for (int i = 0; i < 4; ++i)
    EXPECT_LT(std::hypot(corners.Corners[i].x - scene.corners[i].x, corners.Corners[i].y - scene.corners[i].y),
              0.01 * page_diagonal(scene.corners));
  cv::Mat cut = cv::imread(folder.file("base.jpg").string(), cv::IMREAD_UNCHANGED);
  ASSERT_FALSE(cut.empty());
  // The photographed page is tilted and foreshortened, so its proportions are held against the
  // page as drawn, not against its outline in the scene.
  EXPECT_NEAR(double(cut.cols) / cut.rows, double(page.image.cols) / page.image.rows, 0.03);
  // IMREAD_UNCHANGED matters here: by default cv::imread expands a grey file to three channels,
  // and the check for one channel would fail.
  cv::Mat processed = cv::imread(folder.file("target.jpg").string(), cv::IMREAD_UNCHANGED);
  EXPECT_EQ(processed.channels(), 1);
  EXPECT_EQ(processed.size(), cut.size());
}

TEST(SinglePageCut, ByPointsStraightensTheGivenQuadrilateral) {
  TempFolder folder;
  std::mt19937 random(8);
  Page page = render_page({}, random);
  SceneStyle style;
  style.tilt_degrees = -10;
  style.perspective = 10;
  Scene scene = place_page(page.image, style, random);
  save(folder.file("source.jpg"), scene.picture, 95);
  PageCorners corners{};
  // Given in another order: the library puts them clockwise from the top-left.
  const int order[4] = {2, 3, 0, 1};
  // The order stays clockwise and only its start moves: the first slot gets the bottom-right
  // corner. Taken as given, these corners would turn the page upside down.
  for (int i = 0; i < 4; ++i) corners.Corners[i] = {scene.corners[order[i]].x, scene.corners[order[i]].y};
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_UNCHANGED);
  param.ExW = param.ExH = -1;
  auto source = wide(folder.file("source.jpg")), base = wide(folder.file("base.jpg")),
       target = wide(folder.file("target.png"));
  ASSERT_EQ(JW_CutSinglePageByPoints_W(source.c_str(), base.c_str(), target.c_str(), corners, &param), JW_OK);
  // The target is a PNG here, so the comparison doesn't include JPEG losses from writing the
  // result.
  cv::Mat cut = cv::imread(folder.file("target.png").string());
  ASSERT_FALSE(cut.empty());
  cv::Mat expected;
  // The cut has its own pixel size, and absdiff needs two pictures of equal size.
  cv::resize(page.image, expected, cut.size(), 0, 0, cv::INTER_AREA);
  cv::Mat difference;
  // Absolute differences can't cancel out in the mean, as lighter and darker pixels otherwise
  // would.
  cv::absdiff(cut, expected, difference);
  // Same page, same place: the mean difference stays at the level of resampling blur.
  EXPECT_LT(cv::mean(difference)[0], 12.0);
}

// Blue rises from the left edge to the right, green from the top to the bottom, so the
// page's border shows which picture pixel it came from.
TEST(SinglePageCut, ByPointsRepeatsThePictureEdgeWhereCornersLieBeyondIt) {
  TempFolder folder;
  // Dividing by the size less one puts exactly 0 on the first column or row and 255 on the last: x
  // = 799 gives 799 * 255 / 799 = 255. The PNG keeps these values exact.
  cv::Mat picture(600, 800, CV_8UC3);
  for (int y = 0; y < picture.rows; ++y)
    for (int x = 0; x < picture.cols; ++x)
      picture.at<cv::Vec3b>(y, x) = {uchar(x * 255 / (picture.cols - 1)), uchar(y * 255 / (picture.rows - 1)), 128};
  cv::imwrite(folder.file("source.png").string(), picture);
  auto source = wide(folder.file("source.png")), base = wide(folder.file("base.png")),
       target = wide(folder.file("target.png"));
  struct Beyond {
    const char* name;
    std::array<cv::Point2f, 4> corners;
    bool left, top, right, bottom;  // sides of the page that lie beyond the picture's
  };
  const Beyond cases[] = {
      {"all sides", {{{-60, -50}, {860, -40}, {850, 650}, {-50, 640}}}, true, true, true, true},
      {"left and top", {{{-60, -50}, {500, -20}, {520, 400}, {-40, 420}}}, true, true, false, false},
      {"right and bottom", {{{300, 200}, {870, 190}, {880, 660}, {290, 650}}}, false, false, true, true},
  };
  for (const Beyond& c : cases) {
    SCOPED_TRACE(c.name);
    PageCorners corners{};
    for (int i = 0; i < 4; ++i) corners.Corners[i] = {c.corners[i].x, c.corners[i].y};
    IMG_PROCESS_PARAM param = param_with(JW_COLOR_UNCHANGED);
    ASSERT_EQ(JW_CutSinglePageByPoints_W(source.c_str(), base.c_str(), target.c_str(), corners, &param), JW_OK);
    cv::Mat cut = cv::imread(folder.file("base.png").string());
    ASSERT_FALSE(cut.empty());
    std::vector<cv::Mat> channels;
    cv::split(cut, channels);
    // Lowest and highest value of one channel; when both are equal, every pixel of the part has
    // that value.
    auto range_of = [](const cv::Mat& part) {
      double low = 0, high = 0;
      cv::minMaxLoc(part, &low, &high);
      return std::pair{low, high};
    };
    // The whole column must carry the blue of the picture's first column, 0. On the right and
    // bottom the expected 255 also rules out a black filling.
    if (c.left) {
      EXPECT_EQ(range_of(channels[0].col(0)), std::pair(0.0, 0.0));
    }
    if (c.right) {
      EXPECT_EQ(range_of(channels[0].col(cut.cols - 1)), std::pair(255.0, 255.0));
    }
    if (c.top) {
      EXPECT_EQ(range_of(channels[1].row(0)), std::pair(0.0, 0.0));
    }
    if (c.bottom) {
      EXPECT_EQ(range_of(channels[1].row(cut.rows - 1)), std::pair(255.0, 255.0));
    }
    // Inside, each channel follows its gradient: no pixel comes from elsewhere.
    cv::Mat steps;
    // The signed 16-bit result keeps falling steps, which an 8-bit one would clip to 0. One pixel
    // a single level too low gives at most -2 with the 1-2-1 weights, so rounding passes while a
    // jump back fails.
    cv::Sobel(channels[0], steps, CV_16S, 1, 0);
    EXPECT_GE(range_of(steps).first, -2.0);
    cv::Sobel(channels[1], steps, CV_16S, 0, 1);
    EXPECT_GE(range_of(steps).first, -2.0);
    // Red is 128 all over the picture, and blending equal values changes nothing, so any other
    // value would be a colour brought in from outside.
    EXPECT_EQ(range_of(channels[2]), std::pair(128.0, 128.0));
  }
}

TEST(SinglePageCut, ByRectangleCutsExactlyThatRectangle) {
  TempFolder folder;
  cv::Mat picture(300, 400, CV_8UC3, cv::Scalar(200, 200, 200));
  cv::rectangle(picture, cv::Rect(100, 50, 120, 80), cv::Scalar(0, 0, 255), cv::FILLED);
  cv::imwrite(folder.file("source.png").string(), picture);
  auto source = wide(folder.file("source.png")), base = wide(folder.file("base.png")),
       target = wide(folder.file("target.jpg"));
  // Left, top, right, bottom, with the last two exclusive: 220 - 100 = 120 wide and 130 - 50 = 80
  // high, the red rectangle drawn above.
  const int32_t rect[4] = {100, 50, 220, 130};
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_UNCHANGED);
  ASSERT_EQ(JW_CutImageByRect_W(source.c_str(), base.c_str(), target.c_str(), rect, &param), JW_OK);
  cv::Mat cut = cv::imread(folder.file("base.png").string());
  ASSERT_EQ(cut.size(), cv::Size(120, 80));
  // The comparison yields a three-channel mask and countNonZero takes one channel, hence
  // reshape(1). A cut shifted by one pixel would bring in grey and be counted.
  EXPECT_EQ(cv::countNonZero(cv::Mat(cut != cv::Mat(cut.size(), CV_8UC3, cv::Scalar(0, 0, 255))).reshape(1)), 0);
}

struct BadCut {
  const char* name;
  const char* source_bytes;  // nullptr: no file
  int32_t rect[4];
};

TEST(SinglePageCut, BadInputFailsAndWritesNothing) {
  TempFolder folder;
  std::vector<uchar> jpeg;
  cv::imencode(".jpg", cv::Mat(400, 400, CV_8UC3, cv::Scalar(30, 30, 30)), jpeg);
  std::string blank(jpeg.begin(), jpeg.end());
  // The jpeg buffer is used again for each picture, so its bytes are copied into a string before
  // the next encoding overwrites them.
  cv::imencode(".jpg", cv::Mat(600, 600, CV_8UC3, cv::Scalar(90, 90, 90)), jpeg);
  // The first third still begins like a JPEG but ends early, unlike the garbage case, which fails
  // from its first bytes.
  std::string truncated(jpeg.begin(), jpeg.begin() + jpeg.size() / 3);
  cv::imencode(".png", cv::Mat(8, 8, CV_8UC3, cv::Scalar(255, 255, 255)), jpeg);
  std::string tiny(jpeg.begin(), jpeg.end());
  const std::string cases[][2] = {{"missing", ""},
                                  {"garbage", "not an image at all"},
                                  {"truncated", truncated},
                                  {"tiny", tiny},
                                  {"no page", blank}};
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_COLOUR);
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    TempFolder out;
    auto source = out.file("source.jpg");
    // The missing case has no bytes, so no file is created and the path leads nowhere.
    if (!c[1].empty()) std::ofstream(source, std::ios::binary) << c[1];
    // Counted after the source is written, since it lies in the same folder as the outputs.
    int before = file_count(out.path());
    auto s = wide(source), b = wide(out.file("b.jpg")), t = wide(out.file("t.jpg"));
    PageCorners corners{};
    EXPECT_NE(JW_CutSinglePageWithBase(s.c_str(), b.c_str(), t.c_str(), &param, &corners), JW_OK);
    EXPECT_EQ(file_count(out.path()), before);
  }
  std::mt19937 random(3);
  Scene scene = place_page(render_page({}, random).image, {}, random);
  save(folder.file("good.jpg"), scene.picture);
  auto s = wide(folder.file("good.jpg")), b = wide(folder.file("b.jpg")), t = wide(folder.file("t.jpg"));
  // Three corners fall on (0, 0) and one on (100, 0), so the shape encloses no area.
  PageCorners collapsed{};
  collapsed.Corners[1] = {100, 0};
  EXPECT_EQ(JW_CutSinglePageByPoints_W(s.c_str(), b.c_str(), t.c_str(), collapsed, &param), JW_ERR_GEOMETRY);
  const int32_t reversed[4] = {300, 300, 100, 100};
  EXPECT_EQ(JW_CutImageByRect_W(s.c_str(), b.c_str(), t.c_str(), reversed, &param), JW_ERR_GEOMETRY);
  // The rectangle is well formed but lies wholly off the picture, so nothing is left to cut.
  const int32_t outside[4] = {5000, 5000, 6000, 6000};
  EXPECT_EQ(JW_CutImageByRect_W(s.c_str(), b.c_str(), t.c_str(), outside, &param), JW_ERR_GEOMETRY);
  // The width, INT32_MAX - INT32_MIN = 4294967295, does not fit in 32 bits, so this also catches a
  // size computed before clamping.
  const int32_t extreme[4] = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};  // clamped to the whole picture
  EXPECT_EQ(JW_CutImageByRect_W(s.c_str(), b.c_str(), t.c_str(), extreme, &param), JW_OK);
  // The extreme rectangle was cut successfully and wrote both files; they must go, or the final
  // count would include them.
  std::filesystem::remove(folder.file("b.jpg"));
  std::filesystem::remove(folder.file("t.jpg"));
  EXPECT_EQ(JW_CutImageByRect_W(s.c_str(), b.c_str(), t.c_str(), nullptr, &param), JW_ERR_ARGUMENT);
  // The rectangle is reversed as well, yet the missing target must be reported: arguments are
  // checked ahead of geometry.
  EXPECT_EQ(JW_CutImageByRect_W(s.c_str(), b.c_str(), nullptr, reversed, &param), JW_ERR_ARGUMENT);
  EXPECT_EQ(JW_ColorConvert(s.c_str(), t.c_str(), nullptr), JW_ERR_ARGUMENT);
  // An output folder that does not exist: nothing half-written remains anywhere.
  auto nowhere = wide(folder.file("no/such/folder/t.jpg"));
  PageCorners corners{};
  // The base path is writable and only the target's folder is missing, so a base written first
  // must not stay behind.
  EXPECT_EQ(JW_CutSinglePageWithBase(s.c_str(), b.c_str(), nowhere.c_str(), &param, &corners), JW_ERR_WRITE);
  // The one file left is good.jpg, the source.
  EXPECT_EQ(file_count(folder.path()), 1);
}

namespace {

// Colours stay unchanged so that the result can be compared pixel by pixel with the page as drawn.
cv::Mat cut_whole_turned_upright(const cv::Mat& shot) {
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_UNCHANGED);
  param.isRotateByOri = 1;
  return cut_whole(shot, param);
}

}  // namespace

TEST(SinglePageCut, RotateByOrientationTurnsPagesUpright) {
  std::mt19937 random(9);
  for (bool picture : {false, true}) {
    PageStyle page_style;
    page_style.font_height = 24;
    page_style.colour_picture = picture;
    Page page = render_page(page_style, random);
    // -1 means not turned. cv::ROTATE_90_CLOCKWISE is 0, so the test below has to be >= 0.
    const int turns[] = {-1, cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180, cv::ROTATE_90_COUNTERCLOCKWISE};
    for (int turn : turns) {
      SCOPED_TRACE(testing::Message() << "picture " << picture << " turn " << turn);
      cv::Mat shot = page.image.clone();
      if (turn >= 0) cv::rotate(page.image, shot, turn);
      cv::Mat upright = cut_whole_turned_upright(shot);
      // On a page that isn't square the size exposes a wrong quarter turn, but an upside-down page
      // has the right size too; only the pixel difference catches that.
      ASSERT_EQ(upright.size(), page.image.size());
      // NORM_L1 adds up all three channels while total() counts pixels, so the limit is one level
      // per pixel over the channels together.
      EXPECT_LT(cv::norm(upright, page.image, cv::NORM_L1) / double(upright.total()), 1.0);
    }
  }
  // A card with two lines gives no clear orientation and stays as it was shot.
  cv::Mat card(400, 640, CV_8UC3, cv::Scalar(235, 238, 240));
  cv::putText(card, "ACCESS", {60, 170}, cv::FONT_HERSHEY_SIMPLEX, 2.5, cv::Scalar(30, 30, 30), 6);
  cv::putText(card, "0042", {60, 300}, cv::FONT_HERSHEY_SIMPLEX, 2.5, cv::Scalar(30, 30, 30), 6);
  cv::Mat kept = cut_whole_turned_upright(card);
  ASSERT_EQ(kept.size(), card.size());
  // The largest single difference must be 0, so the card may be neither turned nor resampled.
  EXPECT_EQ(cv::norm(kept, card, cv::NORM_INF), 0.0);
}

TEST(SinglePageCut, RulesAndUnderlinesDoNotTellUpFromDown) {
  struct Rules {
    const char* name;
    bool ruled;
    double drop;  // below each baseline, in font heights
  };
  // At a font height of 24 the rules lie 12 px below the baseline, 3.6 px below, 26.4 px above or
  // right on it. Turning the page by 180 degrees puts a rule from under its line above it, so the
  // rule's place must not decide the orientation.
  const Rules kinds[] = {
      {"plain", false, 0.5},
      {"rule under each line", true, 0.5},
      {"underlined", true, 0.15},
      {"rule above each line", true, -1.1},
      {"written on ruled paper", true, 0.0},
  };
  for (const Rules& kind : kinds) {
    // Seeded anew for each kind, so all kinds start from the same random state.
    std::mt19937 random(21);
    PageStyle page_style;
    page_style.font_height = 24;
    page_style.ruled = kind.ruled;
    page_style.rule_drop = kind.drop;
    const Page page = render_page(page_style, random);
    // Both ways are needed: code that never turns a page would pass the upright shot, and code
    // that turns each one would pass the other.
    for (bool upside_down : {false, true}) {
      SCOPED_TRACE(testing::Message() << kind.name << (upside_down ? ", upside down" : ", upright"));
      cv::Mat shot = page.image.clone();
      if (upside_down) cv::rotate(page.image, shot, cv::ROTATE_180);
      const cv::Mat upright = cut_whole_turned_upright(shot);
      ASSERT_EQ(upright.size(), page.image.size());
      EXPECT_LT(cv::norm(upright, page.image, cv::NORM_L1) / double(upright.total()), 1.0);
    }
  }
}
