// Casting the camera's rays through bent sheets.
#include "scene.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace demo {
namespace {

// Where a ray of a given across slope meets the profile first (highest point): the arc length,
// height and the profile's slope there, tabulated over the slope.
struct Crossings {
  // Entry k of the vectors belongs to the slope slope_from + k * bin.
  double slope_from = 0, bin = 1;
  std::vector<float> arc, height, across, up;  // arc < 0: no crossing
};

// A sheet doesn't bend along its length, so where a ray meets it across depends on the ray's
// across slope alone, and one table serves every row of pixels. The slope is the sideways move per
// millimetre of drop: with camera_x = 0 and the lens at 420, a point at x = 100 and z = 20 has the
// slope 100 / 400 = 0.25. The whole profile must lie below the lens.
Crossings tabulate(const std::vector<cv::Point2d>& profile, double width_mm, double camera_x, double lens_mm,
                   double bins_per_unit) {
  std::vector<double> slopes(profile.size());
  for (size_t i = 0; i < profile.size(); ++i) slopes[i] = (profile[i].x - camera_x) / (lens_mm - profile[i].y);
  auto [low, high] = std::minmax_element(slopes.begin(), slopes.end());
  Crossings table;
  table.slope_from = *low;
  // Adding 2 keeps count - 1 at 1 or more for the division below, which also puts the last entry
  // exactly on the highest slope.
  const size_t count = size_t((*high - *low) * bins_per_unit) + 2;
  table.bin = (*high - *low) / double(count - 1);
  table.arc.assign(count, -1);
  table.height.assign(count, -std::numeric_limits<float>::max());
  table.across.assign(count, 0);
  table.up.assign(count, 1);
  // The profile's points are equally spaced along the paper, so index times this step is the
  // distance from the first column, however the sheet bends.
  const double arc_step = width_mm / double(profile.size() - 1);
  for (size_t i = 0; i + 1 < profile.size(); ++i) {
    const cv::Point2d d = profile[i + 1] - profile[i];
    const double length = std::hypot(d.x, d.y);
    // The unit normal on the camera's side of the paper.
    double nx = -d.y / length, nz = d.x / length;
    if (nz < 0) nx = -nx, nz = -nz;
    double a0 = slopes[i], a1 = slopes[i + 1];
    // Only entries whose slope falls within this segment are filled. The ends are sorted first,
    // because the slope runs backwards where the paper curls over itself.
    const long first = long(std::ceil((std::min(a0, a1) - table.slope_from) / table.bin));
    const long last = long(std::floor((std::max(a0, a1) - table.slope_from) / table.bin));
    for (long k = std::max(0L, first); k <= last && k < long(count); ++k) {
      const double a = table.slope_from + double(k) * table.bin;
      // Both ends share one slope when the segment is seen edge-on; its first point then stands
      // for all of it.
      const double share = a1 == a0 ? 0 : (a - a0) / (a1 - a0);
      const double z = profile[i].y + share * d.y;
      // Where the paper overhangs itself several segments meet the same ray, and the highest is
      // the one nearest the lens. Heights start at the lowest float so that the first crossing is
      // taken.
      if (z <= table.height[size_t(k)]) continue;
      table.height[size_t(k)] = float(z);
      table.arc[size_t(k)] = float((double(i) + share) * arc_step);
      table.across[size_t(k)] = float(nx);
      table.up[size_t(k)] = float(nz);
    }
  }
  return table;
}

}  // namespace

cv::Point2d Camera::project(const cv::Point3d& world) const {
  const double depth = lens_mm - world.z;
  return {centre.x + focal_px * world.x / depth, centre.y + focal_px * world.y / depth};
}

// The inverse of project up to the depth: a desk point at x = 50 under a lens at 420 gives 50 /
// 420, whatever the focal length. Whole numbers are pixel corners, so callers add 0.5 to aim at a
// centre.
cv::Point2d Camera::ray(double x, double y) const { return {(x - centre.x) / focal_px, (y - centre.y) / focal_px}; }

Camera overhead_camera(cv::Size frame, double desk_height_mm, double lens_mm) {
  Camera camera;
  camera.frame = frame;
  camera.lens_mm = lens_mm;
  // By similar triangles, a frame 2448 pixels high that sees 350 mm from 420 mm up needs 420 *
  // 2448 / 350 = 2937.6 pixels.
  camera.focal_px = lens_mm * frame.height / desk_height_mm;
  camera.centre = {frame.width / 2.0, frame.height / 2.0};
  return camera;
}

// The texture's size becomes the view's, and add_sheet indexes the view by frame pixels, so it
// must equal the camera's frame. A sheet shows only where it is strictly higher than the 0 set
// here.
View desk_view(const cv::Mat& desk_texture) {
  View view;
  view.height = cv::Mat(desk_texture.size(), CV_32F, cv::Scalar(0));
  view.albedo = to_linear(desk_texture);
  view.normal = cv::Mat(desk_texture.size(), CV_32FC3, cv::Scalar(0, 0, 1));
  return view;
}

