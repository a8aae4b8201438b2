// Ray-tracing phone photos of books and sheets: page contents, the book's surfaces, the
// camera, light, hands and the camera's own blur, noise and compression.
#include "phone_photo.h"

#include "pinhole_camera.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/freetype.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

namespace jwapp_test {
namespace {

// Draws page pictures with known words, traces a ray for each photo pixel against a book or sheet
// held as a height profile, then adds hand, blur, noise and compression, so each photo comes with
// its true outlines, shown paper and text. A style fixes the scene; render_phone_photo builds book
// and camera, traces light and page positions, and multiplies the print in. One random generator
// runs through print, light, hand and grain, so adding or reordering a draw changes what follows.
// Page 0 is the left page and 1 the right; a single sheet uses index 1.
const char* const kWords[] = {
    "orchard", "lantern", "meadow", "copper",  "thunder", "quiet",  "narrow", "ladder",  "signal",  "pocket",
    "harvest", "castle",  "shadow", "engine",  "mirror",  "velvet", "canvas", "saddle",  "marble",  "timber",
    "compass", "anchor",  "valley", "blanket", "kettle",  "forest", "ribbon", "harbor",  "pillow",  "winter",
    "candle",  "planet",  "basket", "feather", "garden",  "island", "jacket", "kitchen", "library", "morning",
    "needle",  "ocean",   "pepper", "rabbit",  "silver",  "tunnel", "violet", "window",  "yellow",  "zephyr",
    "across",  "before",  "during", "toward",  "under",   "within", "always", "never",   "often",   "gently"};

// The distribution includes both its ends, hence the last index as the upper one: 60 words give 0
// to 59.
const char* word(std::mt19937& random) {
  return kWords[std::uniform_int_distribution<int>(0, int(std::size(kWords)) - 1)(random)];
}

// The values index the font files in face(), so the order here and there must stay the same.
enum class Face {
  serif,
  serif_bold,
  sans
};

cv::Ptr<cv::freetype::FreeType2> face(Face which) {
  static const char* const files[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                      "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
                                      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
  // Each thread loads a face on first use and keeps it, so threads share no FreeType object and
  // the many width measurements of a page do not read the font file again.
  thread_local std::array<cv::Ptr<cv::freetype::FreeType2>, 3> faces;
  auto& f = faces[int(which)];
  if (!f) {
    f = cv::freetype::createFreeType2();
    f->loadFontData(files[int(which)], 0);
  }
  return f;
}

// Channels run blue, green, red as OpenCV stores them: the paper has more red than blue, which
// makes it a warm white.
const cv::Scalar kPaper(226, 236, 241), kInk(30, 28, 26);

// A word printed on a page and its box in page pixels.
struct Word {
  std::string text;
  cv::Rect box;
};
using PrintLine = std::vector<Word>;

std::string text_of(const PrintLine& line) {
  std::string text;
  for (const Word& w : line) text += (text.empty() ? "" : " ") + w.text;
  return text;
}

// A thickness of -1 measures filled glyphs, the way set_line draws them; the baseline is taken
// because the call wants somewhere to put it, and is dropped.
int text_width(Face which, const std::string& text, int font) {
  int baseline = 0;
  return face(which)->getTextSize(text, font, -1, &baseline).width;
}

// The words of a line set from x on the baseline y, each with its box.
PrintLine set_line(cv::Mat& image, const std::vector<std::string>& words, Face which, int font, int x, int y) {
  PrintLine line;
  std::string before;
  for (const std::string& w : words) {
    // Measured from the whole text before the word, space included, rather than summed word by
    // word: rounding does not pile up along the line and the boxes follow the text, which is drawn
    // below as one string.
    const int left = x + (before.empty() ? 0 : text_width(which, before + " ", font));
    before += (before.empty() ? "" : " ") + w;
    // The box is one font height tall, four fifths of it above the baseline and the rest below for
    // descenders: font 40 on baseline 100 gives rows 68 to 108.
    line.push_back({w, cv::Rect(left, y - int(0.8 * font), x + text_width(which, before, font) - left, font)});
  }
  // The last argument makes y the baseline; with false it would be the top of the text and the
  // boxes would sit a line too high.
  face(which)->putText(image, before, {x, y}, font, kInk, -1, cv::LINE_AA, true);
  return line;
}

struct PageContent {
  cv::Mat image;
  std::vector<PrintLine> lines;
};

// Lines of words filling the block from top down; returns the y below the last line.
int write_prose(cv::Mat& image, std::vector<PrintLine>& lines, cv::Rect block, int font, std::mt19937& random) {
  const int step = int(font * 1.45);
  int y = block.y + font;
  // Only the baseline has to lie within the block, so the last line's descenders may hang below
  // it. Font 40 gives a step of 58 pixels.
  for (; y < block.y + block.height; y += step) {
    std::vector<std::string> words;
    std::string line;
    for (;;) {
      const std::string next = word(random);
      // The word that no longer fits is thrown away and the next line starts with a fresh one, so
      // the recorded words are exactly those drawn.
      if (text_width(Face::serif, line.empty() ? next : line + " " + next, font) > block.width) break;
      line += (line.empty() ? "" : " ") + next;
      words.push_back(next);
    }
    lines.push_back(set_line(image, words, Face::serif, font, block.x, y));
  }
  return y;
}

// A ruled table drawn upright on a canvas as wide as the page is tall, then laid on its side:
// its rows run down the page.
PageContent sideways_table(cv::Size page, int font, std::mt19937& random) {
  // Rows take the page's width and columns its height, so the quarter turn at the end gives a
  // picture of the page's size.
  cv::Mat canvas(page.width, page.height, CV_8UC3, kPaper);
  std::vector<PrintLine> rows;
  const int margin_x = page.height / 9, margin_y = page.width / 8;
  const int columns = std::uniform_int_distribution<int>(4, 5)(random);
  const int cell_width = (canvas.cols - 2 * margin_x) / columns;
  const int step = int(font * 1.9);
  int y = margin_y + font;
  auto rule = [&](int at, int thickness) {
    cv::line(canvas, {margin_x, at}, {canvas.cols - margin_x, at}, kInk, thickness, cv::LINE_AA);
  };
  rule(margin_y - font / 2, 3);
  for (int row = 0; y < canvas.rows - margin_y; ++row, y += step) {
    PrintLine cells;
    for (int c = 0; c < columns; ++c) {
      std::string entry =
          c == 0 ? std::string(word(random)) : std::to_string(std::uniform_int_distribution<int>(10, 9999)(random));
      // The header replaces an entry already drawn from the generator, so its cells spend those
      // draws as well; skipping them for row 0 would change all the later numbers of the photo.
      if (row == 0) entry = c == 0 ? "item" : std::string(word(random));
      const PrintLine cell =
          set_line(canvas, {entry}, row == 0 ? Face::serif_bold : Face::sans, font, margin_x + c * cell_width, y);
      cells.push_back(cell.front());
    }
    rows.push_back(cells);
    if (row == 0) rule(y + font / 2, 2);
  }
  // The loop leaves y one step past the last row, so a step is taken back: with font 40 and step
  // 76, a last baseline of 900 leaves y at 976 and puts the rule at 920.
  rule(y - step + font / 2, 3);
  PageContent content;
  cv::rotate(canvas, content.image, cv::ROTATE_90_CLOCKWISE);
  // A point (x, y) of the canvas lands at (canvas rows - 1 - y, x) on the page.
  for (PrintLine row : rows) {
    for (Word& cell : row) {
      const cv::Rect b = cell.box;
      // The box's lower edge on the canvas becomes its left edge on the page, and width and height
      // change places. On a canvas of 1000 rows, a box from row 100 and 40 high starts at column
      // 860 on the page.
      cell.box = cv::Rect(canvas.rows - b.y - b.height, b.x, b.height, b.width);
    }
    content.lines.push_back(row);
  }
  return content;
}

// Sizes are given in millimetres and scaled by px_per_mm, so the type keeps its printed size
// whatever the density. A sideways table returns early and takes its margins from shares of the
// page instead.
PageContent page_content(Content kind, cv::Size page, double px_per_mm, bool gutter_on_left, std::mt19937& random) {
  const int font = int(std::lround(3.9 * px_per_mm));  // 11-point type
  if (kind == Content::sideways_table) return sideways_table(page, font, random);
  PageContent content;
  content.image = cv::Mat(page, CV_8UC3, kPaper);
  // The margin at the binding is narrower than the outer one, so the two pages of a spread mirror
  // each other.
  const int inner = int(16 * px_per_mm), outer = int(19 * px_per_mm);
  const int left = gutter_on_left ? inner : outer, right = gutter_on_left ? outer : inner;
  cv::Rect block(left, int(20 * px_per_mm), page.width - left - right, page.height - int(46 * px_per_mm));
  if (kind == Content::heading) {
    const int big = int(font * 2.2);
    const std::string number = std::to_string(std::uniform_int_distribution<int>(2, 19)(random));
    content.lines.push_back(
        set_line(content.image, {"Chapter", number}, Face::serif_bold, big, block.x, block.y + big));
    // The top moves down and the height shrinks by the same amount, so the prose still ends at the
    // same foot. At 10 pixels per millimetre the font is 39, the heading 85, and the block starts
    // 204 pixels lower.
    block.y += int(2.4 * big);
    block.height -= int(2.4 * big);
  }
  write_prose(content.image, content.lines, block, font, random);
  return content;
}

// Smooth value noise in [0, 1] over a lattice of the given cell.
double value_noise(double x, double y, double cell, unsigned seed) {
  // Floor, not a cast, because the desk reaches to negative coordinates: x = -5 in cells of 60
  // belongs to cell -1 at share 0.92, while truncation would give cell 0 and a negative share.
  const double gx = x / cell, gy = y / cell;
  const int ix = int(std::floor(gx)), iy = int(std::floor(gy));
  const double fx = gx - ix, fy = gy - iy;
  // A hash of the corner and the seed, kept to 16 bits and scaled to 0..1. The same corner gives
  // the same value from each cell around it, so neighbouring cells meet without a seam and no
  // table is needed. The unsigned arithmetic wraps by definition, negative corners included.
  auto lattice = [&](int a, int b) {
    std::uint32_t h = std::uint32_t(a) * 374761393u + std::uint32_t(b) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xffff) / 65535.0;
  };
  // The eased shares have zero slope at both ends of a cell, so the lattice does not show up as
  // creases.
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double top = lattice(ix, iy) + (lattice(ix + 1, iy) - lattice(ix, iy)) * sx;
  const double bottom = lattice(ix, iy + 1) + (lattice(ix + 1, iy + 1) - lattice(ix, iy + 1)) * sx;
  return top + (bottom - top) * sy;
}

cv::Vec3d desk_colour(Desk desk, double x, double y, unsigned seed) {
  switch (desk) {
    case Desk::wood: {
      // The warp bends the grain lines by up to 18 mm across their run; each layer adds its own
      // offset to the seed so that the layers do not repeat one another's pattern.
      const double warp = 14 * value_noise(x, y, 60, seed) + 4 * value_noise(x, y, 15, seed + 1);
      const double grain = 0.5 + 0.5 * std::sin((y + warp) * 0.9 + 3 * value_noise(x, y, 200, seed + 2));
      const double tone = 0.8 + 0.2 * value_noise(x, y, 120, seed + 3);
      return cv::Vec3d(45 + 25 * grain, 80 + 35 * grain, 120 + 40 * grain) * tone;
    }
    case Desk::laminate: {
      // Cells of 1.2 mm whose noise passes 0.85 are darkened by 15 percent: a hard threshold gives
      // separate specks instead of a smooth mottle.
      const double speck = value_noise(x, y, 1.2, seed) > 0.85 ? 0.85 : 1.0;
      const double tone = 0.93 + 0.07 * value_noise(x, y, 80, seed + 1);
      return cv::Vec3d(172, 176, 178) * (speck * tone);
    }
    case Desk::cloth: {
      // The two sines repeat about every 1.26 mm, and with the noise the factor stays between 0.7
      // and 1.1.
      const double weave = 0.85 + 0.15 * std::sin(x * 5.0) * std::sin(y * 5.0) + 0.1 * value_noise(x, y, 3, seed);
      return cv::Vec3d(70, 52, 45) * weave;
    }
  }
  return {};
}

// The book in its own millimetres: x across (the binding at 0, the right page beyond it; a
// sheet from 0), y down the page, z up from the desk.
struct Book {
  bool open = true;
  double width = 150, height = 225;  // of a page
  double block = 15, cover = 2.5, cover_margin = 4;
  double step = 0.05;             // of the profile tables
  std::vector<double> z, length;  // over x from 0: height, and paper length from x = 0
  double reach = 0;               // x where the page ends
  double top = 0;                 // highest z

