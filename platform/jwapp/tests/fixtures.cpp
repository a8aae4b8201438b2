// Rendering the generated pages and books: beds, perspective, light, hands, noise and JPEG loss.
#include "fixtures.h"

#include <opencv2/freetype.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace jwapp_test {
namespace {

// Any word drawn here becomes part of the expected text that render_page returns. The draw is by
// index over the whole list, so adding or moving words changes the pages that a given seed yields.
const char* const kWords[] = {"the",     "camera",  "reads",   "every",   "page",    "of",      "this",    "book",
                              "quickly", "and",     "turns",   "light",   "into",    "clean",   "text",    "under",
                              "morning", "window",  "paper",   "folded",  "river",   "stone",   "garden",  "letter",
                              "number",  "market",  "yellow",  "silver",  "history", "people",  "travel",  "simple",
                              "winter",  "summer",  "station", "printed", "machine", "record",  "studio",  "harbour",
                              "village", "careful", "bright",  "second",  "little",  "between", "journey", "answer"};

// Each thread loads a face of its own on first use and keeps it, because one FreeType face must
// not be used by several threads at once. The font file has to be installed at this path.
cv::Ptr<cv::freetype::FreeType2> font() {
  thread_local cv::Ptr<cv::freetype::FreeType2> face = [] {
    auto f = cv::freetype::createFreeType2();
    f->loadFontData("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 0);
    return f;
  }();
  return face;
}

}  // namespace

// The plain beds draw one shade from the generator while wood and checker draw none, so what a
// caller draws afterwards depends on the bed too. Colours are in OpenCV's blue, green, red order.
cv::Mat bed_picture(cv::Size size, Bed bed, std::mt19937& random) {
  cv::Mat out(size, CV_8UC3);
  std::uniform_int_distribution<int> shade(-8, 8);
  switch (bed) {
    case Bed::dark: out.setTo(cv::Scalar(28 + shade(random), 26, 30)); break;
    case Bed::gray: out.setTo(cv::Scalar(110, 112, 108 + shade(random))); break;
    case Bed::green: out.setTo(cv::Scalar(60, 120 + shade(random), 50)); break;
    case Bed::light: out.setTo(cv::Scalar(178, 182, 186 + shade(random))); break;
    case Bed::wood:
      for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
          // The inner sine pushes the stripes sideways as y grows, so they waver. The result stays
          // within 0 to 1, which keeps the channels below at 65, 110 and 155 at most, inside a
          // byte.
          double grain = std::sin(x * 0.05 + 6 * std::sin(y * 0.01)) * 0.5 + 0.5;
          out.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(40 + 25 * grain), uchar(75 + 35 * grain), uchar(110 + 45 * grain));
        }
      break;
    // Squares are 40 pixels wide: at x = 45, y = 10 the indices 1 and 0 add up to an odd number,
    // which takes the darker colour.
    case Bed::checker:
      for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
          out.at<cv::Vec3b>(y, x) = ((x / 40 + y / 40) % 2) ? cv::Vec3b(70, 70, 75) : cv::Vec3b(140, 135, 130);
      break;
  }
  return out;
}

