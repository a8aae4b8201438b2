// Lamp light, shadows, exposure and sensor noise.
#include "light.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace demo {
namespace {

// Turns a view's albedo, normals and heights into a photograph: light_view() adds up lamp and room
// light for each pixel in linear values, and expose() makes an 8-bit picture of the result.
// Texture helpers for desk and paper work on 8-bit colours and share smooth_noise(). Random values
// come from the caller's generator and are drawn outside the parallel loops, so the same seed and
// order of calls repeat a picture; adding or moving a draw changes what follows it.
constexpr int kShadowScale = 4;          // shadows are traced at a quarter of the frame size
constexpr double kShadowStepMm = 1.0;    // along the way to the lamp, horizontally
constexpr double kHollowReachMm = 12.0;  // the size of the hollows room light reaches less into

// How much of the lamp each pixel of the quarter-size height map sees: 1 in full light.
cv::Mat lamp_visibility(const cv::Mat& height, const Camera& camera, const Lamp& lamp) {
  cv::Mat small;
  // Area averaging, so narrow raised parts still count in the small map, only lower.
  cv::resize(height, small, cv::Size(height.cols / kShadowScale, height.rows / kShadowScale), 0, 0, cv::INTER_AREA);
  double highest = 0;
  cv::minMaxLoc(small, nullptr, &highest);
  cv::Mat seen(small.size(), CV_32F, cv::Scalar(1));
  cv::parallel_for_(cv::Range(0, small.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y)
      for (int x = 0; x < small.cols; ++x) {
        const double z = small.at<float>(y, x);
        // The centre of the small pixel in full-frame pixels: x = 10 gives 10.5 * 4 = 42.
        const cv::Point2d ray = camera.ray((x + 0.5) * kShadowScale, (y + 0.5) * kShadowScale);
        // The ray is scaled by the way down from the lens to height z, not to the desk; otherwise
        // raised points would land too far out.
        const cv::Point3d point(ray.x * (camera.lens_mm - z), ray.y * (camera.lens_mm - z), z);
        const cv::Point3d to_lamp = lamp.position - point;
        const double flat = std::hypot(to_lamp.x, to_lamp.y);
        const double rise = to_lamp.z / flat;  // height gained per mm towards the lamp
        // Beyond this the line to the lamp is above everything in the map. From z = 0 with a
        // highest point of 40 mm and a rise of 1.2, the walk ends after 33 mm.
        const double reach = std::min(flat, (highest - z) / rise);
        double blocked = 0;
        for (double along = kShadowStepMm; along < reach; along += kShadowStepMm) {
          const cv::Point3d probe = point + to_lamp * (along / flat);
          const cv::Point2d pixel = camera.project(probe) / double(kShadowScale);
          const int px = int(pixel.x), py = int(pixel.y);
          // No heights are known outside the frame, so what was found up to its edge stands.
          if (px < 0 || py < 0 || px >= small.cols || py >= small.rows) break;
          // The lamp is no point: the farther the edge that hides it, the softer the shadow.
          const double softness = 0.8 + 0.06 * along;
          // An edge 1 mm above the line hides half the lamp from 20 mm away (softness 0.8 + 1.2 =
          // 2), but all of it from 2 mm (0.92).
          blocked = std::max(blocked, (small.at<float>(py, px) - probe.z) / softness);
          if (blocked >= 1) break;
        }
        seen.at<float>(y, x) = float(1 - std::clamp(blocked, 0.0, 1.0));
      }
  });
  cv::GaussianBlur(seen, seen, cv::Size(), 1.2);
  cv::Mat full;
  cv::resize(seen, full, height.size(), 0, 0, cv::INTER_LINEAR);
  return full;
}