  // Linear between table entries. The index stops at the last but one, so k + 1 is always valid
  // and an x past the page's end gives the last height; the table needs at least two entries. With
  // a step of 0.05, x = 0.12 lies 0.4 of the way from entry 2 to entry 3.
  double profile(double x) const {
    const double i = std::clamp(x / step, 0.0, double(z.size() - 1));
    const std::size_t k = std::min(std::size_t(i), z.size() - 2);
    return z[k] + (z[k + 1] - z[k]) * (i - double(k));
  }
  double slope(double x) const { return (profile(x + step) - profile(x - step)) / (2 * step); }
  double length_at(double x) const {
    const double i = std::clamp(x / step, 0.0, double(length.size() - 1));
    const std::size_t k = std::min(std::size_t(i), length.size() - 2);
    return length[k] + (length[k + 1] - length[k]) * (i - double(k));
  }
  // Bed x of a point at paper length s from x = 0.
  double x_at(double s) const {
    // The inverse of length_at: the first entry not below s closes the interval, and the share of
    // s within it gives x. For lengths 10.00 and 10.08, s = 10.02 lies a quarter of the way along.
    // It relies on the lengths growing from entry to entry.
    const auto it = std::lower_bound(length.begin(), length.end(), s);
    if (it == length.begin()) return 0;
    if (it == length.end()) return reach;
    const std::size_t k = std::size_t(it - length.begin());
    return step * (double(k - 1) + (s - length[k - 1]) / std::max(1e-9, length[k] - length[k - 1]));
  }
  // An open book is symmetric about the binding, so one profile serves both pages through the
  // absolute value of x; a sheet has nothing on the negative side.
  bool on_page(double x, double y) const {
    return y >= 0 && y <= height && (open ? std::abs(x) <= reach : x >= 0 && x <= reach);
  }
  // True over an open book's pages too, as its bounds lie outside theirs; callers therefore test
  // on_page first. A sheet has no cover and lies straight on the desk.
  bool on_cover(double x, double y) const {
    return open && y >= -cover_margin && y <= height + cover_margin && std::abs(x) <= reach + cover_margin;
  }
  double surface(double x, double y) const {
    if (on_page(x, y)) return profile(open ? std::abs(x) : x);
    return on_cover(x, y) ? cover : 0;
  }
  // A point of a page (0 left, 1 right) at page share (u across from its left edge, v down).
  cv::Vec3d point(int page, double u, double v) const {
    // Paper length is counted from the binding, which is the right page's left edge but the left
    // page's right edge: on a left page 150 mm wide, u = 0.2 is 120 mm of paper away from it. The
    // length is then turned into bed x, so a curled page keeps its print unstretched.
    const double s = open ? (page == 1 ? u : 1 - u) * width : u * width;
    const double x = x_at(s);
    return {open && page == 0 ? -x : x, v * height, profile(x)};
  }
};

Book make_book(const PhonePhotoStyle& style) {
  Book book;
  book.open = style.open_book;
  book.width = style.page_width_mm;
  book.height = style.page_height_mm;
  book.block = style.open_book ? style.block_mm : 0.2;
  // The rise builds up over a and dies away over b, both in millimetres from the binding. A curl
  // of 45 mm gives a = 13.5; the floor of 4 keeps a flat book from having a sudden step there.
  const double a = std::max(4.0, 0.3 * style.gutter_curl_mm), b = style.curl_reach * book.width;
  // The rise's shape peaks at 1 before it is scaled to the curl wanted.
  double peak = 0;
  for (double x = 0; x < book.width; x += 0.1) peak = std::max(peak, (1 - std::exp(-x / a)) * std::exp(-x / b));
  // Dividing by the sampled peak makes the hump add just the curl asked for at its highest point.
  // The dip sinks the binding by 0.3 of the block, so a block of 15 mm stands 10.5 mm high at x =
  // 0.
  const double rise = style.gutter_curl_mm / std::max(1e-6, peak), dip = 0.3 * book.block;
  auto height = [&](double x) {
    if (!style.open_book) {
      // A sheet lies flat over its first 55 percent and then bends up with the square of the
      // distance: at 77.5 percent of the width the lift is 0.5, which raises the paper by a
      // quarter of the curl.
      const double lift = std::max(0.0, (x - 0.55 * book.width) / (0.45 * book.width));
      return book.block + style.sheet_curl_mm * lift * lift;
    }
    return book.block + rise * (1 - std::exp(-x / a)) * std::exp(-x / b) - dip * std::exp(-x / a);
  };
  double length = 0;
  for (double x = 0;; x += book.step) {
    const double zx = height(x);
    if (!book.z.empty()) length += std::hypot(book.step, zx - book.z.back());
    book.z.push_back(zx);
    book.length.push_back(length);
    book.top = std::max(book.top, zx);
    // The page ends where its paper is used up, not at a given x, so a stronger curl makes it
    // cover less of the bed. The length starts at 0, so a positive width gives the two entries the
    // lookups need.
    if (length >= book.width) break;
  }
  book.reach = book.step * double(book.z.size() - 1);
  return book;
}

using Camera = PinholeCamera;

// The sides bend in the picture when the paper curls, so four corners would not describe them.
// Each side is sampled at 48 points from its first corner up to but without the next, which gives
// 192 points, clockwise in page terms from the top left and with no corner twice.
std::vector<cv::Point2f> page_outline(const Book& book, const Camera& camera, int page) {
  std::vector<cv::Point2f> outline;
  constexpr int kPerSide = 48;
  for (int side = 0; side < 4; ++side)
    for (int i = 0; i < kPerSide; ++i) {
      const double a = double(i) / kPerSide;
      const cv::Point2d uv = side == 0   ? cv::Point2d(a, 0)
                             : side == 1 ? cv::Point2d(1, a)
                             : side == 2 ? cv::Point2d(1 - a, 1)
                                         : cv::Point2d(0, 1 - a);
      outline.emplace_back(camera.project(book.point(page, uv.x, uv.y)));
    }
  return outline;
}

Camera place_camera(const PhonePhotoStyle& style, const Book& book) {
  const double deg = CV_PI / 180;
  const double turn = style.book_turn_degrees * deg, tilt = style.tilt_degrees * deg;
  const double azimuth = style.tilt_azimuth * deg + turn, roll = style.roll_degrees * deg;
  const double left = book.open ? -book.reach : 0;
  // The aim is a share of the whole spread, so 0.5 is the binding of an open book and the middle
  // of a sheet. With a reach of 140 mm, 0.78 aims 78.4 mm into the right page.
  const cv::Vec3d aim(left + style.aim.x * (book.reach - left), style.aim.y * book.height, book.block);
  const cv::Vec3d away(std::sin(azimuth) * std::sin(tilt), std::cos(azimuth) * std::sin(tilt), std::cos(tilt));
  // The book turned on the desk is the camera turned the other way about the vertical.
  const cv::Vec3d page_down(-std::sin(turn), std::cos(turn), 0);
  Camera camera;
  camera.focal = style.focal_frames * style.frame.width;
  camera.principal = {style.frame.width / 2.0, style.frame.height / 2.0};
  // A first guess from the pinhole rule for a book seen straight on; tilt makes the true size
  // differ, which the rounds below correct.
  double distance = camera.focal * book.height / (style.fill * style.frame.height);
  for (int round = 0; round < 4; ++round) {
    camera.centre = aim + away * distance;
    camera.forward = cv::normalize(aim - camera.centre);
    // Page-down with its part along the view taken out, so the text stays upright in the frame and
    // the axis is square to the view. This needs a view that is not parallel to the page's own
    // direction.
    const cv::Vec3d down = cv::normalize(page_down - camera.forward * camera.forward.dot(page_down));
    const cv::Vec3d right = camera.forward.cross(down);
    // Roll turns the two image axes within their own plane, so they stay square to each other and
    // to the view.
    camera.right = right * std::cos(roll) + down * std::sin(roll);
    camera.down = down * std::cos(roll) - right * std::sin(roll);
    // The book's height as seen: its gutter (or a sheet's middle) from top to bottom.
    const double x = book.open ? 0 : book.reach / 2;
    const double seen = cv::norm(camera.project({x, 0, book.block}) - camera.project({x, book.height, book.block}));
    // Seen size goes roughly as one over distance: a book seen 1800 pixels high where 2000 are
    // wanted moves the camera to 0.9 of its distance. Each round poses the camera afresh from the
    // corrected distance.
    distance *= seen / (style.fill * style.frame.height);
  }
  return camera;
}

// What a pixel's ray meets first.
enum class Hit : uchar {
  desk,
  cover,
  cover_side,
  block_side,
  left_page,
  right_page
};

// The maps stay at -1 wherever no page was met, and sampling a page there still returns a border
// pixel, so hit has to decide whether a sampled value counts.
struct Traced {
  cv::Mat hit;           // Hit per pixel
  cv::Mat map_u, map_v;  // page pixels where a page was hit
  cv::Mat colour;        // CV_32FC3, lit, before the hand and the camera's own faults
};

// Shadow centre and radii are millimetres on the desk plane, and the gradient is the change of
// light over 300 mm. The direction must point upwards, as trace divides by its height part.
struct Light {
  cv::Vec3d direction;
  cv::Point2d shadow_centre;
  cv::Point2d shadow_radii;
  bool shadow = false;
  cv::Vec2d gradient;
  double exposure = 1;
};

// Each ray is followed down from 1 mm above the book's highest point in 160 equal steps of height,
// then the crossing is halved 18 times. With the highest point at 60 mm a step is about 0.38 mm,
// so a feature thinner than that along the ray can be stepped over. Rows are shared among threads,
// and each pixel writes only its own entries.
Traced trace(const PhonePhotoStyle& style, const Book& book, const Camera& camera, cv::Size page_pixels,
             const Light& light, unsigned seed) {
  Traced traced;
  traced.hit = cv::Mat(style.frame, CV_8U);
  traced.map_u = cv::Mat(style.frame, CV_32F, cv::Scalar(-1));
  traced.map_v = cv::Mat(style.frame, CV_32F, cv::Scalar(-1));
  traced.colour = cv::Mat(style.frame, CV_32FC3);
  const double top = book.top + 1;
  const cv::Vec3d cover_colour = (seed % 2) ? cv::Vec3d(50, 45, 120) : cv::Vec3d(95, 60, 35);
  cv::parallel_for_(cv::Range(0, style.frame.height), [&](const cv::Range& rows) {
    for (int v = rows.start; v < rows.end; ++v)
      for (int u = 0; u < style.frame.width; ++u) {
        const cv::Vec3d r = camera.ray(u + 0.5, v + 0.5);
        // The ray's point at height z. It divides by the ray's downward part, so the ray must
        // point down, which limits how far the camera can be tilted.
        auto at = [&](double z) { return camera.centre + r * ((camera.centre[2] - z) / -r[2]); };
        double above = top, below = 0;
        constexpr int kSteps = 160;
        for (int i = 1; i <= kSteps; ++i) {
          const double z = top * (1 - double(i) / kSteps);
          const cv::Vec3d p = at(z);
          if (z <= book.surface(p[0], p[1])) {
            below = z;
            break;
          }
          above = z;
        }
        // Above stays over the surface and below stays at or under it, so the crossing remains
        // between them. A ray that met nothing higher ends at the desk, height 0.
        for (int i = 0; i < 18; ++i) {
          const double middle = (above + below) / 2;
          const cv::Vec3d p = at(middle);
          (middle > book.surface(p[0], p[1]) ? above : below) = middle;
        }
        const cv::Vec3d p = at(below);
        Hit hit = Hit::desk;
        cv::Vec3d normal(0, 0, 1), base;
        if (book.on_page(p[0], p[1])) {
          const double x = book.open ? std::abs(p[0]) : p[0];
          // Within the page's bounds a ray can also strike the upright rim, where the point lies
          // well under the paper's height; that is the block's side and carries no print. The 0.3
          // mm allowance covers the whole rim of a flat sheet, which is 0.2 mm thick.
          if (below >= book.profile(x) - 0.3) {
            hit = book.open && p[0] < 0 ? Hit::left_page : Hit::right_page;
            // The share is taken along the paper, not along the bed, so print on a rising stretch
            // is foreshortened as in a real photo.
            const double s = book.length_at(x) / book.width;
            const double share = book.open ? (hit == Hit::right_page ? s : 1 - s) : s;
            traced.map_u.at<float>(v, u) = float(share * page_pixels.width);
            traced.map_v.at<float>(v, u) = float(p[1] / book.height * page_pixels.height);
            // The profile is stored for the right side; on the left page the paper falls where it
            // would rise, so the slope changes sign before it tilts the normal.
            const double slope = book.slope(x) * (book.open && p[0] < 0 ? -1 : 1);
            normal = cv::normalize(cv::Vec3d(-slope, 0, 1));
            // The valley at the binding gets less light.
            const double gutter = book.open ? 1 - 0.3 * std::exp(-x / 6) : 1;
            // For paper the base is a factor of light near 1, not a colour as for the other
            // surfaces: lay_paper multiplies the print in later. At the binding it is 0.7, and 6
            // mm away about 0.89.
            base = cv::Vec3d::all(gutter);
          } else {
            hit = Hit::block_side;
            base = cv::Vec3d(200, 214, 224) * (0.9 + 0.1 * std::sin(below * 9));
            normal = cv::Vec3d(0, 0.7, 0.7);
          }
        } else if (book.on_cover(p[0], p[1])) {
          hit = below >= book.cover - 0.2 ? Hit::cover : Hit::cover_side;
          base = cover_colour * (hit == Hit::cover ? 1.0 : 0.7);
        } else {
          base = desk_colour(style.desk, p[0], p[1], seed);
        }
        // Light from above at an angle, falling off across the desk, and a soft shadow.
        double lit = 0.62 + 0.38 * std::max(0.0, normal.dot(light.direction)) / light.direction[2];
        // The gradient is measured from the binding's top end: a value of 0.15 makes the light 15
        // percent stronger 300 mm away along that axis.
        lit *= 1 + light.gradient[0] * (p[0] / 300) + light.gradient[1] * (p[1] / 300);
        if (light.shadow) {
          const cv::Point2d d((p[0] - light.shadow_centre.x) / light.shadow_radii.x,
                              (p[1] - light.shadow_centre.y) / light.shadow_radii.y);
          // A logistic edge around the ellipse: near the centre about 0.6 of the light is left, on
          // the rim 0.8, and well outside all of it.
          lit *= 1 - 0.4 / (1 + std::exp(8 * (std::hypot(d.x, d.y) - 1)));
        }
        const double dx = (u - camera.principal.x) / style.frame.width,
                     dy = (v - camera.principal.y) / style.frame.width;
        // Both offsets are divided by the width, so the fall-off towards the corners is round
        // whatever the frame's shape. Halfway up the left or right border it leaves 0.875 of the
        // light.
        lit *= light.exposure * (1 - 0.5 * (dx * dx + dy * dy));
        traced.hit.at<uchar>(v, u) = uchar(hit);
        traced.colour.at<cv::Vec3f>(v, u) = cv::Vec3f(base * lit);
      }
  });
  return traced;
}

// The pages' print laid on the traced paper: the page pictures sampled where the rays met them.
void lay_paper(Traced& traced, const std::array<PageContent, 2>& contents, const Book& book) {
  for (int page = 0; page < 2; ++page) {
    if (!book.open && page == 0) continue;
    cv::Mat sampled;
    // Page positions were stored per photo pixel, so one remap fetches the print for the whole
    // frame; the hit test below then discards the pixels that met something else.
    cv::remap(contents[page].image, sampled, traced.map_u, traced.map_v, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    const uchar wanted = uchar(page == 0 ? Hit::left_page : Hit::right_page);
    traced.colour.forEach<cv::Vec3f>([&](cv::Vec3f& c, const int* at) {
      if (traced.hit.at<uchar>(at[0], at[1]) != wanted) return;
      const cv::Vec3b& paper = sampled.at<cv::Vec3b>(at[0], at[1]);
      // The stored value is light and the print is colour, so their product is lit print. This
      // must run once per page pixel and before the hand is painted.
      for (int k = 0; k < 3; ++k) c[k] *= paper[k];
    });
  }
}

// A hand over a side of the main page: palm beside (or over a corner of) the page, four
// fingers reaching in, drawn with a soft shadow; returns the mask of what it hides.
cv::Mat add_hand(cv::Mat& picture, const HandStyle& hand, const Book& book, const Camera& camera, int page,
                 std::mt19937& random) {
  cv::Mat hidden = cv::Mat::zeros(picture.size(), CV_8U);
  // A negative side means no hand: the picture is untouched, nothing is hidden, and no random
  // number is spent.
  if (hand.side < 0) return hidden;
  // On the page in millimetres from its top-left corner; beyond it the hand rests beside it.
  const double w = book.width, h = book.height;
  // Corners run clockwise, so side 0 is the top, 1 the right, 2 the bottom and 3 the left, each
  // starting at the corner of its own number.
  const cv::Point2d corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  const cv::Point2d from = corners[hand.side], to = corners[(hand.side + 1) % 4];
  const cv::Point2d along_unit = (to - from) * (1 / cv::norm(to - from));
  const cv::Point2d in_unit(-along_unit.y, along_unit.x);  // the outline runs clockwise
  const cv::Point2d edge = from + (to - from) * hand.along;
  // A point off the page is taken at the nearest page edge and then moved on by the rest, at the
  // height of the cover or desk. On a page 150 mm wide, x = 170 is the right edge plus 20 mm. This
  // keeps the hand continuous across a curled page's rim.
  auto page_point = [&](cv::Point2d at, double lift) {
    const double u = std::clamp(at.x / w, 0.0, 1.0), v = std::clamp(at.y / h, 0.0, 1.0);
    cv::Vec3d p = book.point(page, u, v);
    const cv::Point2d beyond(at.x - u * w, at.y - v * h);
    p[0] += beyond.x;
    p[1] += beyond.y;
    if (beyond.x != 0 || beyond.y != 0) p[2] = book.open ? book.cover : 0;
    p[2] += lift;
    return cv::Point(camera.project(p));
  };
  // The palm beside the side, or over the corner at its start; the fingers reach in from it.
  const cv::Point2d anchor = hand.over_corner ? from : edge;
  // The palm reaches 45 mm from its centre towards the page, so at 55 mm out it stops 10 mm short
  // of the edge and only fingers cover paper. Over a corner it sits 20 mm out and covers up to 25
  // mm inwards.
  const cv::Point2d palm =
      anchor - in_unit * (hand.over_corner ? 20.0 : 55.0) + along_unit * (hand.over_corner ? 25.0 : 0.0);
  std::vector<std::vector<cv::Point>> shapes;
  std::vector<cv::Point> outline;
  for (int k = 0; k < 32; ++k) {
    const double a = 2 * CV_PI * k / 32;
    outline.push_back(page_point(palm + in_unit * (45 * std::cos(a)) + along_unit * (40 * std::sin(a)), 25));
  }
  shapes.push_back(outline);
  const double reach_mm = hand.reach * book.width;
  for (int finger = 0; finger < 4; ++finger) {
    // Fingers are 19 mm apart around the middle, at about -28.5, -9.5, 9.5 and 28.5 mm, each
    // shifted by up to 3 mm.
    const double offset = (finger - 1.5) * 19 + std::uniform_real_distribution<double>(-3, 3)(random);
    const cv::Point2d base = palm + in_unit * 30.0 + along_unit * offset;
    // The outer fingers are shorter. A reach of 0.08 on a page 150 mm wide is 12 mm, which leaves
    // 9.5 for the inner pair and 4.5 for the outer; the rounded end adds another 8.5 mm.
    const cv::Point2d tip = anchor + along_unit * (offset + (hand.over_corner ? 25.0 : 0.0)) +
                            in_unit * (reach_mm - 5 * std::abs(finger - 1.5));
    // A half circle round the tip, then one round the base in the same sense of turning, so the
    // points follow the outline without crossing, as the convex fill requires.
    std::vector<cv::Point> capsule;
    for (int k = 0; k <= 12; ++k) {
      const double a = CV_PI * k / 12;
      capsule.push_back(page_point(tip + in_unit * (8.5 * std::sin(a)) + along_unit * (8.5 * std::cos(a)), 8));
    }
    for (int k = 0; k <= 12; ++k) {
      const double a = CV_PI * k / 12;
      capsule.push_back(page_point(base - in_unit * (8.5 * std::sin(a)) - along_unit * (8.5 * std::cos(a)), 15));
    }
    shapes.push_back(capsule);
  }
  cv::Mat shadow = cv::Mat::zeros(picture.size(), CV_8U);
  const cv::Point drop(int(picture.cols / 300), int(picture.cols / 200));
  // Taken by copy: the shadow's points are shifted, while the hand is filled from the unshifted
  // shapes afterwards.
  for (auto shape : shapes) {
    for (cv::Point& p : shape) p += drop;
    cv::fillConvexPoly(shadow, shape, 255, cv::LINE_AA);
  }
  cv::GaussianBlur(shadow, shadow, {0, 0}, picture.cols / 400.0);
  for (const auto& shape : shapes) cv::fillConvexPoly(hidden, shape, 255, cv::LINE_AA);
  // Skin darkens towards the hand's rims.
  cv::Mat soft, inner;
  cv::GaussianBlur(hidden, soft, {0, 0}, 1.5);
  cv::GaussianBlur(hidden, inner, {0, 0}, picture.cols / 250.0);
  const cv::Vec3f skin(118, 150, 205);
  picture.forEach<cv::Vec3f>([&](cv::Vec3f& c, const int* at) {
    const float s = shadow.at<uchar>(at[0], at[1]) / 255.f, h = soft.at<uchar>(at[0], at[1]) / 255.f;
    c *= 1 - 0.45f * s;
    c = c * (1 - h) + skin * (h * (0.7f + 0.3f * inner.at<uchar>(at[0], at[1]) / 255.f));
  });
  // Any pixel the hand touches, even its smoothed rim, counts as hidden, so the truth claims no
  // paper that skin has coloured.
  return hidden > 0;
}

// The words of the page the photo shows whole, line by line: every sample along a word's box
// lands in the frame on that page's own paper, where the page's print is, and under no hand.
std::string visible_lines(const PageContent& content, const Traced& traced, const cv::Mat& hidden, const Book& book,
                          const Camera& camera, int page, cv::Size page_pixels) {
  const uchar wanted = uchar(book.open && page == 0 ? Hit::left_page : Hit::right_page);
  std::ostringstream text;
  // Ten points per word, five along the top of its box and five along the bottom; one that fails
  // drops the word.
  auto seen = [&](const cv::Rect& box) {
    for (int k = 0; k <= 4; ++k)
      for (double dy : {0.0, 1.0}) {
        const double u = (box.x + box.width * k / 4.0) / page_pixels.width;
        const double v = (box.y + box.height * dy) / page_pixels.height;
        const cv::Point2d p = camera.project(book.point(page, u, v));
        const int x = int(std::floor(p.x)), y = int(std::floor(p.y));
        // Landing on the right page is not enough: on a curled page a nearer fold can hide the
        // word, and the pixel then shows other print of the same page. The page position traced
        // there must agree to one percent of the page's width, 15 pixels on a page of 1500.
        if (x < 1 || y < 1 || x >= traced.hit.cols - 1 || y >= traced.hit.rows - 1 || hidden.at<uchar>(y, x) ||
            traced.hit.at<uchar>(y, x) != wanted ||
            std::hypot(traced.map_u.at<float>(y, x) - u * page_pixels.width,
                       traced.map_v.at<float>(y, x) - v * page_pixels.height) > 0.01 * page_pixels.width)
          return false;
      }
    return true;
  };
  for (const PrintLine& line : content.lines) {
    PrintLine shown;
    for (const Word& w : line)
      if (seen(w.box)) shown.push_back(w);
    // A line with no whole word left adds nothing, not even an empty line; one cut in part keeps
    // the words that remain.
    if (!shown.empty()) text << text_of(shown) << '\n';
  }
  return text.str();
}

// The photo turned so that the main page's text runs level and upright, cropped to the
// page's box within the frame.
cv::Mat raw_upright(const cv::Mat& picture, const Book& book, const Camera& camera, int page, int text_turns,
                    const std::vector<cv::Point2f>& outline) {
  // Along a line of its print at the page's middle.
  const cv::Point2d a = camera.project(book.point(page, text_turns ? 0.5 : 0.35, text_turns ? 0.35 : 0.5));
  const cv::Point2d b = camera.project(book.point(page, text_turns ? 0.5 : 0.65, text_turns ? 0.65 : 0.5));
  // Image y grows downwards, so print that falls 5 degrees to the right gives +5, and OpenCV turns
  // by a positive angle anticlockwise, which levels it.
  const double angle = std::atan2(b.y - a.y, b.x - a.x) * 180 / CV_PI;
  std::vector<cv::Point2f> inside;
  // Parts of the page beyond the frame are pulled to its border, so the crop follows what the
  // photo holds and not the whole page.
  for (const cv::Point2f& p : outline)
    inside.emplace_back(std::clamp(p.x, 0.f, float(picture.cols - 1)), std::clamp(p.y, 0.f, float(picture.rows - 1)));
  const cv::Point2f centre(picture.cols / 2.f, picture.rows / 2.f);
  cv::Mat turn = cv::getRotationMatrix2D(centre, angle, 1.0);
  std::vector<cv::Point2f> turned;
  cv::transform(inside, turned, turn);
  const cv::Rect box = cv::boundingRect(turned);
  // Moving the crop's corner to the origin inside the matrix turns and crops in one resampling.
  turn.at<double>(0, 2) -= box.x;
  turn.at<double>(1, 2) -= box.y;
  cv::Mat upright;
  cv::warpAffine(picture, upright, turn, box.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  return upright;
}

}  // namespace

cv::Mat text_upright(const cv::Mat& page, int text_turns) {
  cv::Mat turned = page;
  // The double remainder brings negative counts into 0..3: -1 becomes three clockwise turns. With
  // no turn at all the result shares the page's pixels.
  for (int k = 0; k < ((text_turns % 4) + 4) % 4; ++k) cv::rotate(turned, turned, cv::ROTATE_90_CLOCKWISE);
  return turned;
}

PhonePhoto render_phone_photo(const PhonePhotoStyle& style, std::mt19937& random) {
  const Book book = make_book(style);
  const Camera camera = place_camera(style, book);
  // Page pictures at about one and a half times the density the camera sees them at.
  const double seen_per_mm = camera.focal / cv::norm(camera.centre - cv::Vec3d(0, book.height / 2, book.block));
  // A camera that sees 8 pixels per millimetre gives pages of 12; the bounds keep small print
  // drawable and the page pictures of a workable size.
  const double px_per_mm = std::clamp(1.5 * seen_per_mm, 6.0, 16.0);
  const cv::Size page_pixels(int(book.width * px_per_mm), int(book.height * px_per_mm));
  PhonePhoto photo;
  std::array<PageContent, 2> contents;
  for (int page = 0; page < 2; ++page) {
    if (!book.open && page == 0) continue;
    contents[page] = page_content(style.content[page], page_pixels, px_per_mm, page == 1 && book.open, random);
    // The photo samples the page more coarsely than it is drawn, so fine strokes are softened
    // first, by half a camera pixel: 12 against 8 pixels per millimetre gives a sigma of 0.75.
    // Without this, strokes would break up into jagged bits.
    cv::GaussianBlur(contents[page].image, contents[page].image, {0, 0}, 0.5 * px_per_mm / seen_per_mm);
    photo.pages[page].image = contents[page].image;
    std::ostringstream text;
    for (const PrintLine& line : contents[page].lines) text << text_of(line) << '\n';
    photo.pages[page].text = text.str();
  }
  auto uniform = [&](double from, double to) { return std::uniform_real_distribution<double>(from, to)(random); };
  Light light;
  light.direction = cv::normalize(cv::Vec3d(uniform(-0.5, 0.5), uniform(-0.6, 0.2), 1));
  light.gradient = {uniform(-0.15, 0.15), uniform(-0.15, 0.15)};
  light.exposure = style.light;
  light.shadow = style.shadow;
  light.shadow_centre = {uniform(-0.5, 0.5) * book.reach, uniform(0.6, 1.1) * book.height};
  light.shadow_radii = {uniform(80, 140), uniform(60, 100)};
  const unsigned seed = unsigned(random());
  Traced traced = trace(style, book, camera, page_pixels, light, seed);
  // Print goes on before the hand; the other way round the skin would be multiplied by the letters
  // under it.
  lay_paper(traced, contents, book);
  for (int page = 0; page < 2; ++page) {
    if (!book.open && page == 0) continue;
    photo.outlines[page] = page_outline(book, camera, page);
    // Counted before the hand is added: the main page is chosen from these areas, and the hand is
    // then placed by the main page.
    photo.seen_area[page] =
        cv::countNonZero(traced.hit == uchar(book.open && page == 0 ? Hit::left_page : Hit::right_page));
  }
  // An equal share goes to the right page, and a sheet is page 1 whatever the counts.
  photo.main_page = book.open && photo.seen_area[0] > photo.seen_area[1] ? 0 : 1;
  // The top and foot of the fold for an open book; for a sheet x = 0 is its left side.
  for (int end = 0; end < 2; ++end)
    photo.binding[end] = cv::Point2f(camera.project({0, end * book.height, book.profile(0)}));
  // A sideways table was laid down with one clockwise quarter turn, so three more bring its text
  // upright.
  photo.text_turns = style.content[photo.main_page] == Content::sideways_table ? 3 : 0;
  HandStyle hand = style.hand;
  // Which side is the outer one depends on the page seen most, known only now: the right side for
  // the right page, the left side for the left.
  if (hand.outer_margin && book.open) hand.side = photo.main_page == 1 ? 1 : 3;
  const cv::Mat hidden = add_hand(traced.colour, hand, book, camera, photo.main_page, random);
  for (int page = 0; page < 2; ++page)
    if (book.open || page == 1)
      photo.shown[std::size_t(page)] =
          (traced.hit == uchar(book.open && page == 0 ? Hit::left_page : Hit::right_page)) & ~hidden;
  for (int page = 0; page < 2; ++page)
    if (book.open || page == 1)
      photo.visible_text[std::size_t(page)] =
          visible_lines(contents[page], traced, hidden, book, camera, page, page_pixels);
  // The camera's own faults: lens blur, noise growing as the light dims, compression.
  cv::Mat blurred;
  cv::GaussianBlur(traced.colour, blurred, {0, 0}, style.blur);
  cv::Mat grain(style.frame, CV_32FC3), luminance(style.frame, CV_32F);
  cv::RNG rng(random());
  // Dim light raises the noise: at 0.45 it is about 1.5 times the style's value, and the floor of
  // 0.2 limits it to about 2.2 times.
  const double sigma = style.noise / std::sqrt(std::max(0.2, style.light));
  rng.fill(luminance, cv::RNG::NORMAL, 0, sigma);
  // One field is shared by the three channels and gives grey grain; this one differs by channel
  // and is a third as strong, so some colour speckle remains. Both are added after the lens blur,
  // which would otherwise smooth them away.
  rng.fill(grain, cv::RNG::NORMAL, 0, sigma / 3);
  cv::Mat luminance3;
  cv::merge(std::vector<cv::Mat>{luminance, luminance, luminance}, luminance3);
  blurred += grain + luminance3;
  blurred.convertTo(photo.picture, CV_8UC3);
  photo.picture = jpeg_round_trip(photo.picture, style.jpeg_quality);
  photo.raw_upright =
      raw_upright(photo.picture, book, camera, photo.main_page, photo.text_turns, photo.outlines[photo.main_page]);
  return photo;
}

PhonePhotoStyle drawn_open_book(unsigned seed, double least_curl_mm, cv::Size frame) {
  // The constant beside the seed gives this function its own sequence, so a seed used elsewhere
  // too does not repeat the same draws here.
  std::seed_seq sequence{seed, 0xB00Cu};
  std::mt19937 random(sequence);
  auto uniform = [&](double from, double to) { return std::uniform_real_distribution<double>(from, to)(random); };
  auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
  PhonePhotoStyle style;
  style.frame = frame;
  // The lowest curl passed in must not exceed 75, since the distribution needs its bounds in
  // order.
  style.gutter_curl_mm = uniform(least_curl_mm, 75);
  style.curl_reach = uniform(0.2, 0.45);
  style.block_mm = uniform(8, 30);
  style.book_turn_degrees = uniform(-12, 12);
  style.tilt_degrees = uniform(0, 10);
  style.tilt_azimuth = uniform(-180, 180);
  style.roll_degrees = uniform(-3, 3);
  style.aim = {uniform(0.47, 0.53), uniform(0.44, 0.56)};
  // Now and then the frame cuts the book at its top or bottom.
  style.fill = chance(0.3) ? uniform(0.95, 1.04) : uniform(0.78, 0.92);
  static constexpr Desk kDesks[] = {Desk::wood, Desk::laminate, Desk::cloth};
  style.desk = kDesks[std::uniform_int_distribution<int>(0, 2)(random)];
  if (chance(0.2)) style.content[chance(0.5) ? 0 : 1] = Content::heading;
  // Fingers over a margin of the page the photo shows more of, mostly its outer one.
  if (chance(0.35)) {
    style.hand.outer_margin = chance(0.7);
    // For an outer-margin hand the 1 only says that there is a hand: render_phone_photo sets the
    // real side once it knows the main page. Otherwise the hand comes in from the top or the
    // bottom.
    style.hand.side = style.hand.outer_margin ? 1 : chance(0.5) ? 0 : 2;
    style.hand.along = uniform(0.2, 0.8);
    style.hand.reach = uniform(0.04, 0.1);
  }
  style.light = chance(0.3) ? uniform(0.45, 0.6) : uniform(0.8, 1.05);
  style.shadow = chance(0.2);
  style.blur = uniform(0.6, 1.1);
  style.noise = uniform(2, 4);
  style.jpeg_quality = int(uniform(80, 93));
  return style;
}

PhonePhotoStyle drawn_phone_photo(PhotoKind kind, unsigned seed, double frame_scale) {
  // The kind is part of the seed, so seed 8000 gives unrelated styles for a table, a strip and a
  // hand.
  std::seed_seq sequence{seed, 0xF0705u, unsigned(kind)};
  std::mt19937 random(sequence);
  auto uniform = [&](double from, double to) { return std::uniform_real_distribution<double>(from, to)(random); };
  auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
  // Phones shoot 4:3 in either orientation; a page is mostly shot upright.
  static const std::array<cv::Size, 3> kFrames{cv::Size(3264, 2448), cv::Size(4000, 3000), cv::Size(4608, 3456)};
  cv::Size frame = kFrames[std::size_t(std::uniform_int_distribution<int>(0, 2)(random))];
  if (kind != PhotoKind::open_book && chance(0.7)) frame = {frame.height, frame.width};
  frame = {int(frame.width * frame_scale), int(frame.height * frame_scale)};
  // An open book leaves here and takes its whole style from drawn_open_book, with a seed drawn
  // from this sequence; of the choices made so far only the frame carries over.
  if (kind == PhotoKind::open_book) return drawn_open_book(unsigned(random()), 10, frame);
  PhonePhotoStyle style;
  style.frame = frame;
  style.tilt_degrees = uniform(0, 15);
  style.tilt_azimuth = uniform(-180, 180);
  style.roll_degrees = uniform(-4, 4);
  style.book_turn_degrees = uniform(-10, 10);
  style.focal_frames = uniform(0.75, 1.0);
  style.aim = {uniform(0.46, 0.54), uniform(0.45, 0.55)};
  style.fill = uniform(0.72, 0.92);
  static constexpr Desk kDesks[] = {Desk::wood, Desk::laminate, Desk::cloth};
  style.desk = kDesks[std::uniform_int_distribution<int>(0, 2)(random)];
  style.light = chance(0.3) ? uniform(0.5, 0.7) : uniform(0.8, 1.05);
  style.shadow = chance(0.25);
  style.blur = uniform(0.6, 1.3);
  style.noise = uniform(2, 5);
  style.jpeg_quality = int(uniform(75, 93));
  auto sheet = [&] {
    style.open_book = false;
    const bool a4 = chance(0.6);
    style.page_width_mm = a4 ? 210 : 148;
    style.page_height_mm = a4 ? 297 : 210;
    style.sheet_curl_mm = chance(0.5) ? uniform(0, 12) : 0;
  };
  // A book page filling most of an upright frame beside a strip of the page facing it.
  auto book_page_with_strip = [&] {
    if (style.frame.width > style.frame.height) style.frame = {style.frame.height, style.frame.width};
    style.page_width_mm = uniform(130, 170);
    style.page_height_mm = style.page_width_mm * uniform(1.35, 1.55);
    style.gutter_curl_mm = uniform(10, 35);
    style.curl_reach = uniform(0.2, 0.4);
    style.block_mm = uniform(8, 25);
    const double x = uniform(0.72, 0.84);
    // Mirrored half of the time, so the strip falls on either side: 0.78 aims into the right page
    // and 0.22 into the left. The page aimed at is returned for the caller to fill.
    style.aim.x = chance(0.5) ? x : 1 - x;
    style.fill = uniform(0.86, 0.98);
    return style.aim.x > 0.5 ? 1 : 0;
  };
  switch (kind) {
    case PhotoKind::sideways_table:
      sheet();
      style.content[1] = Content::sideways_table;
      break;
    case PhotoKind::hand_over_edge:
      sheet();
      style.hand.side = std::uniform_int_distribution<int>(0, 3)(random);
      style.hand.along = uniform(0.1, 0.9);
      style.hand.reach = uniform(0.04, 0.12);
      style.hand.over_corner = chance(0.3);
      break;
    case PhotoKind::facing_strip: book_page_with_strip(); break;
    case PhotoKind::curled_heading:
      if (chance(0.5)) {
        sheet();
        style.sheet_curl_mm = uniform(20, 45);
        style.content[1] = Content::heading;
      } else {
        // The call shapes the style as a book page with a strip and returns the page aimed at, so
        // the heading lands on the page that fills the photo, not on the strip.
        style.content[std::size_t(book_page_with_strip())] = Content::heading;
      }
      // Replaces the tilt drawn above with a steeper range.
      style.tilt_degrees = uniform(5, 20);
      break;
    case PhotoKind::open_book: break;
  }
  return style;
}

Overlap overlap_of(const std::vector<cv::Point2f>& corners, const PhonePhoto& photo, int page) {
  auto rounded = [](const std::vector<cv::Point2f>& points) {
    std::vector<cv::Point> out;
    for (const cv::Point2f& p : points) out.emplace_back(int(std::lround(p.x)), int(std::lround(p.y)));
    return out;
  };
  cv::Mat paper = cv::Mat::zeros(photo.picture.size(), CV_8U), quad = paper.clone();
  cv::fillPoly(paper, std::vector{rounded(photo.outlines[std::size_t(page)])}, 255);
  cv::fillPoly(quad, std::vector{rounded(corners)}, 255);
  const cv::Mat& shown = photo.shown[std::size_t(page)];
  // The two results have different bases: the first is the part of the paper shown, hand excluded,
  // that the corners keep; the second is what they take in beyond the paper, as a share of the
  // whole paper in the frame. Keeping 950 of 1000 shown pixels gives 0.95, and 50 pixels too many
  // on a paper of 1250 give 0.04. The floor of 1 avoids dividing by zero.
  const double area = std::max(1, cv::countNonZero(paper));
  return {cv::countNonZero(shown & quad) / std::max(1.0, double(cv::countNonZero(shown))),
          cv::countNonZero(quad & ~paper) / area};
}

bool read_holds_line(const std::string& read, const std::string& line) {
  // The edit distance of the line to its best-matching stretch of the read, whitespace runs
  // counted as one space: a free start and end anywhere in the read.
  auto squeezed = [](const std::string& s) {
    std::string out;
    for (char c : s)
      if (!std::isspace(static_cast<unsigned char>(c)))
        out += c;
      else if (!out.empty() && out.back() != ' ')
        out += ' ';
    return out;
  };
  const std::string a = squeezed(line), b = squeezed(read);
  if (a.empty()) return true;
  // All zeros, since the match may start anywhere in the read at no cost; row[0] grows with i
  // because letters of the line left unmatched do cost.
  std::vector<int> row(b.size() + 1, 0);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // One row serves for the whole table: diagonal keeps the value up and to the left, which the
    // write to row[j - 1] has already replaced.
    int diagonal = row[0];
    row[0] = int(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const int next = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = row[j];
      row[j] = next;
    }
  }
  // The smallest entry is the best end anywhere in the read. Up to a third of the line may be
  // wrong: 12 characters pass with 4 edits and fail with 5.
  return 3 * *std::min_element(row.begin(), row.end()) <= int(a.size());
}

bool read_lost_part(const std::string& visible_text, const std::string& read) {
  std::vector<std::string> lines;
  std::istringstream text(visible_text);
  // A few letters are found anywhere, or misread: only lines of some length tell.
  for (std::string line; std::getline(text, line);)
    if (line.size() >= 6) lines.push_back(line);
  std::size_t missing = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (read_holds_line(read, lines[i])) continue;
    // One of the first two or last two lines missing is enough, as that is how a page cut at its
    // top or foot shows. With four lines or fewer each of them counts as such a line.
    if (i < 2 || i + 2 >= lines.size()) return true;
    ++missing;
  }
  return 4 * missing > lines.size();
}

// The names of the drawn twins describe what their seeds happen to give, so a change in the number
// or order of draws in drawn_phone_photo makes other photos under the same names.
std::vector<PhotoTwin> photo_twins() {
  auto sheet = [](PhonePhotoStyle s) {
    s.open_book = false;
    s.page_width_mm = 210;
    s.page_height_mm = 297;
    return s;
  };
  PhonePhotoStyle table;
  table.frame = {4608, 3456};
  table.content = {Content::prose, Content::sideways_table};
  table.tilt_degrees = 12;
  table.tilt_azimuth = 30;
  table.roll_degrees = 3;
  PhonePhotoStyle hand;
  hand.frame = {4000, 3000};
  hand.hand = {2, 0.1, 0.08, true};
  hand.tilt_degrees = 15;
  hand.book_turn_degrees = 8;
  PhonePhotoStyle strip;
  strip.frame = {3000, 4000};
  strip.aim = {0.78, 0.5};
  strip.fill = 0.92;
  strip.gutter_curl_mm = 25;
  strip.tilt_degrees = 10;
  PhonePhotoStyle curl;
  curl.block_mm = 25;
  curl.gutter_curl_mm = 45;
  curl.tilt_degrees = 6;
  curl.fill = 0.8;
  PhonePhotoStyle heading;
  heading.sheet_curl_mm = 35;
  heading.content = {Content::prose, Content::heading};
  heading.tilt_degrees = 20;
  // In the drawn twins one number is used twice: it draws the style here, and as the twin's own
  // seed it draws print, light and grain in twin_photo. The two must change together to keep the
  // pair as described.
  return {
      {"table on its side", 101, sheet(table)},
      {"table on its side on a sheet a little curled", 8000, drawn_phone_photo(PhotoKind::sideways_table, 8000), true},
      {"heading on a book page beside a strip of the facing page", 8007,
       drawn_phone_photo(PhotoKind::curled_heading, 8007), true},
      {"book page beside a strip of the facing page, their lines apart", 8007,
       drawn_phone_photo(PhotoKind::facing_strip, 8007), true},
      {"book page beside a strip of the facing page, its margins in a soft shadow darker than the bright paper", 8000,
       drawn_phone_photo(PhotoKind::facing_strip, 8000), true},
      {"book page beside a strip of the facing page turned in the frame, which cuts its first line and the paper above",
       8004, drawn_phone_photo(PhotoKind::facing_strip, 8004), true},
      {"hand over an edge", 102, sheet(hand)},
      {"hand over an edge on a dark desk, whose blurred line along a side read as strokes", 8000,
       drawn_phone_photo(PhotoKind::hand_over_edge, 8000), true},
      {"hand over the top edge on a wood desk of the hand's own colour, which joins the sheet", 8003,
       drawn_phone_photo(PhotoKind::hand_over_edge, 8003), true},
      {"strip of the facing page", 103, strip},
      {"strong curl at the gutter", 104, curl},
      {"heading at the top of a curled page", 105, sheet(heading)}};
}

// A fresh generator for each call, so the same twin gives the same photo however often and in
// whatever order the twins are rendered.
PhonePhoto twin_photo(const PhotoTwin& twin) {
  std::mt19937 random(twin.seed);
  return render_phone_photo(twin.style, random);
}

}  // namespace jwapp_test