namespace {

// The gain is 1 at a random point of the picture and falls in a straight line with distance. No
// pixel is farther away than the diagonal, so the gain never drops below 0.55.
void add_light(cv::Mat& picture, std::mt19937& random) {
  std::uniform_real_distribution<double> where(0, 1);
  cv::Point2d centre(where(random) * picture.cols, where(random) * picture.rows);
  double reach = std::hypot(picture.cols, picture.rows);
  cv::Mat gain(picture.size(), CV_32F);
  for (int y = 0; y < picture.rows; ++y)
    for (int x = 0; x < picture.cols; ++x)
      gain.at<float>(y, x) = float(1.0 - 0.45 * std::hypot(x - centre.x, y - centre.y) / reach);
  // Mat::mul works element by element and needs equal channel counts, so the single gain plane is
  // repeated for the three colours.
  cv::Mat gain3, as_float;
  cv::merge(std::vector<cv::Mat>{gain, gain, gain}, gain3);
  picture.convertTo(as_float, CV_32FC3);
  as_float = as_float.mul(gain3);
  as_float.convertTo(picture, CV_8UC3);
}

// A hand: palm outside the page, two fingers reaching over the chosen side.
void add_hand_at(cv::Mat& picture, const std::array<cv::Point2f, 4>& corners, bool left, std::mt19937& random) {
  // Corners run top left, top right, bottom right, bottom left, the order place_page and
  // render_spread fill them in.
  cv::Point2f top = left ? corners[0] : corners[1], bottom = left ? corners[3] : corners[2];
  std::uniform_real_distribution<float> along(0.35f, 0.65f);
  cv::Point2f at = top + (bottom - top) * along(random);
  float direction = left ? 1.f : -1.f;
  // All sizes of the hand follow from a twentieth of the page's side. For a side of 800 pixels the
  // unit is 40: the palm's centre lies 128 pixels outside with a half width of 120, so the palm
  // ends 8 pixels short of the page.
  float unit = std::hypot(bottom.x - top.x, bottom.y - top.y) / 20;
  const cv::Scalar skin(120, 160, 215), shadow(20, 20, 20);
  cv::ellipse(picture, at + cv::Point2f(-direction * 3.2f * unit, 0), cv::Size(int(3 * unit), int(2.6 * unit)), 0, 0,
              360, skin, cv::FILLED, cv::LINE_AA);
  for (int finger = 0; finger < 2; ++finger) {
    // The fingers start one unit outside the side and end 1.2 units inside it, 0.8 units above and
    // below the chosen point, so they do cover part of the page.
    cv::Point2f base = at + cv::Point2f(-direction * unit, (finger - 0.5f) * 1.6f * unit);
    cv::Point2f tip = base + cv::Point2f(direction * 2.2f * unit, 0);
    // The shadow goes first, wider and moved by (2, 3), so that the finger painted over it leaves
    // a dark rim at the lower right.
    cv::line(picture, base + cv::Point2f(2, 3), tip + cv::Point2f(2, 3), shadow, int(0.9 * unit), cv::LINE_AA);
    cv::line(picture, base, tip, skin, int(0.8 * unit), cv::LINE_AA);
  }
}

void add_hand(cv::Mat& picture, const std::array<cv::Point2f, 4>& corners, std::mt19937& random) {
  std::uniform_int_distribution<int> which(0, 1);
  add_hand_at(picture, corners, which(random) == 0, random);
}

// Moves and if need be shrinks the corners so the whole page lies inside the frame with a
// small margin: a page cut off by the frame has no corners to find.
void fit_inside(std::array<cv::Point2f, 4>& corners, cv::Size frame) {
  const float margin = 0.03f * std::min(frame.width, frame.height);
  cv::Rect2f box = cv::boundingRect(std::vector<cv::Point2f>(corners.begin(), corners.end()));
  float room_w = frame.width - 2 * margin, room_h = frame.height - 2 * margin;
  // The 1 in the list means a page is never enlarged. One factor for both directions, followed by
  // a plain shift, keeps the perspective shape that the corners already have.
  float shrink = std::min({1.f, room_w / box.width, room_h / box.height});
  cv::Point2f centre(box.x + box.width / 2, box.y + box.height / 2);
  for (auto& p : corners) p = centre + (p - centre) * shrink;
  // Shrinking about the centre has moved the box's sides, so the shift has to be worked out from a
  // fresh box.
  box = cv::boundingRect(std::vector<cv::Point2f>(corners.begin(), corners.end()));
  // The first term pushes right when the box starts before the margin, the second pushes left when
  // it ends past it. With a margin of 24 and a box from -10 to 490 in a frame 1000 wide, the shift
  // is 34 to the right.
  cv::Point2f shift(std::max(0.f, margin - box.x) - std::max(0.f, box.x + box.width - (frame.width - margin)),
                    std::max(0.f, margin - box.y) - std::max(0.f, box.y + box.height - (frame.height - margin)));
  for (auto& p : corners) p += shift;
}

}  // namespace

