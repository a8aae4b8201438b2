// The hand's outline from a few rounded parts, its height from how far inside the outline a point
// lies, and the skin's marks: creases at the finger joints and nails.
#include "hand.h"

#include "light.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace demo {
namespace {

// One straight rounded part in the hand's own frame (mm): x along the fingers from the wrist, y to
// the side away from the thumb.
struct Part {
  cv::Point2d from, to;
  double width;
};

struct Finger {
  cv::Point2d base;
  double turn;  // radians off the hand's direction
  double length, width;
};

constexpr double kRoundness = 8.0;  // mm: how far in from the outline the skin stops rising
// The three bones of a finger, as shares of its length, and how much each is narrower.
constexpr double kBones[3] = {0.46, 0.30, 0.24};
constexpr double kTaper[3] = {1.0, 0.93, 0.85};

// Index to little finger, then the thumb.
const Finger kFingers[5] = {
    {{84, -24}, -0.10, 76, 17.5}, {{88, -7}, -0.03, 84, 18},  {{85, 10}, 0.04, 79, 17},
    {{77, 25}, 0.12, 62, 15},     {{24, -28}, -0.62, 56, 21},
};

cv::Point2d along(double turn) { return {std::cos(turn), std::sin(turn)}; }

// The bones of a finger, from its base.
std::vector<Part> bones(const Finger& finger) {
  std::vector<Part> parts;
  cv::Point2d at = finger.base;
  for (int i = 0; i < 3; ++i) {
    const cv::Point2d next = at + along(finger.turn) * (finger.length * kBones[i]);
    parts.push_back({at, next, finger.width * kTaper[i]});
    at = next;
  }
  return parts;
}

const std::vector<cv::Point2d> kPalm = {{0, -30}, {24, -38}, {86, -33}, {90, 0}, {80, 33}, {40, 36}, {0, 30}};

}  // namespace

