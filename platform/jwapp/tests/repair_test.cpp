// Clean-up of pages: fingers at the margin, punch holes, pen handwriting, rounded card
// corners and dark borders left by a generous cut.
#include <jwapp/jwapp.h>

#include "fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <fstream>

using namespace jwapp_test;

namespace {

// Area of the largest blob that is clearly not paper (darker or skin-coloured) within
// the given region.
int largest_foreign_blob(const cv::Mat& page, cv::Rect region) {
  cv::Mat gray, ycrcb, dark, skin;
  cv::Mat part = page(region);
  cv::cvtColor(part, gray, cv::COLOR_BGR2GRAY);
  // Gray levels up to 150 count as dark, so the print inside the region counts too; callers pick
  // regions at the margins.
  cv::threshold(gray, dark, 150, 255, cv::THRESH_BINARY_INV);
  cv::cvtColor(part, ycrcb, cv::COLOR_BGR2YCrCb);
  // The channels are Y, Cr, Cb. Neutral gray has Cr and Cb near 128, below the lower Cr bound of
  // 140, so white or gray paper stays out whatever its brightness, while reddish skin falls
  // inside.
  cv::inRange(ycrcb, cv::Scalar(40, 140, 77), cv::Scalar(250, 178, 125), skin);
  // Joined before labelling, so that a finger partly in shadow and partly lit counts as one blob
  // and not as two smaller ones.
  cv::Mat foreign = dark | skin;
  cv::Mat labels, stats, centroids;
  int count = cv::connectedComponentsWithStats(foreign, labels, stats, centroids);
  int largest = 0;
  // Label 0 is the background and is skipped; a region with nothing foreign gives 0.
  for (int i = 1; i < count; ++i) largest = std::max(largest, stats.at<int>(i, cv::CC_STAT_AREA));
  return largest;
}

// The same seed draws the same page, so a test can compare its result with the page it started
// from.
cv::Mat plain_page(unsigned seed) {
  std::mt19937 random(seed);
  PageStyle style;
  style.size = {850, 1100};
  return render_page(style, random).image;
}

}  // namespace

TEST(FingerRemoval, FingersOverTheMarginArePaintedAsPaper) {
  TempFolder folder;
  std::mt19937 random(41);
  cv::Mat page = plain_page(41);
  SceneStyle style;
  style.hand = true;
  style.uneven_light = true;
  style.jpeg_quality = 88;
  Scene scene = place_page(page, style, random);
  save(folder.file("photo.jpg"), scene.picture);
  auto source = wide(folder.file("photo.jpg"));
  // Both runs write to the same files. That works because imread loads the picture into memory
  // before the next run overwrites it.
  auto cut = [&](int finger_type) {
    IMG_PROCESS_PARAM param = param_with(JW_COLOR_COLOUR);
    param.TypeFgRm = finger_type;
    auto base = wide(folder.file("base.jpg")), target = wide(folder.file("target.png"));
    PageCorners corners{};
    EXPECT_EQ(JW_CutSinglePageWithBase(source.c_str(), base.c_str(), target.c_str(), &param, &corners), JW_OK);
    return cv::imread(folder.file("target.png").string());
  };
  // The same photo cut twice, with TypeFgRm as the one difference: 0 leaves the fingers in, 2
  // paints them over.
  cv::Mat with = cut(0), without = cut(2);
  ASSERT_FALSE(with.empty());
  // An eighth of the width on each side. The larger blob of the two sides is taken, so the test
  // need not know which side the hand came from.
  int band = with.cols / 8;
  int before = std::max(largest_foreign_blob(with, {0, 0, band, with.rows}),
                        largest_foreign_blob(with, {with.cols - band, 0, band, with.rows}));
  int after = std::max(largest_foreign_blob(without, {0, 0, band, without.rows}),
                       largest_foreign_blob(without, {without.cols - band, 0, band, without.rows}));
  std::printf("largest foreign blob in the side margins: %d px before, %d px after\n", before, after);
  EXPECT_GT(before, 2000);  // the fixture does put a finger there
  EXPECT_LT(after, 400);
}