// The returned text and rule rows are recorded while drawing, so they hold what is on the image
// and can serve as the truth for reading and flattening it.
Page render_page(const PageStyle& style, std::mt19937& random) {
  Page page;
  page.image = cv::Mat(style.size, CV_8UC3, cv::Scalar(236, 240, 242));
  // The distribution includes its upper bound, hence the minus one.
  std::uniform_int_distribution<int> pick(0, int(std::size(kWords)) - 1);
  const int margin = style.size.width / 10;
  // Truncated to whole pixels: a font height of 24 gives 45 rows between ruled lines and 38
  // between plain ones.
  const int line_step = int(style.font_height * (style.ruled ? 1.9 : 1.6));
  int top = margin;
  if (style.colour_picture) {
    cv::rectangle(page.image, cv::Rect(margin, margin, style.size.width / 3, style.size.height / 6),
                  cv::Scalar(40, 90, 200), cv::FILLED);
    // The circle is centred on the rectangle's middle row, and its radius, a fourteenth of the
    // height, is less than half the rectangle's height, so the text can start below both.
    cv::circle(page.image, {margin + style.size.width / 2, margin + style.size.height / 12}, style.size.height / 14,
               cv::Scalar(180, 120, 30), cv::FILLED);
    top += style.size.height / 6 + line_step;
  }
  std::ostringstream text;
  // y is the baseline of the line, so the first one lies a font height below the top to leave room
  // for the letters.
  for (int y = top + style.font_height; y < style.size.height - margin; y += line_step) {
    std::string line;
    for (;;) {
      std::string word = kWords[pick(random)];
      std::string longer = line.empty() ? word : line + " " + word;
      int baseline = 0;
      cv::Size extent = font()->getTextSize(longer, style.font_height, -1, &baseline);
      // The word that made the line too wide is dropped, not carried over; the next line starts
      // with a new draw. That keeps the recorded text equal to the drawn text.
      if (extent.width > style.size.width - 2 * margin) break;
      line = longer;
    }
    font()->putText(page.image, line, {margin, y}, style.font_height, cv::Scalar(25, 25, 25), -1, cv::LINE_AA, true);
    text << line << '\n';
    if (style.ruled) {
      int rule = y + int(style.rule_drop * style.font_height);
      // This blue lies within the range rule_fits looks for, while the near-black print and the
      // pale paper fall outside it. Change the colour and the range together.
      cv::line(page.image, {margin / 2, rule}, {style.size.width - margin / 2, rule}, cv::Scalar(200, 60, 20), 2,
               cv::LINE_AA);
      page.rules.push_back(rule);
    }
  }
  page.text = text.str();
  return page;
}