// Room light reaching a point: less at the bottom of hollows (the gutter, the desk beside a book).
cv::Mat room_share(const cv::Mat& height, double px_per_mm) {
  cv::Mat around;
  cv::GaussianBlur(height, around, cv::Size(), kHollowReachMm * px_per_mm);
  cv::Mat depth = around - height;
  // A point 10 mm below its surroundings keeps 0.72 of the room light; the floor of 0.45 is
  // reached near 20 mm. Points above their surroundings come out over 1 and are cut back to 1.
  cv::Mat share = 1 - depth * 0.028;
  cv::max(share, 0.45, share);
  cv::min(share, 1.0, share);
  return share;
}

}  // namespace

cv::Mat smooth_noise(cv::Size size, double cell_px, cv::RNG& random) {
  // The extra nodes make cells slightly smaller than asked: 1000 px at 45 px a cell gives 22 + 2 =
  // 24 nodes, about 42 px apart. At least two nodes are kept each way, so there is something to
  // blend between.
  cv::Mat coarse(std::max(2, int(size.height / cell_px) + 2), std::max(2, int(size.width / cell_px) + 2), CV_32F);
  random.fill(coarse, cv::RNG::NORMAL, 0, 1);
  cv::Mat fine;
  cv::resize(coarse, fine, size, 0, 0, cv::INTER_CUBIC);
  return fine;
}

Lamp desk_lamp() {
  Lamp lamp;
  lamp.position = {-290, -230, 450};
  lamp.aim = {-60, -40, 0};
  lamp.beam = 4;
  lamp.colour = {0.90f, 0.96f, 1.0f};
  lamp.room = {0.22f, 0.216f, 0.21f};
  return lamp;
}

// The three maps of the view must have the same size: the loop runs over the albedo's and reads
// the others at the same pixel without a check.
cv::Mat light_view(const View& view, const Camera& camera, const Lamp& lamp) {
  const cv::Mat visible = lamp_visibility(view.height, camera, lamp);
  const cv::Mat room = room_share(view.height, camera.desk_scale());
  const cv::Point3d axis = (lamp.aim - lamp.position) / cv::norm(lamp.aim - lamp.position);
  // The distance from the lamp to the world origin, about 583 mm for desk_lamp(). Dividing its
  // square by the squared distance of a point gives 1 at that range and 4 at half of it.
  const double reference = cv::norm(lamp.position);  // the frame centre gets the lamp's full light
  cv::Mat light(view.albedo.size(), CV_32FC3);
  cv::parallel_for_(cv::Range(0, light.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y)
      for (int x = 0; x < light.cols; ++x) {
        const double z = view.height.at<float>(y, x);
        const cv::Point2d ray = camera.ray(x + 0.5, y + 0.5);
        const cv::Point3d point(ray.x * (camera.lens_mm - z), ray.y * (camera.lens_mm - z), z);
        const cv::Point3d to_lamp = lamp.position - point;
        const double distance = cv::norm(to_lamp);
        const cv::Point3d towards = to_lamp / distance;
        const cv::Vec3f& n = view.normal.at<cv::Vec3f>(y, x);
        const double facing = std::max(0.0, n[0] * towards.x + n[1] * towards.y + n[2] * towards.z);
        // The axis points away from the lamp and towards points to it, hence the minus. Points
        // behind the lamp are cut to 0 before the power is taken.
        const double beam = std::pow(std::max(0.0, -towards.dot(axis)), lamp.beam);
        const double direct = facing * beam * (reference * reference) / (distance * distance) * visible.at<float>(y, x);
        const float from_room = room.at<float>(y, x);
        const cv::Vec3f& albedo = view.albedo.at<cv::Vec3f>(y, x);
        for (int c = 0; c < 3; ++c)
          light.at<cv::Vec3f>(y, x)[c] = albedo[c] * float(direct * lamp.colour[c] + from_room * lamp.room[c]);
      }
  });
  return light;
}