TEST(HoleFill, HolesInTheMarginAreFilledAndPrintStays) {
  TempFolder folder;
  cv::Mat page = plain_page(42);
  // Radius 24 around x = 40 spans x = 16 to 64, inside the 80 pixel strip measured below. Each
  // hole covers about 1810 pixels (3.14 x 24 x 24).
  for (int y : {200, 550, 900}) cv::circle(page, {40, y}, 24, cv::Scalar(30, 30, 30), cv::FILLED, cv::LINE_AA);
  cv::imwrite(folder.file("page.jpg").string(), page, {cv::IMWRITE_JPEG_QUALITY, 95});
  std::string source = folder.file("page.jpg").string(), target = folder.file("filled.jpg").string();
  ASSERT_EQ(JW_Hole_Fill(source.c_str(), target.c_str(), 10, 300), JW_OK);
  cv::Mat out = cv::imread(target);
  ASSERT_FALSE(out.empty());
  EXPECT_LT(largest_foreign_blob(out, {0, 0, 80, out.rows}), 50);
  // The L1 norm adds up three channels while total() counts pixels, so the limit of 6.0 below
  // means two levels per channel on average.
  cv::Mat body_before = page(cv::Rect(100, 100, 650, 900)), body_after = out(cv::Rect(100, 100, 650, 900));
  // What remains is the loss of one more JPEG round trip.
  EXPECT_LT(cv::norm(body_before, body_after, cv::NORM_L1) / body_before.total(), 6.0);
  // Holes outside the radii stay.
  ASSERT_EQ(JW_Hole_Fill(source.c_str(), target.c_str(), 40, 80), JW_OK);
  // Radius 24 lies below the minimum of 40, so a hole keeps nearly all of its 1810 pixels.
  EXPECT_GT(largest_foreign_blob(cv::imread(target), {0, 0, 80, out.rows}), 1500);
}