// Works in two passes: the first finds which pixels meet the sheet and where on its texture, the
// second writes height, normal and colour for those pixels. Because heights are compared at each
// pixel, sheets can be added in any order; at equal height the one added first stays.
void add_sheet(View& view, const Camera& camera, const Sheet& sheet) {
  const double c = std::cos(sheet.angle), s = std::sin(sheet.angle);
  const cv::Point2d from_origin = -sheet.origin_mm;  // the lens's desk point in the sheet's frame
  const double camera_x = from_origin.x * c + from_origin.y * s;
  const double camera_y = -from_origin.x * s + from_origin.y * c;
  // With over 4 entries to a pixel, rounding to the nearest entry moves the hit by less than an
  // eighth of a pixel.
  const Crossings table = tabulate(sheet.profile, sheet.width_mm, camera_x, camera.lens_mm, 4 * camera.focal_px);

  // Only the pixels the sheet can cover: its outline projected at its lowest and highest points.
  double low = sheet.profile[0].y, high = low;
  for (const auto& point : sheet.profile) low = std::min(low, point.y), high = std::max(high, point.y);
  std::vector<cv::Point2f> outline;
  for (const auto& point : sheet.profile)
    for (double along : {0.0, sheet.length_mm})
      for (double z : {low, high}) {
        const cv::Point2d desk = sheet.origin_mm + cv::Point2d(point.x * c - along * s, point.x * s + along * c);
        outline.push_back(camera.project({desk.x, desk.y, z}));
      }
  // A sheet wholly outside the frame leaves an empty box and the view unchanged.
  const cv::Rect box = cv::boundingRect(outline) & cv::Rect(cv::Point(), camera.frame);
  if (box.empty()) return;

  // The -1 marks pixels that miss the sheet; the second pass skips negative values, so hit_normal
  // needs no starting value.
  cv::Mat map_x(box.size(), CV_32F, cv::Scalar(-1)), map_y(box.size(), CV_32F, cv::Scalar(-1));
  cv::Mat hit_height(box.size(), CV_32F, cv::Scalar(0));
  cv::Mat hit_normal(box.size(), CV_32FC3);
  const double columns_per_mm = sheet.texture.cols / sheet.width_mm, rows_per_mm = sheet.texture.rows / sheet.length_mm;
  cv::parallel_for_(cv::Range(0, box.height), [&](const cv::Range& rows) {
    for (int row = rows.start; row < rows.end; ++row) {
      const int y = box.y + row;
      const float* seen = view.height.ptr<float>(y);
      float* mx = map_x.ptr<float>(row);
      float* my = map_y.ptr<float>(row);
      float* mz = hit_height.ptr<float>(row);
      cv::Vec3f* mn = hit_normal.ptr<cv::Vec3f>(row);
      for (int column = 0; column < box.width; ++column) {
        const int x = box.x + column;
        const cv::Point2d ray = camera.ray(x + 0.5, y + 0.5);
        // Turns the ray into the sheet's own axes: a is its slope across, which the table is
        // indexed by, and b its slope along the length.
        const double a = ray.x * c + ray.y * s, b = -ray.x * s + ray.y * c;
        const long k = std::lround((a - table.slope_from) / table.bin);
        if (k < 0 || k >= long(table.arc.size()) || table.arc[size_t(k)] < 0) continue;
        const double z = table.height[size_t(k)];
        if (z <= seen[x]) continue;
        // The ray has dropped lens_mm - z by the time it meets the paper. With camera_y = 104, z =
        // 20 and b = 0.1 it lands 104 + 400 * 0.1 = 144 mm along.
        const double along = camera_y + (camera.lens_mm - z) * b;
        if (along < 0 || along >= sheet.length_mm) continue;
        // Columns follow the arc length, so the print keeps its width on the curved paper. The
        // half is taken off because remap counts from texel centres: at 10 columns a millimetre,
        // 50 mm maps to 499.5.
        mx[column] = float(table.arc[size_t(k)] * columns_per_mm - 0.5);
        my[column] = float(along * rows_per_mm - 0.5);
        mz[column] = float(z);
        const float across = table.across[size_t(k)];
        // The bend tilts the normal only across the sheet; this turns that part back to the desk's
        // axes.
        mn[column] = cv::Vec3f(float(across * c), float(across * s), table.up[size_t(k)]);
      }
    }
  });
  cv::Mat colour;
  cv::remap(sheet.texture, colour, map_x, map_y, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  cv::parallel_for_(cv::Range(0, box.height), [&](const cv::Range& rows) {
    for (int row = rows.start; row < rows.end; ++row) {
      const float* mx = map_x.ptr<float>(row);
      const cv::Vec3b* paint = colour.ptr<cv::Vec3b>(row);
      for (int column = 0; column < box.width; ++column) {
        if (mx[column] < 0) continue;
        const int x = box.x + column, y = box.y + row;
        view.height.at<float>(y, x) = hit_height.at<float>(row, column);
        view.normal.at<cv::Vec3f>(y, x) = hit_normal.at<cv::Vec3f>(row, column);
        const cv::Vec3b& p = paint[column];
        view.albedo.at<cv::Vec3f>(y, x) = cv::Vec3f(to_linear(p[0]), to_linear(p[1]), to_linear(p[2]));
      }
    }
  });
}

// The table is built once, on first use, and C++ makes that safe when parallel rows ask for it
// together. Values up to 10 fall on the straight part of the sRGB curve, higher ones on the power
// part: 128 gives about 0.216.
float to_linear(uint8_t value) {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> values{};
    for (int i = 0; i < 256; ++i) {
      const double v = i / 255.0;
      values[size_t(i)] = float(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return values;
  }();
  return table[value];
}

cv::Mat to_linear(const cv::Mat& bgr) {
  cv::Mat linear(bgr.size(), CV_32FC3);
  cv::parallel_for_(cv::Range(0, bgr.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      const cv::Vec3b* in = bgr.ptr<cv::Vec3b>(y);
      cv::Vec3f* out = linear.ptr<cv::Vec3f>(y);
      for (int x = 0; x < bgr.cols; ++x)
        out[x] = cv::Vec3f(to_linear(in[x][0]), to_linear(in[x][1]), to_linear(in[x][2]));
    }
  });
  return linear;
}

}  // namespace demo