// Layers are added in the order a camera would meet them: bed, page, hand, light, sensor noise,
// JPEG loss. The corners are fixed before the hand is drawn, since it reaches from one of the
// page's sides.
Scene place_page(const cv::Mat& page, const SceneStyle& style, std::mt19937& random) {
  Scene scene;
  scene.picture = bed_picture(style.frame, style.bed, random);
  double aspect = double(page.cols) / page.rows;
  double area = style.page_share * style.frame.area();
  // These two give w * h = area at the page's own aspect: with an aspect of 0.76 and an area of
  // 760000, h is 1000 and w is 760. Perspective and fit_inside may still change the share that is
  // seen.
  double h = std::sqrt(area / aspect), w = h * aspect;
  std::uniform_real_distribution<double> jitter(-1, 1);
  cv::Point2d centre(style.frame.width / 2.0 + jitter(random) * (style.frame.width - w) * 0.2,
                     style.frame.height / 2.0 + jitter(random) * (style.frame.height - h) * 0.2);
  double angle = style.tilt_degrees * CV_PI / 180;
  // The page is tilted out of the bed plane and seen by a camera above the frame centre
  // (focal length 1.2 frame widths, one bed unit one pixel), so the perspective is a real one.
  std::uniform_real_distribution<double> tilt(-style.perspective, style.perspective);
  const double ax = tilt(random) * CV_PI / 180, ay = tilt(random) * CV_PI / 180;
  const double f = 1.2 * style.frame.width;
  const cv::Point2d frame_centre(style.frame.width / 2.0, style.frame.height / 2.0);
  const cv::Point2d offsets[4] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
  for (int i = 0; i < 4; ++i) {
    cv::Point2d o = offsets[i];
    cv::Point2d r(o.x * std::cos(angle) - o.y * std::sin(angle), o.x * std::sin(angle) + o.y * std::cos(angle));
    // The corner is turned about the x axis and then about the y axis. Positive z points towards
    // the camera.
    double y1 = r.y * std::cos(ax), z1 = r.y * std::sin(ax);
    double x2 = r.x * std::cos(ay) + z1 * std::sin(ay), z2 = -r.x * std::sin(ay) + z1 * std::cos(ay);
    cv::Point2d on_bed = centre - frame_centre + cv::Point2d(x2, y1);
    // The camera stands f above the bed, so a point on the bed keeps its place and a raised one
    // moves away from the frame centre: with f = 1200 and z2 = 100 by a factor of 1200 / 1100,
    // about 1.09.
    scene.corners[i] = cv::Point2f(frame_centre + on_bed * (f / (f - z2)));
  }
  fit_inside(scene.corners, style.frame);
  // The same corner order as in scene.corners; the transform pairs them by index.
  cv::Point2f source[4] = {{0, 0}, {float(page.cols), 0}, {float(page.cols), float(page.rows)}, {0, float(page.rows)}};
  cv::Mat transform = cv::getPerspectiveTransform(source, scene.corners.data());
  cv::Mat warped, mask;
  // Outside the page the border is black, so a pixel on the edge comes out already weighted by how
  // much of it the page covers. The blend below relies on that.
  cv::warpPerspective(page, warped, transform, style.frame, cv::INTER_AREA, cv::BORDER_CONSTANT);
  cv::warpPerspective(cv::Mat(page.size(), CV_8U, cv::Scalar(255)), mask, transform, style.frame, cv::INTER_LINEAR);
  // Anti-aliased edge: blend by the warped coverage.
  scene.picture.forEach<cv::Vec3b>([&](cv::Vec3b& p, const int* pos) {
    float a = mask.at<uchar>(pos[0], pos[1]) / 255.f;
    if (a <= 0) return;
    const cv::Vec3b& q = warped.at<cv::Vec3b>(pos[0], pos[1]);
    // Only the bed is weighted here, as q already carries its share. With half coverage, a bed of
    // 100 and paper of 240, q is 120 and the result 50 + 120 = 170; multiplying q by a again would
    // draw a dark outline.
    for (int c = 0; c < 3; ++c) p[c] = cv::saturate_cast<uchar>(p[c] * (1 - a) + q[c]);
  });
  if (style.hand) add_hand(scene.picture, scene.corners, random);
  if (style.uneven_light) add_light(scene.picture, random);
  if (style.noise > 0) {
    // Signed 16-bit values hold negative noise and sums past 255; clipping happens once, on the
    // way back to bytes. cv::randn draws from OpenCV's own generator, so the same seed in random
    // does not by itself repeat the noise.
    cv::Mat noise(scene.picture.size(), CV_16SC3);
    cv::randn(noise, 0, style.noise);
    cv::Mat as16;
    scene.picture.convertTo(as16, CV_16SC3);
    as16 += noise;
    as16.convertTo(scene.picture, CV_8UC3);
  }
  if (style.jpeg_quality > 0) scene.picture = jpeg_round_trip(scene.picture, style.jpeg_quality);
  return scene;
}

// Bed, light and hand all follow from i modulo 6, so each bed comes with a fixed pairing: 0 is
// dark with both light and hand, 1 is gray with neither, 2 is wood with light only. The rest is
// drawn at random. i must not be negative, as it picks from an array.
SceneStyle varied_style(int i, std::mt19937& random) {
  SceneStyle style;
  const Bed beds[] = {Bed::dark, Bed::gray, Bed::wood, Bed::checker, Bed::green, Bed::light};
  style.bed = beds[i % 6];
  std::uniform_real_distribution<double> unit(0, 1);
  style.page_share = 0.35 + 0.35 * unit(random);
  style.tilt_degrees = (unit(random) - 0.5) * 24;
  style.perspective = 12 * unit(random);
  style.uneven_light = i % 2 == 0;
  style.hand = i % 3 == 0;
  style.noise = 3 + 4 * unit(random);
  style.jpeg_quality = 70 + int(20 * unit(random));
  return style;
}