TEST(HoleFill, BadRadiiAndBadFilesFailWithoutWriting) {
  TempFolder folder;
  cv::imwrite(folder.file("page.jpg").string(), plain_page(43));
  std::string source = folder.file("page.jpg").string(), target = folder.file("out.jpg").string();
  // A minimum above the maximum, a minimum of zero and a negative one.
  const int radii[][2] = {{80, 20}, {0, 50}, {-5, 10}};
  for (auto r : radii) EXPECT_EQ(JW_Hole_Fill(source.c_str(), target.c_str(), r[0], r[1]), JW_ERR_GEOMETRY);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // calls below open the file.
  std::ofstream(folder.file("broken.jpg")) << "no image";
  std::string broken = folder.file("broken.jpg").string();
  EXPECT_EQ(JW_Hole_Fill(broken.c_str(), target.c_str(), 10, 300), JW_ERR_READ);
  EXPECT_EQ(JW_Handwritten_Erase(broken.c_str(), target.c_str(), true), JW_ERR_READ);
  EXPECT_EQ(JW_Handwritten_Erase(nullptr, target.c_str(), true), JW_ERR_ARGUMENT);
  // Every failing call above was given this same target, so one check at the end covers them all.
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(HandwritingErase, PenStrokesGoPrintStays) {
  TempFolder folder;
  cv::Mat page = plain_page(44);
  cv::Mat gray;
  cv::cvtColor(page, gray, cv::COLOR_BGR2GRAY);
  // Counted before the pen is drawn. Both inks come out darker than 110 in gray (blue about 64,
  // red about 85) and would otherwise count as print.
  int print_before = cv::countNonZero(gray < 110);
  std::vector<cv::Point> scribble;
  // The wave swings 25 pixels either way around y = 300, between 275 and 325.
  for (int x = 120; x < 700; x += 8) scribble.emplace_back(x, 300 + int(25 * std::sin(x * 0.05)));
  cv::polylines(page, scribble, false, cv::Scalar(170, 60, 30), 3, cv::LINE_AA);  // blue ballpoint
  cv::putText(page, "note", {500, 1020}, cv::FONT_HERSHEY_SCRIPT_SIMPLEX, 1.5, cv::Scalar(40, 40, 190), 3,
              cv::LINE_AA);  // red pen
  cv::imwrite(folder.file("page.jpg").string(), page, {cv::IMWRITE_JPEG_QUALITY, 95});
  std::string source = folder.file("page.jpg").string(), target = folder.file("clean.jpg").string();
  ASSERT_EQ(JW_Handwritten_Erase(source.c_str(), target.c_str(), false), JW_OK);
  cv::Mat out = cv::imread(target);
  cv::Mat hsv, ink;
  cv::cvtColor(out, hsv, cv::COLOR_BGR2HSV);
  // Takes every hue with a saturation of at least 90: the blue stroke has about 210 and the red
  // one about 201, while black print and white paper have next to none. This check also backs the
  // print count below, which leftover ink would raise.
  cv::inRange(hsv, cv::Scalar(0, 90, 40), cv::Scalar(180, 255, 220), ink);
  EXPECT_LT(cv::countNonZero(ink), 40);
  cv::cvtColor(out, gray, cv::COLOR_BGR2GRAY);
  // Up to 7 percent of the dark pixels may go, which leaves room for print under the strokes and
  // for JPEG loss.
  EXPECT_GT(cv::countNonZero(gray < 110), 0.93 * print_before);
  ASSERT_EQ(JW_Handwritten_Erase(source.c_str(), target.c_str(), true), JW_OK);
  cv::cvtColor(cv::imread(target), gray, cv::COLOR_BGR2GRAY);
  // With the last argument true the paper itself must come out nearly white, measured on a 60
  // pixel patch near the top left corner.
  EXPECT_GE(cv::mean(gray(cv::Rect(10, 10, 60, 60)))[0], 250.0);
}

TEST(BorderRepair, CornersOfCardsAndDarkEdgesBecomePaper) {
  TempFolder folder;
  cv::Mat bed(900, 1200, CV_8UC3, cv::Scalar(30, 30, 30));
  cv::Rect card(300, 200, 600, 380);
  cv::Mat card_mask = cv::Mat::zeros(bed.size(), CV_8U);
  const int r = 40;
  // Two crossed rectangles leave a 40 pixel square open at each corner, and the circles round
  // these off. About 343 pixels of dark bed (1600 x 0.215) remain in each corner of the card's
  // box.
  cv::rectangle(card_mask, cv::Rect(card.x + r, card.y, card.width - 2 * r, card.height), 255, cv::FILLED);
  cv::rectangle(card_mask, cv::Rect(card.x, card.y + r, card.width, card.height - 2 * r), 255, cv::FILLED);
  for (cv::Point c : {cv::Point(card.x + r, card.y + r), cv::Point(card.br().x - r, card.y + r),
                      cv::Point(card.br().x - r, card.br().y - r), cv::Point(card.x + r, card.br().y - r)})
    cv::circle(card_mask, c, r, 255, cv::FILLED);
  bed.setTo(cv::Scalar(235, 238, 240), card_mask);
  cv::putText(bed, "CARD 0042", {card.x + 120, card.y + 200}, cv::FONT_HERSHEY_SIMPLEX, 2, cv::Scalar(30, 30, 30), 4);
  cv::imwrite(folder.file("card.png").string(), bed);
  auto source = wide(folder.file("card.png")), base = wide(folder.file("base.png")),
       target = wide(folder.file("target.png"));
  // The user's corners sit a little outside the card, as on the rounded corners.
  PageCorners corners{};
  // The cut thus takes in a dark band 6 pixels wide on all four sides besides the rounded corners.
  const float m = 6;
  corners.Corners[0] = {card.x - m, card.y - m};
  corners.Corners[1] = {float(card.br().x) + m, card.y - m};
  corners.Corners[2] = {float(card.br().x) + m, float(card.br().y) + m};
  corners.Corners[3] = {card.x - m, float(card.br().y) + m};
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_UNCHANGED);
  // Both settings are on together, so the checks below hold for the pair and do not tell which one
  // cleaned which part.
  param.nCornerWhite = 1;
  param.isRepairBlackEdge = 1;
  ASSERT_EQ(JW_CutSinglePageByPoints_W(source.c_str(), base.c_str(), target.c_str(), corners, &param), JW_OK);
  cv::Mat out = cv::imread(folder.file("target.png").string()), raw = cv::imread(folder.file("base.png").string());
  cv::Mat gray, raw_gray;
  cv::cvtColor(out, gray, cv::COLOR_BGR2GRAY);
  cv::cvtColor(raw, raw_gray, cv::COLOR_BGR2GRAY);
  const cv::Rect corner(0, 0, 30, 30);
  // Shows that the cut did take in dark bed here; without it the zero counts below would prove
  // nothing.
  EXPECT_GT(cv::countNonZero(raw_gray(corner) < 100), 100);  // the base keeps what was shot
  EXPECT_EQ(cv::countNonZero(gray(corner) < 100), 0);
  // Row 2 and the third column from the right lie close enough to the edge to fall in the band
  // outside the card.
  EXPECT_EQ(cv::countNonZero(gray.row(2) < 100), 0);
  EXPECT_EQ(cv::countNonZero(gray.col(gray.cols - 3) < 100), 0);
  // Guards against a repair that passes the checks above by painting the whole card white.
  EXPECT_GT(cv::countNonZero(gray < 100), 2000);  // the printing stays
}