cv::Mat expose(const cv::Mat& light, cv::RNG& random) {
  // Exposure puts the brightest paper a little below white, as a camera's automatic exposure does.
  cv::Mat grey;
  cv::cvtColor(light, grey, cv::COLOR_BGR2GRAY);
  cv::Mat sample;
  cv::resize(grey, sample, cv::Size(256, 192), 0, 0, cv::INTER_AREA);
  std::vector<float> values(sample.begin<float>(), sample.end<float>());
  // Only the value at this index has to be in its sorted place. Of 49152 samples it is number
  // 48906, so about 0.5% may be brighter, and small highlights do not darken the whole picture.
  std::nth_element(values.begin(), values.begin() + long(values.size() * 995 / 1000), values.end());
  // The lower bound keeps the gain at 800 or less when the frame is black.
  const double gain = 0.80 / std::max(1e-3f, values[values.size() * 995 / 1000]);

  cv::Mat picture = light * gain;
  // Vignetting of the lens, then its softness.
  const cv::Point2d centre(light.cols / 2.0, light.rows / 2.0);
  const double corner = cv::norm(centre);
  cv::parallel_for_(cv::Range(0, picture.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y)
      for (int x = 0; x < picture.cols; ++x) {
        const double r = cv::norm(cv::Point2d(x, y) - centre) / corner;
        // The corners keep 0.78 of their light, and points half way to them 0.945.
        picture.at<cv::Vec3f>(y, x) *= float(1 - 0.22 * r * r);
      }
  });
  cv::GaussianBlur(picture, picture, cv::Size(), 0.6);
  cv::max(picture, 0, picture);
  cv::pow(picture, 1 / 2.2, picture);
  cv::Mat noise(picture.size(), CV_32FC3);
  // Added after the gamma step, so the noise has the same strength, 1.6 of 255 levels, in dark and
  // bright parts. The conversion below cuts off what leaves the 8-bit range.
  random.fill(noise, cv::RNG::NORMAL, 0, 1.6 / 255);
  picture += noise;
  cv::Mat bgr;
  picture.convertTo(bgr, CV_8UC3, 255);
  return bgr;
}

cv::Mat desk_texture(cv::Size frame, double px_per_mm, cv::RNG& random) {
  const cv::Mat wear = smooth_noise(frame, 45 * px_per_mm, random);
  const cv::Mat mottle = smooth_noise(frame, 4 * px_per_mm, random);
  cv::Mat grain(frame, CV_32F);
  random.fill(grain, cv::RNG::NORMAL, 0, 1);
  cv::GaussianBlur(grain, grain, cv::Size(), 0.7);
  // The three layers vary around 0, so the mean shade stays near 1 and the base colour is kept.
  cv::Mat shade = 1 + 0.05 * wear + 0.025 * mottle + 0.05 * grain;
  cv::Mat desk(frame, CV_8UC3);
  const cv::Vec3f base(98, 88, 80);  // BGR: a cool grey-blue linoleum
  cv::parallel_for_(cv::Range(0, frame.height), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y)
      for (int x = 0; x < frame.width; ++x)
        for (int c = 0; c < 3; ++c)
          desk.at<cv::Vec3b>(y, x)[c] = cv::saturate_cast<uchar>(base[c] * shade.at<float>(y, x));
  });
  return desk;
}

void add_paper_grain(cv::Mat& page, double px_per_mm, cv::RNG& random) {
  const cv::Mat cloud = smooth_noise(page.size(), 14 * px_per_mm, random);
  cv::Mat fibre(page.size(), CV_32F);
  random.fill(fibre, cv::RNG::NORMAL, 0, 1);
  cv::GaussianBlur(fibre, fibre, cv::Size(), 0.8);
  const cv::Mat shade = 1 + 0.005 * cloud + 0.01 * fibre;
  cv::parallel_for_(cv::Range(0, page.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y)
      for (int x = 0; x < page.cols; ++x) {
        cv::Vec3b& p = page.at<cv::Vec3b>(y, x);
        // One shade for all three channels changes brightness and not hue, until a channel reaches
        // 255 and is cut off there.
        for (int c = 0; c < 3; ++c) p[c] = cv::saturate_cast<uchar>(p[c] * shade.at<float>(y, x));
      }
  });
}

}  // namespace demo
