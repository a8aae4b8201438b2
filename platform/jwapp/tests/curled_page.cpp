// Rendering curled pages: paper profile, tilted camera, ray-traced photo, fingers, and the table of cases.
#include "curled_page.h"

#include "pinhole_camera.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace jwapp_test {
namespace {

// The page is a US letter sheet: its picture's width is 216 mm.
constexpr double kPageMillimetres = 216;

// The paper across its width: height above the bed and position on it at every half pixel
// of paper length. The paper does not stretch, so where it rises it covers less bed.
struct Profile {
  static constexpr double kStep = 0.5;
  std::vector<double> x, z, slope;  // slope: dz/ds

  double at(const std::vector<double>& table, double s) const {
    const double i = std::clamp(s / kStep, 0.0, double(table.size() - 1));
    const std::size_t lower = std::min(std::size_t(i), table.size() - 2);
    return table[lower] + (table[lower + 1] - table[lower]) * (i - double(lower));
  }
  // Paper length to the bed position x (x lies between the ends).
  double length_at(double where) const {
    const auto upper = std::lower_bound(x.begin(), x.end(), where);
    if (upper == x.begin()) return 0;
    if (upper == x.end()) return kStep * double(x.size() - 1);
    const std::size_t i = std::size_t(upper - x.begin());
    const double share = (where - x[i - 1]) / std::max(1e-9, x[i] - x[i - 1]);
    return kStep * (double(i - 1) + share);
  }
};

Profile paper_profile(double width, double lift, bool both_sides) {
  // Each side rises as a parabola from where it leaves the bed to its edge.
  const double right_from = 0.45 * width, left_to = 0.4 * width, left_lift = both_sides ? 0.6 * lift : 0;
  Profile profile;
  const int steps = int(width / Profile::kStep) + 1;
  double x = 0;
  for (int i = 0; i < steps; ++i) {
    const double s = i * Profile::kStep;
    const double right = std::max(0.0, (s - right_from) / (width - right_from));
    const double left = std::max(0.0, (left_to - s) / left_to);
    const double z = lift * right * right + left_lift * left * left;
    const double slope = 2 * lift * right / (width - right_from) - 2 * left_lift * left / left_to;
    if (i > 0) x += Profile::kStep * std::sqrt(std::max(0.0, 1 - slope * slope));
    profile.x.push_back(x);
    profile.z.push_back(z);
    profile.slope.push_back(slope);
  }
  return profile;
}

using Camera = PinholeCamera;

cv::Vec3d on_paper(const Profile& profile, double s, double t) {
  return {profile.at(profile.x, s), t, profile.at(profile.z, s)};
}

std::vector<cv::Point2f> page_outline(const Camera& camera, const Profile& profile, cv::Size page) {
  std::vector<cv::Point2f> outline;
  constexpr int kPerSide = 40;
  const double w = page.width, h = page.height;
  for (int side = 0; side < 4; ++side)
    for (int i = 0; i < kPerSide; ++i) {
      const double a = double(i) / kPerSide;
      const cv::Point2d st = side == 0   ? cv::Point2d(a * w, 0)
                             : side == 1 ? cv::Point2d(w, a * h)
                             : side == 2 ? cv::Point2d((1 - a) * w, h)
                                         : cv::Point2d(0, (1 - a) * h);
      outline.emplace_back(camera.project(on_paper(profile, st.x, st.y)));
    }
  return outline;
}

// Camera above the page centre, leaning from the vertical towards the azimuth, far enough
// for the page to span the wanted share of the frame height.
Camera place_camera(const CurledPageStyle& style, const Profile& profile, cv::Size page, std::mt19937& random) {
  const double tilt = style.tilt_degrees * CV_PI / 180, azimuth = style.tilt_azimuth * CV_PI / 180;
  const double roll = style.roll_degrees * CV_PI / 180;
  const cv::Vec3d aim((profile.x.front() + profile.x.back()) / 2, page.height / 2.0, 0);
  const cv::Vec3d away(std::sin(azimuth) * std::sin(tilt), std::cos(azimuth) * std::sin(tilt), std::cos(tilt));
  Camera camera;
  camera.focal = style.frame.width * std::uniform_real_distribution<double>(0.75, 1.05)(random);
  camera.principal = {style.frame.width / 2.0, style.frame.height / 2.0};
  double distance = 3.0 * page.height;
  for (int round = 0; round < 3; ++round) {
    camera.centre = aim + away * distance;
    camera.forward = cv::normalize(aim - camera.centre);
    cv::Vec3d down = cv::Vec3d(0, 1, 0) - camera.forward * camera.forward[1];
    down = cv::normalize(down);
    const cv::Vec3d right = camera.forward.cross(down);
    camera.right = right * std::cos(roll) + down * std::sin(roll);
    camera.down = down * std::cos(roll) - right * std::sin(roll);
    const cv::Rect2f box = cv::boundingRect(page_outline(camera, profile, page));
    distance *= box.height / (style.page_fill * style.frame.height);
  }
  // The camera turned until the page is centred, or until each chosen side leaves the frame or
  // touches it; a few rounds settle the turn, which moves a page not quite rigidly.
  for (int round = 0; round < 6; ++round) {
    const cv::Rect2f box = cv::boundingRect(page_outline(camera, profile, page));
    cv::Point2d shift(style.frame.width / 2.0 - (box.x + box.width / 2),
                      style.frame.height / 2.0 - (box.y + box.height / 2));
    for (int side : style.sides_out) {
      if (side == 0) shift.x = -box.x - style.out_share * box.width - 0.5;
      if (side == 1) shift.y = -box.y - style.out_share * box.height - 0.5;
      if (side == 2) shift.x = style.frame.width - (box.x + box.width) + style.out_share * box.width + 0.5;
      if (side == 3) shift.y = style.frame.height - (box.y + box.height) + style.out_share * box.height + 0.5;
    }
    // Turning the camera left moves what it sees right.
    camera.forward = cv::normalize(camera.forward - camera.right * (shift.x / camera.focal) -
                                   camera.down * (shift.y / camera.focal));
    camera.down = cv::normalize(camera.down - camera.forward * camera.down.dot(camera.forward));
    camera.right = camera.forward.cross(camera.down);
  }
  return camera;
}

// Where each pixel's ray meets the paper (paper coordinates), or the bed (coordinates
// outside the page, continued from the nearest edge so that the edge is anti-aliased).
void trace_rays(const Camera& camera, const Profile& profile, cv::Size page, cv::Mat& map_s, cv::Mat& map_t,
                cv::Mat& slope) {
  const double top = *std::max_element(profile.z.begin(), profile.z.end()) + 1;
  const double x_first = profile.x.front(), x_last = profile.x.back(), paper_length = page.width;
  cv::parallel_for_(cv::Range(0, map_s.rows), [&](const cv::Range& rows) {
    for (int v = rows.start; v < rows.end; ++v)
      for (int u = 0; u < map_s.cols; ++u) {
        const cv::Vec3d r = camera.ray(u, v);
        auto at_height = [&](double h) { return camera.centre + r * ((camera.centre[2] - h) / -r[2]); };
        // Above the paper (positive) or below it, at height h along the ray.
        auto clearance = [&](double h, double& s) {
          const cv::Vec3d p = at_height(h);
          // The bed lies just below every point of the paper resting on it.
          if (p[0] < x_first || p[0] > x_last || p[1] < 0 || p[1] > page.height) return h + 1e-6;
          s = profile.length_at(p[0]);
          return h - profile.at(profile.z, s);
        };
        double s = 0, above = top, below = -1;
        constexpr int kSteps = 64;
        for (int i = 1; i <= kSteps; ++i) {
          const double h = top * (1 - double(i) / kSteps);
          if (clearance(h, s) <= 0) {
            below = h;
            break;
          }
          above = h;
        }
        float& out_s = map_s.at<float>(v, u);
        float& out_t = map_t.at<float>(v, u);
        if (below < 0) {
          // The bed: outside the page, continued across its nearest edge.
          const cv::Vec3d p = at_height(0);
          const double length = p[0] < x_first  ? p[0] - x_first
                                : p[0] > x_last ? paper_length + p[0] - x_last
                                                : profile.length_at(p[0]);
          out_s = float(length);
          out_t = float(p[1]);
          slope.at<float>(v, u) = 0;
          continue;
        }
        for (int i = 0; i < 14; ++i) {
          const double middle = (above + below) / 2;
          double ignored = 0;
          (clearance(middle, ignored) > 0 ? above : below) = middle;
        }
        const cv::Vec3d p = at_height(below);
        clearance(below, s);
        out_s = float(s);
        out_t = float(p[1]);
        slope.at<float>(v, u) = float(profile.at(profile.slope, s));
      }
  });
}

// Two fingers reaching a little over the left or right margin from a palm beside the page.
void add_fingers(cv::Mat& picture, const Camera& camera, const Profile& profile, cv::Size page, std::mt19937& random) {
  const bool left = std::uniform_int_distribution<int>(0, 1)(random) == 0;
  const double t = page.height * std::uniform_real_distribution<double>(0.35, 0.65)(random);
  const double edge = left ? 0 : page.width, reach = left ? 0.06 * page.width : 0.94 * page.width;
  const double outside = left ? -0.12 * page.width : 1.12 * page.width;
  const double unit = page.height / 22.0;
  const cv::Scalar skin(120, 160, 215), shadow(30, 30, 30);
  auto at = [&](double s, double tt) { return cv::Point2f(camera.project(on_paper(profile, s, tt))); };
  auto bed_at = [&](double s, double tt) {
    const double x = s < 0 ? profile.x.front() + s : profile.x.back() + (s - page.width);
    return cv::Point2f(camera.project({x, tt, 0}));
  };
  const cv::Point2f palm = bed_at(outside, t);
  const float thickness = float(cv::norm(at(edge, t) - at(edge, t + unit)));
  cv::ellipse(picture, palm, cv::Size(int(2.2 * thickness), int(2.8 * thickness)), 0, 0, 360, skin, cv::FILLED,
              cv::LINE_AA);
  for (int finger = 0; finger < 2; ++finger) {
    const double along = t + (finger - 0.5) * 1.5 * unit;
    const cv::Point2f tip = at(reach, along), base = bed_at(outside, along);
    cv::line(picture, base + cv::Point2f(3, 4), tip + cv::Point2f(3, 4), shadow, int(0.9 * thickness), cv::LINE_AA);
    cv::line(picture, base, tip, skin, int(0.8 * thickness), cv::LINE_AA);
  }
}

// The photo turned so the page's text runs level, cropped to the page's box.
cv::Mat upright_crop(const cv::Mat& picture, const Camera& camera, const Profile& profile, cv::Size page,
                     const std::vector<cv::Point2f>& outline) {
  const cv::Point2d a = camera.project(on_paper(profile, 0.2 * page.width, page.height / 2.0));
  const cv::Point2d b = camera.project(on_paper(profile, 0.4 * page.width, page.height / 2.0));
  const double angle = std::atan2(b.y - a.y, b.x - a.x) * 180 / CV_PI;
  const cv::Point2f centre(picture.cols / 2.f, picture.rows / 2.f);
  const cv::Mat turn = cv::getRotationMatrix2D(centre, angle, 1.0);
  cv::Mat upright;
  cv::warpAffine(picture, upright, turn, picture.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  std::vector<cv::Point2f> turned;
  cv::transform(outline, turned, turn);
  const cv::Rect box = cv::boundingRect(turned) & cv::Rect(0, 0, picture.cols, picture.rows);
  return upright(box).clone();
}

}  // namespace

CurledPage render_curled_page(const CurledPageStyle& style, std::mt19937& random) {
  CurledPage result;
  result.page = render_page({}, random);
  const cv::Size page = result.page.image.size();
  const double lift = style.curl_mm * page.width / kPageMillimetres;
  const Profile profile = paper_profile(page.width, lift, style.curl_both_sides);
  const Camera camera = place_camera(style, profile, page, random);
  cv::Mat map_s(style.frame, CV_32F), map_t(style.frame, CV_32F), slope(style.frame, CV_32F);
  trace_rays(camera, profile, page, map_s, map_t, slope);
  cv::Mat paper, cover;
  cv::remap(result.page.image, paper, map_s, map_t, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
  cv::remap(cv::Mat(page, CV_32F, cv::Scalar(1)), cover, map_s, map_t, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
  result.picture = bed_picture(style.frame, style.bed, random);
  // Light falls from above the page's top left; paper turned towards it is brighter.
  const cv::Vec3d light = cv::normalize(cv::Vec3d(-0.3, -0.4, 1));
  const cv::Point2d bright(std::uniform_real_distribution<double>(0, style.frame.width)(random),
                           std::uniform_real_distribution<double>(0, style.frame.height)(random));
  const double reach = std::hypot(style.frame.width, style.frame.height);
  std::normal_distribution<float> noise(0, float(style.noise));
  std::mt19937 noise_random(random());
  for (int v = 0; v < style.frame.height; ++v)
    for (int u = 0; u < style.frame.width; ++u) {
      const float a = cover.at<float>(v, u);
      const double dz = slope.at<float>(v, u), dx = std::sqrt(std::max(0.0, 1 - dz * dz));
      const double facing = cv::Vec3d(-dz, 0, dx).dot(light) / light[2];
      const double gain = (0.75 + 0.25 * facing) * (1 - 0.3 * std::hypot(u - bright.x, v - bright.y) / reach);
      cv::Vec3b& p = result.picture.at<cv::Vec3b>(v, u);
      const cv::Vec3b& q = paper.at<cv::Vec3b>(v, u);
      for (int c = 0; c < 3; ++c) p[c] = cv::saturate_cast<uchar>(p[c] * (1 - a) + a * q[c] * gain);
      result.paper_area += a;
    }
  if (style.hand) add_fingers(result.picture, camera, profile, page, random);
  for (int v = 0; v < style.frame.height; ++v)
    for (int u = 0; u < style.frame.width; ++u) {
      cv::Vec3b& p = result.picture.at<cv::Vec3b>(v, u);
      const float n = noise(noise_random);
      for (int c = 0; c < 3; ++c) p[c] = cv::saturate_cast<uchar>(p[c] + n);
    }
  result.picture = jpeg_round_trip(result.picture, 88);
  result.outline = page_outline(camera, profile, page);
  result.raw_crop = upright_crop(result.picture, camera, profile, page, result.outline);
  return result;
}

std::vector<CurledCase> curled_cases() {
  auto style = [](Bed bed, double curl, double tilt, double azimuth, double roll, std::vector<int> out,
                  double out_share, bool both = false, bool hand = false, double fill = 0.8) {
    CurledPageStyle s;
    s.bed = bed;
    s.curl_mm = curl;
    s.tilt_degrees = tilt;
    s.tilt_azimuth = azimuth;
    s.roll_degrees = roll;
    s.sides_out = std::move(out);
    s.out_share = out_share;
    s.curl_both_sides = both;
    s.hand = hand;
    s.page_fill = fill;
    return s;
  };
  return {
      {"dark bed", 901, style(Bed::dark, 15, 15, 0, 2, {0}, 0)},
      {"dark bed", 902, style(Bed::dark, 30, 25, 20, -3, {2}, 0.04)},
      {"dark bed", 903, style(Bed::dark, 40, 35, -15, 1, {1, 2}, 0.03, true)},
      {"light bed", 911, style(Bed::light, 20, 20, -25, -2, {3}, 0.03)},
      {"light bed", 912, style(Bed::light, 35, 30, 10, 3, {2}, 0)},
      {"light bed", 913, style(Bed::light, 40, 35, 0, 0, {0, 3}, 0.02, true)},
      {"textured bed", 921, style(Bed::wood, 25, 15, 30, -1, {2}, 0.05)},
      {"textured bed", 922, style(Bed::checker, 40, 30, -10, 2, {1}, 0)},
      {"textured bed", 923, style(Bed::wood, 10, 35, 0, -4, {0, 1}, 0.03, true)},
      {"hand", 931, style(Bed::gray, 30, 20, 15, 1, {2}, 0.03, false, true)},
      {"hand", 932, style(Bed::dark, 40, 30, -20, -2, {}, 0, true, true)},
      {"hand", 933, style(Bed::wood, 20, 35, 5, 3, {3}, 0, false, true)},
      // Drawn by the study: lines that bend at one end and fan out in an outline whose edges fit
      // the paper well, and fingers on a light bed beside paper turned from the light, which
      // leave the edges a piece of the page.
      {"dark bed", 3050, style(Bed::gray, 21.48, 27.19, -4.85, 3.77, {3}, 0.0377, false, false, 0.794)},
      {"hand", 3092, style(Bed::light, 17.47, 26.69, 148.88, -0.33, {0}, 0.0437, true, true, 0.779)},
      // A single page whose edges look like a book's, and paper turned from the light on a
      // light bed, whose lines of print the paper's brightness alone leaves out.
      {"dark bed", 3079, style(Bed::dark, 19.09, 33.07, 24.63, 1.36, {0, 3}, 0.0235, false, false, 0.846)},
      {"light bed", 3076, style(Bed::light, 21.73, 21.91, 119.32, -0.99, {0, 3}, 0.0374, true, false, 0.8)},
  };
}

}  // namespace jwapp_test