Spread render_spread(const SpreadStyle& style, std::mt19937& random) {
  PageStyle page_style;
  page_style.size = {760, 1000};
  page_style.ruled = true;
  page_style.font_height = 24;
  Spread spread;
  spread.left = render_page(page_style, random);
  spread.right = render_page(page_style, random);
  const double page_w = page_style.size.width, page_h = page_style.size.height;
  // Curl model: along the page (s from the gutter, 0..page width) the paper rises from
  // the binding, peaks and falls to the bed at the outer edge; it is inextensible, so the
  // horizontal position follows from integrating the slope.
  const double lift = style.curl * page_w;
  // The height is zero at both ends. The exponential gives the steep rise at the binding and the
  // power the long fall; the peak is about 0.78 of lift, near u = 0.11.
  auto height_at = [&](double u) {  // u: 0 at the gutter, 1 at the outer edge (flat part)
    return lift * std::pow(1 - u, 1.6) * (1 - std::exp(-u / 0.04));
  };
  const int n = 4000;
  std::vector<double> xs(n + 1), zs(n + 1);
  {
    double x = 0;
    for (int i = 0; i <= n; ++i) {
      double s = page_w * i / n;
      zs[i] = height_at(s / page_w);
      if (i > 0) {
        double dz = zs[i] - zs[i - 1], ds = page_w / n;
        // A step of paper ds that climbs by dz advances by the other leg of the triangle. At the
        // gutter the slope starts near curl / 0.04, which is 2.5 for a curl of 0.1, so dz exceeds
        // ds; the clamp then holds x still, as if the paper stood upright.
        x += std::sqrt(std::max(0.0, ds * ds - dz * dz));
      }
      xs[i] = x;
    }
  }
  const double half_book = xs[n];
  // Before any move, turn or lean, the book's bed outline takes up at most 85 % of the frame in
  // both directions.
  const double scale = 0.85 * std::min(style.frame.width / (2 * half_book), style.frame.height / page_h);
  // f / camera_z equals scale, so a page pixel at bed height covers scale picture pixels, and
  // higher paper covers more.
  const double f = style.camera_height * page_w * scale;  // focal length in picture pixels
  const double camera_z = style.camera_height * page_w;   // camera above the bed, page pixels
  const double cx = style.frame.width / 2.0, cy = style.frame.height / 2.0;
  const double page_height = page_h * scale;  // the gutter lies on the bed
  // The camera stays over the frame centre; the book is turned about its gutter (the right
  // page recedes), leaned on the bed and moved up or down until the wanted share of the page
  // height lies outside the frame. Book points are (X across from the gutter, Y down the
  // page, Z above the bed); the book's move is kept in its own leaned axes.
  const double turn = style.turn_degrees * CV_PI / 180, lean = style.lean_degrees * CV_PI / 180;
  const double cos_turn = std::cos(turn), sin_turn = std::sin(turn);
  const double cos_lean = std::cos(lean), sin_lean = std::sin(lean);
  double move = 0;  // picture rows, at the bed
  // Taking off the gap above the page brings its top to the frame's edge, and the rest pushes it
  // out. In a frame 1200 high with a page of 1000 and a cut of 0.05, the move is -(100 + 50),
  // which puts the top at row -50.
  if (style.cut_top > 0) move -= cy - page_height / 2 + style.cut_top * page_height;
  if (style.cut_bottom > 0) move += style.frame.height - (cy + page_height / 2) + style.cut_bottom * page_height;
  // Split along the leaned axes so that, once project turns them back, the book moves straight up
  // or down in the picture and not sideways.
  const cv::Point2d shift(move * sin_lean * camera_z / f, move * cos_lean * camera_z / f);  // page pixels
  auto turned = [&](double x, double z) {
    return cv::Point2d(x * cos_turn + z * sin_turn, z * cos_turn - x * sin_turn);
  };
  auto project = [&](double x, double y, double z) {
    const cv::Point2d xz = turned(x, z);
    const cv::Point2d seen = (cv::Point2d(xz.x, y - page_h / 2) + shift) * (f / (camera_z - xz.y));
    return cv::Point2f(float(cx + cos_lean * seen.x - sin_lean * seen.y),
                       float(cy + sin_lean * seen.x + cos_lean * seen.y));
  };
  // Per page, how far from the camera's axis (picture pixels, unleaned) each position along
  // the page is seen, and its height after the turn; a part hidden behind the curl is skipped.
  struct Side {
    // Entry i belongs to the paper position page_w * i / n, counted from the gutter.
    std::vector<double> reach, height;
  } sides[2];
  for (int side = 0; side < 2; ++side) {
    const double sign = side == 0 ? -1 : 1;
    sides[side].reach.resize(n + 1);
    sides[side].height.resize(n + 1);
    for (int i = 0; i <= n; ++i) {
      const cv::Point2d xz = turned(sign * xs[i], zs[i]);
      // The sign makes reach grow outwards on both pages, so one search serves left and right.
      sides[side].reach[i] = sign * f * (xz.x + shift.x) / (camera_z - xz.y);
      sides[side].height[i] = xz.y;
      // The running maximum keeps reach in ascending order, which the binary search below needs. A
      // stretch hidden behind the curl becomes a flat run that the search passes over.
      if (i > 0) sides[side].reach[i] = std::max(sides[side].reach[i], sides[side].reach[i - 1]);
    }
  }
  const double gutter_reach = f * shift.x / camera_z;
  spread.picture = bed_picture(style.frame, style.bed, random);
  cv::Mat map_x(style.frame, CV_32F, cv::Scalar(-1)), map_y(style.frame, CV_32F, cv::Scalar(-1));
  cv::Mat shade(style.frame, CV_32F, cv::Scalar(1));
  cv::Mat which(style.frame, CV_8U, cv::Scalar(0));
  // The picture is built backwards, from each frame pixel to the page point seen there, so no
  // holes appear. Rows are written by one thread each and nothing random is drawn, so the split
  // into threads does not change the result.
  cv::parallel_for_(cv::Range(0, style.frame.height), [&](const cv::Range& rows) {
    for (int py = rows.start; py < rows.end; ++py)
      for (int px = 0; px < style.frame.width; ++px) {
        const double a = px + 0.5 - cx, b = py + 0.5 - cy;
        // Undoes the lean that project applies, giving distances along the book's own axes.
        const double wx = cos_lean * a + sin_lean * b, wy = cos_lean * b - sin_lean * a;
        const bool left = wx < gutter_reach;
        const Side& page = sides[left ? 0 : 1];
        const double dx = left ? -wx : wx;
        auto it = std::lower_bound(page.reach.begin(), page.reach.end(), dx);
        // Beyond the outer edge of the page; which stays 0 and the bed shows through.
        if (it == page.reach.end()) continue;
        // The step before i is read next, so i starts at 1 even when the pixel falls exactly on
        // the gutter.
        int i = std::max(1, int(it - page.reach.begin()));
        // How far the pixel lies between two samples: reaches of 100.0 and 100.2 with dx = 100.05
        // give t = 0.25, and with i = 2001 on a page 760 wide s is about 380.05. The small floor
        // avoids dividing by zero on a flat run.
        double t = (dx - page.reach[i - 1]) / std::max(1e-9, page.reach[i] - page.reach[i - 1]);
        double s = page_w * (i - 1 + t) / n;
        double z = page.height[i - 1] + t * (page.height[i] - page.height[i - 1]);
        double slope = (zs[i] - zs[i - 1]) / (page_w / n);
        // The inverse of the vertical part of project at paper height z; a change to one has to be
        // made in the other.
        double y = (wy * (camera_z - z) / f - shift.y) + page_h / 2;
        if (y < 0 || y >= page_h) continue;
        // s counts from the gutter, which is the right edge of the left page, so that page is read
        // from its far side.
        map_x.at<float>(py, px) = float(left ? page_w - s : s);
        map_y.at<float>(py, px) = float(y);
        // Flat paper keeps full brightness, a slope of 0.5 gives about 0.87, and no slope goes
        // below 0.55. The slope is squared, so rising and falling paper darken alike.
        shade.at<float>(py, px) = float(0.55 + 0.45 / std::sqrt(1 + slope * slope * 4));
        which.at<uchar>(py, px) = left ? 1 : 2;
      }
  });
  cv::Mat left_view, right_view;
  cv::remap(spread.left.image, left_view, map_x, map_y, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  cv::remap(spread.right.image, right_view, map_x, map_y, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  spread.picture.forEach<cv::Vec3b>([&](cv::Vec3b& p, const int* pos) {
    uchar side = which.at<uchar>(pos[0], pos[1]);
    if (side == 0) return;
    const cv::Vec3b& q = side == 1 ? left_view.at<cv::Vec3b>(pos[0], pos[1]) : right_view.at<cv::Vec3b>(pos[0], pos[1]);
    float k = shade.at<float>(pos[0], pos[1]);
    for (int c = 0; c < 3; ++c) p[c] = cv::saturate_cast<uchar>(q[c] * k);
  });
  spread.gutter = {project(0, 0, 0), project(0, page_h, 0)};
  // The width of the paper laid flat, not the narrower width seen when the page curls.
  spread.page_width = float(page_w * scale);
  spread.page_height = float(page_height);
  // The outer edges lie flat on the book's bed.
  spread.corners = {project(-xs[n], 0, 0), project(xs[n], 0, 0), project(xs[n], page_h, 0), project(-xs[n], page_h, 0)};
  if (style.hands) {
    add_hand_at(spread.picture, spread.corners, true, random);
    add_hand_at(spread.picture, spread.corners, false, random);
  }
  if (style.uneven_light) add_light(spread.picture, random);
  // A leaned gutter has a different x at each end, so this is its middle.
  spread.gutter_x = (spread.gutter[0].x + spread.gutter[1].x) / 2;
  spread.picture = jpeg_round_trip(spread.picture, 88);
  return spread;
}

// Exactly one of the two cuts is set, since the conditional picks the field that is assigned. The
// draws share one generator, so adding or moving one changes the styles that follow for the same
// seed.
SpreadStyle drawn_cut_spread_style(std::mt19937& random) {
  auto uniform = [&](double from, double to) { return std::uniform_real_distribution<double>(from, to)(random); };
  auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
  SpreadStyle style;
  style.lean_degrees = uniform(-4, 4);
  (chance(0.5) ? style.cut_top : style.cut_bottom) = uniform(0.01, 0.05);
  // The cast needs the values of Bed to run from 0 to 5 without gaps; a new bed is not drawn until
  // the bound is raised.
  style.bed = Bed(std::uniform_int_distribution<int>(0, 5)(random));
  style.hands = chance(0.4);
  if (chance(0.3)) style.turn_degrees = (chance(0.5) ? 1 : -1) * uniform(4, 15);
  style.curl = uniform(0.08, 0.16);
  style.uneven_light = chance(0.4);
  return style;
}

cv::Mat jpeg_round_trip(const cv::Mat& picture, int quality) {
  std::vector<uchar> bytes;
  cv::imencode(".jpg", picture, bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
  return cv::imdecode(bytes, cv::IMREAD_COLOR);
}

// Returns empty text when tesseract fails or is not installed, which character_error_rate scores
// as 1 against any real text. The picture and text files stay in the scratch folder.
std::string ocr(const cv::Mat& image, const std::string& scratch_folder) {
  static std::atomic<int> counter{0};
  // The atomic counter gives calls from several threads separate files. It starts at 0 in every
  // process, so processes running side by side need folders of their own.
  std::string stem = scratch_folder + "/ocr_" + std::to_string(counter++);
  cv::imwrite(stem + ".png", image);
  // The quotes let the path hold spaces, but it must not hold a single quote. Tesseract adds .txt
  // to the second name itself, and mode 6 reads the image as one block of text.
  std::string command = "tesseract '" + stem + ".png' '" + stem + "' -l eng --psm 6 >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(stem + ".txt");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The edit distance divided by the length of the truth, so extra recognised text can take it above
// 1. For cat read as cut it is one change in three, about 0.33.
double character_error_rate(const std::string& truth, const std::string& recognised) {
  auto normalise = [](const std::string& s) {
    std::string out;
    for (char c : s) {
      bool space = std::isspace(static_cast<unsigned char>(c));
      // A run of spaces and line breaks counts as one space and leading ones vanish, so a
      // different line layout is not an error.
      if (space) {
        if (!out.empty() && out.back() != ' ') out += ' ';
      } else {
        out += c;
      }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  };
  std::string a = normalise(truth), b = normalise(recognised);
  std::vector<int> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = int(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // One row stands in for the whole table: diagonal keeps the value from the previous row that
    // the loop is about to overwrite.
    int diagonal = row[0];
    row[0] = int(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      int next = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = row[j];
      row[j] = next;
    }
  }
  // An empty truth gives 1 whatever was recognised, which also avoids dividing by zero.
  return a.empty() ? 1.0 : double(row[b.size()]) / a.size();
}

namespace {

// bend is the largest distance of the rule from its fitted line as a share of the page height;
// tilt is the slope of that line, positive when it falls to the right.
struct RuleFit {
  int top;
  double bend, tilt;
};

// Each blue rule spanning at least half the page, top to bottom, with a line fitted along it.
std::vector<RuleFit> rule_fits(const cv::Mat& page) {
  cv::Mat blue;
  cv::inRange(page, cv::Scalar(120, 0, 0), cv::Scalar(255, 140, 110), blue);
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(blue, labels, stats, centroids);
  std::vector<RuleFit> fits;
  // Label 0 is the background.
  for (int label = 1; label < count; ++label) {
    if (stats.at<int>(label, cv::CC_STAT_WIDTH) < page.cols / 2) continue;
    std::vector<cv::Point2f> trace;
    const int x0 = stats.at<int>(label, cv::CC_STAT_LEFT), w = stats.at<int>(label, cv::CC_STAT_WIDTH);
    const int y0 = stats.at<int>(label, cv::CC_STAT_TOP), h = stats.at<int>(label, cv::CC_STAT_HEIGHT);
    // A twentieth is left off at each end, where a rule may be ragged: one 700 pixels wide loses
    // 35 on either side.
    for (int x = x0 + w / 20; x < x0 + w - w / 20; x += 4) {
      // The mean row of the stroke in this column gives its centre to a fraction of a pixel. Only
      // pixels with this label count, as other blue marks may lie in the same box.
      double sum = 0;
      int n = 0;
      for (int y = y0; y < y0 + h; ++y)
        if (labels.at<int>(y, x) == label) sum += y, ++n;
      if (n) trace.emplace_back(float(x), float(sum / n));
    }
    if (trace.size() < 20) continue;
    cv::Vec4f line;
    cv::fitLine(trace, line, cv::DIST_L2, 0, 0.01, 0.01);
    double worst = 0;
    for (auto p : trace) {
      // fitLine gives a direction of length 1 and a point on the line, so this cross product is
      // the distance itself. Being 3 pixels off on a page of 1000 rows gives 0.003.
      const double d = std::abs((p.x - line[2]) * line[1] - (p.y - line[3]) * line[0]);
      worst = std::max(worst, d / page.rows);
    }
    // The ratio is the same whichever way along the rule the fitted direction points.
    fits.push_back({y0, worst, double(line[1] / line[0])});
  }
  // Labels do not promise an order from top to bottom, so the callers' order comes from this sort.
  std::sort(fits.begin(), fits.end(), [](const RuleFit& a, const RuleFit& b) { return a.top < b.top; });
  return fits;
}

}  // namespace

// A rule that is too short, broken up or off colour is left out, so a position here need not match
// the same position in Page::rules; compare the counts first.
std::vector<double> rule_bends(const cv::Mat& page) {
  std::vector<double> result;
  for (const RuleFit& fit : rule_fits(page)) result.push_back(fit.bend);
  return result;
}

// For the same page the entries line up with those of rule_bends, as both come from rule_fits.
std::vector<double> rule_tilts(const cv::Mat& page) {
  std::vector<double> result;
  for (const RuleFit& fit : rule_fits(page)) result.push_back(fit.tilt);
  return result;
}

}  // namespace jwapp_test
