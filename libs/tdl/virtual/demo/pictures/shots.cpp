// Where the book, the sheets and the hand lie in each picture.
#include "shots.h"

#include "hand.h"
#include "light.h"
#include "paper.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <functional>

namespace demo {
namespace {

constexpr double kPageWidth = 148, kPageLength = 210;
const cv::Point2d kGutterTop(-3, -104);  // desk point of the gutter's upper end
constexpr double kBookAngle = 0.018;     // the book lies a little askew
constexpr double kGutterHeight = 4;      // mm: the binding lies on the covers

double degrees(double value) { return value * 3.14159265358979 / 180; }

// An open book's page leaves the binding steeply, levels off and falls gently to the book block's
// edge: its angle to the desk (degrees) at each millimetre from the gutter.
double page_angle(double from_gutter, double rise) {
  return rise * std::exp(-from_gutter / 16) - 4 * (1 - std::exp(-from_gutter / 40));
}

Sheet book_sheet(const cv::Mat& texture, std::vector<cv::Point2d> profile) {
  return {texture, kPageWidth, kPageLength, kGutterTop, kBookAngle, std::move(profile)};
}

void add_spread(View& view, const Camera& camera, const cv::Mat& left, const cv::Mat& right) {
  // The left page runs from its outer edge (its first column) to the gutter.
  std::vector<cv::Point2d> left_profile =
      directed_profile(kPageWidth, {0, kGutterHeight}, [](double s) { return degrees(180 - page_angle(s, 63)); });
  std::reverse(left_profile.begin(), left_profile.end());
  add_sheet(view, camera, book_sheet(left, left_profile));
  add_sheet(view, camera, book_sheet(right, directed_profile(kPageWidth, {0, kGutterHeight}, [](double s) {
                                       return degrees(page_angle(s, 58));
                                     })));
}

// A leaf being turned: it leaves the gutter at one angle and bends to another at its free edge. Its
// texture runs from the gutter outwards.
void add_leaf(View& view, const Camera& camera, const cv::Mat& texture, double from_degrees, double to_degrees) {
  add_sheet(view, camera,
            book_sheet(texture, directed_profile(kPageWidth, {0, kGutterHeight + 1}, [&](double s) {
                         return degrees(from_degrees + (to_degrees - from_degrees) * std::pow(s / kPageWidth, 0.8));
                       })));
}

cv::Mat mirrored(const cv::Mat& page) {
  cv::Mat flipped;
  cv::flip(page, flipped, 1);
  return flipped;
}

void add_flat_sheet(View& view, const Camera& camera, const cv::Mat& texture, cv::Point2d corner, double angle,
                    double lift_degrees = 0) {
  // A sheet that has been folded or rolled lifts a little towards one edge.
  add_sheet(view, camera, {texture, 210, 297, corner, angle, directed_profile(210, {0, 0.15}, [&](double s) {
                             return degrees(lift_degrees * std::pow(s / 210, 3));
                           })});
}

HandPose hand_at(cv::Point2d wrist, double angle_degrees, double palm, double tips) {
  HandPose pose;
  pose.wrist_mm = wrist;
  pose.angle = degrees(angle_degrees);
  pose.palm_height = palm;
  pose.tip_height = tips;
  return pose;
}

using Arrange = std::function<void(View&, const Camera&, const PrintedPages&)>;

const std::vector<std::pair<std::string, Arrange>>& shots() {
  static const std::vector<std::pair<std::string, Arrange>> list = {
      {"01-book-42-43.jpg",
       [](View& v, const Camera& c, const PrintedPages& p) { add_spread(v, c, p.book[0], p.book[1]); }},
      // The turn: the hand comes in from the right, lifts the right leaf, lays it over to the left and
      // goes back out.
      {"02-turn-1.jpg",
       [](View& v, const Camera& c, const PrintedPages& p) {
         add_spread(v, c, p.book[0], p.book[1]);
         add_hand(v, c, hand_at({262, 34}, 188, 44, 20));
       }},
      {"03-turn-2.jpg",
       [](View& v, const Camera& c, const PrintedPages& p) {
         add_spread(v, c, p.book[0], p.book[3]);
         add_leaf(v, c, p.book[1], 60, 84);
         add_hand(v, c, hand_at({205, 26}, 184, 150, 126));
       }},
      {"04-turn-3.jpg",
       [](View& v, const Camera& c, const PrintedPages& p) {
         add_spread(v, c, p.book[0], p.book[3]);
         add_leaf(v, c, mirrored(p.book[2]), 112, 152);
         add_hand(v, c, hand_at({62, 40}, 182, 105, 70));
       }},
      {"05-turn-4.jpg",
       [](View& v, const Camera& c, const PrintedPages& p) {
         add_spread(v, c, p.book[2], p.book[3]);
         add_hand(v, c, hand_at({300, 70}, 196, 50, 34));
       }},
      {"06-book-44-45.jpg",
       [](View& v, const Camera& c, const PrintedPages& p) { add_spread(v, c, p.book[2], p.book[3]); }},
      {"07-letter.jpg",
       [](View& v, const Camera& c, const PrintedPages& p) {
         add_flat_sheet(v, c, p.letter, {-101, -146}, -0.03);
       }},
      {"08-lamp.jpg",
       [](View& v, const Camera& c, const PrintedPages& p) {
         add_flat_sheet(v, c, p.lamp, {-112, -150}, 0.024, 7);
       }},
      {"09-codes.jpg",
       [](View& v, const Camera& c, const PrintedPages& p) {
         add_flat_sheet(v, c, p.codes, {-104, -149}, 0.01);
       }},
  };
  return list;
}

cv::Mat shrunk(const cv::Mat& page, double share) {
  cv::Mat small;
  cv::resize(page, small, cv::Size(), share, share, cv::INTER_AREA);
  return small;
}

}  // namespace

std::optional<DemoTexts> read_demo_texts(const std::filesystem::path& folder, std::string& error) {
  DemoTexts texts;
  const std::pair<PageText*, const char*> files[] = {
      {&texts.book[0], "book-42.txt"}, {&texts.book[1], "book-43.txt"}, {&texts.book[2], "book-44.txt"},
      {&texts.book[3], "book-45.txt"}, {&texts.letter, "letter.txt"},   {&texts.lamp, "lamp.txt"},
      {&texts.codes, "codes.txt"},
  };
  for (const auto& [text, name] : files) {
    auto read = read_page_text(folder / name, error);
    if (!read) return std::nullopt;
    *text = std::move(*read);
  }
  return texts;
}

PrintedPages print_pages(const DemoTexts& texts, double px_per_mm) {
  PrintedPages pages;
  pages.px_per_mm = px_per_mm;
  for (size_t i = 0; i < 4; ++i) pages.book[i] = print_page(texts.book[i], book_page_style(i % 2 == 0), px_per_mm);
  pages.letter = print_page(texts.letter, sheet_style(), px_per_mm);
  pages.lamp = print_page(texts.lamp, sheet_style(), px_per_mm);
  pages.codes = print_page(texts.codes, sheet_style(), px_per_mm);
  cv::RNG random(4471);
  for (cv::Mat* page :
       {&pages.book[0], &pages.book[1], &pages.book[2], &pages.book[3], &pages.letter, &pages.lamp, &pages.codes})
    add_paper_grain(*page, px_per_mm, random);
  return pages;
}

PrintedPages shrink_pages(const PrintedPages& pages, double px_per_mm) {
  const double share = px_per_mm / pages.px_per_mm;
  if (share >= 1) return pages;
  PrintedPages small;
  small.px_per_mm = px_per_mm;
  for (size_t i = 0; i < 4; ++i) small.book[i] = shrunk(pages.book[i], share);
  small.letter = shrunk(pages.letter, share);
  small.lamp = shrunk(pages.lamp, share);
  small.codes = shrunk(pages.codes, share);
  return small;
}

std::array<cv::Point3d, 2> book_gutter() {
  const cv::Point2d bottom = kGutterTop + cv::Point2d(-std::sin(kBookAngle), std::cos(kBookAngle)) * kPageLength;
  return {cv::Point3d(kGutterTop.x, kGutterTop.y, kGutterHeight), cv::Point3d(bottom.x, bottom.y, kGutterHeight)};
}

const std::vector<std::string>& shot_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const auto& shot : shots()) list.push_back(shot.first);
    return list;
  }();
  return names;
}

cv::Mat take_shot(const std::string& name, const Camera& camera, const PrintedPages& pages, uint64_t seed) {
  cv::RNG same_desk(1912);
  View view = desk_view(desk_texture(camera.frame, camera.desk_scale(), same_desk));
  cv::RNG random(seed);
  for (const auto& [shot, arrange] : shots())
    if (shot == name) arrange(view, camera, pages);
  return expose(light_view(view, camera, desk_lamp()), random);
}

}  // namespace demo