TEST(BorderRepair, DarkStripsOnASidewaysPageGoAndThePageComesUpright) {
  // What the camera engine asks for with every cut: strips along two sides are painted
  // as paper and the page is still turned upright.
  std::mt19937 random(21);
  Page page = render_page(PageStyle{}, random);
  cv::Mat shot;
  // Turned clockwise, the page's foot lies at the left of the shot and its left side at the top.
  cv::rotate(page.image, shot, cv::ROTATE_90_CLOCKWISE);
  cv::rectangle(shot, cv::Rect(0, 0, 12, shot.rows), cv::Scalar(20, 20, 20), cv::FILLED);
  // Starts at x = 200, so this strip covers part of its side: on the upright page it runs down the
  // left and stops 200 pixels above the foot.
  cv::rectangle(shot, cv::Rect(200, 0, shot.cols - 200, 10), cv::Scalar(20, 20, 20), cv::FILLED);
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_UNCHANGED);
  param.isRepairBlackEdge = 1;
  param.isRotateByOri = 1;
  cv::Mat out = cut_whole(shot, param);
  // Equal size means that the page was turned back and that the strips were painted over, not
  // trimmed off.
  ASSERT_EQ(out.size(), page.image.size());
  cv::Mat gray;
  cv::cvtColor(out, gray, cv::COLOR_BGR2GRAY);
  cv::Mat frame = gray < 100;
  // Blanks the middle and keeps a ring 16 pixels wide, enough to hold both strips (12 and 10
  // pixels) without counting the print further in.
  frame(cv::Rect(16, 16, gray.cols - 32, gray.rows - 32)).setTo(0);
  EXPECT_EQ(cv::countNonZero(frame), 0);
  const cv::Rect inner(40, 40, out.cols - 80, out.rows - 80);
  // A page turned upside down would pass the size check but fail here. The limit is a difference
  // of 1.0 per pixel, summed over three channels, so the print must come through almost unchanged.
  EXPECT_LT(cv::norm(out(inner), page.image(inner), cv::NORM_L1) / double(inner.area()), 1.0);
}