void add_hand(View& view, const Camera& camera, const HandPose& pose) {
  const double c = std::cos(pose.angle), s = std::sin(pose.angle), side = pose.right_hand ? 1 : -1;
  // The outline is drawn as it is seen at the palm's height.
  const double scale = camera.focal_px / (camera.lens_mm - pose.palm_height);
  auto to_pixel = [&](cv::Point2d local) {
    local.y *= side;
    const cv::Point2d desk = pose.wrist_mm + cv::Point2d(local.x * c - local.y * s, local.x * s + local.y * c);
    return camera.project({desk.x, desk.y, pose.palm_height});
  };
  constexpr int kSubpixel = 4;  // fractional bits of the drawn points
  auto drawn = [&](cv::Point2d local) { return cv::Point(to_pixel(local) * double(1 << kSubpixel)); };
  auto draw_part = [&](cv::Mat& mask, const Part& part, double width_share) {
    cv::line(mask, drawn(part.from), drawn(part.to), cv::Scalar(255),
             std::max(1, int(part.width * width_share * scale)), cv::LINE_AA, kSubpixel);
  };

  cv::Mat cover(view.height.size(), CV_8U, cv::Scalar(0));
  cv::Mat creases(cover.size(), CV_8U, cv::Scalar(0)), nails(cover.size(), CV_8U, cv::Scalar(0));
  cv::Mat sleeve(cover.size(), CV_8U, cv::Scalar(0));
  draw_part(cover, {{-420, 0}, {-10, 0}, 62}, 1);  // the forearm, out of the frame, in a sleeve
  draw_part(sleeve, {{-420, 0}, {-95, 0}, 80}, 1);
  cover = cv::max(cover, sleeve);
  std::vector<cv::Point> palm;
  for (const cv::Point2d& corner : kPalm) palm.push_back(drawn(corner));
  cv::fillConvexPoly(cover, palm, cv::Scalar(255), cv::LINE_AA, kSubpixel);
  for (const Finger& finger : kFingers) {
    const std::vector<Part> parts = bones(finger);
    for (const Part& part : parts) draw_part(cover, part, 1);
    // A crease across each joint, and the nail on the last bone.
    const cv::Point2d across = along(finger.turn + 1.5708) * (finger.width * 0.38);
    for (int joint = 1; joint < 3; ++joint)
      draw_part(creases, {parts[size_t(joint)].from - across, parts[size_t(joint)].from + across, 1.1}, 1);
    const Part& tip = parts[2];
    const cv::Point2d nail_from = tip.from + (tip.to - tip.from) * 0.35;
    draw_part(nails, {nail_from, tip.to - (tip.to - tip.from) * 0.05, tip.width * 0.62}, 1);
  }
  cv::GaussianBlur(creases, creases, cv::Size(), 0.6 * scale);
  cv::GaussianBlur(nails, nails, cv::Size(), 0.5 * scale);

  cv::Mat inside;
  cv::distanceTransform(cover > 127, inside, cv::DIST_L2, cv::DIST_MASK_PRECISE);
  inside /= scale;  // mm
  // Skin rises as a rounded edge, and the fingers slope down towards their tips.
  cv::Mat height(cover.size(), CV_32F, cv::Scalar(0));
  const cv::Point2d tip_dir(c, s);
  const cv::Point2d wrist_px = to_pixel({0, 0});
  cv::parallel_for_(cv::Range(0, cover.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y)
      for (int x = 0; x < cover.cols; ++x) {
        if (!cover.at<uchar>(y, x)) continue;
        const double d = std::min(double(inside.at<float>(y, x)), kRoundness);
        const double forward = (cv::Point2d(x, y) - wrist_px).dot(tip_dir) / scale;
        const double slope = std::clamp((forward - 70) / 80, 0.0, 1.0);
        const double base = pose.palm_height - (pose.palm_height - pose.tip_height) * slope - kRoundness;
        height.at<float>(y, x) = float(base + std::sqrt(d * (2 * kRoundness - d)));
      }
  });
  cv::GaussianBlur(height, height, cv::Size(), 1.0 * scale);
  // Height per pixel from the 3 x 3 kernels, then per millimetre.
  cv::Mat slope_x, slope_y;
  cv::Sobel(height, slope_x, CV_32F, 1, 0, 3, scale / 8);
  cv::Sobel(height, slope_y, CV_32F, 0, 1, 3, scale / 8);
  cv::RNG random(77);
  const cv::Mat blotches = smooth_noise(cover.size(), 9 * scale, random);
  const cv::Vec3f skin(to_linear(146), to_linear(170), to_linear(218)),
      nail(to_linear(188), to_linear(196), to_linear(228));
  const cv::Vec3f cloth(to_linear(92), to_linear(62), to_linear(48));  // a dark blue jumper
  cv::parallel_for_(cv::Range(0, cover.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y)
      for (int x = 0; x < cover.cols; ++x) {
        const float share = cover.at<uchar>(y, x) / 255.f;
        if (share <= 0) continue;
        cv::Vec3f normal(-slope_x.at<float>(y, x), -slope_y.at<float>(y, x), 1);
        normal /= float(cv::norm(normal));
        const float nail_share = nails.at<uchar>(y, x) / 255.f * 0.7f;
        const float sleeve_share = sleeve.at<uchar>(y, x) / 255.f;
        cv::Vec3f colour = (1 - nail_share) * skin + nail_share * nail;
        colour *= (1 + 0.05f * blotches.at<float>(y, x)) * (1 - 0.22f * creases.at<uchar>(y, x) / 255.f);
        colour = (1 - sleeve_share) * colour + sleeve_share * cloth * (1 + 0.08f * blotches.at<float>(y, x));
        cv::Vec3f& under_albedo = view.albedo.at<cv::Vec3f>(y, x);
        cv::Vec3f& under_normal = view.normal.at<cv::Vec3f>(y, x);
        under_albedo = share * colour + (1 - share) * under_albedo;
        under_normal = share * normal + (1 - share) * under_normal;
        under_normal /= float(cv::norm(under_normal));
        if (share > 0.4f) view.height.at<float>(y, x) = std::max(view.height.at<float>(y, x), height.at<float>(y, x));
      }
  });
}

}  // namespace demo
