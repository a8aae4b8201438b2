// Matrix painting and the main view's shadow frame.
#include "imageviews/image_painting.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>
#include <opencv2/imgproc.hpp>

#include "cvv_image.h"

namespace {

// Paints matrices through QPainter and builds the frame canvases around them. PaintImage fits the
// picture with PlaceInShadowFrame, fetches a canvas through shadow_frame_canvas, draws its four
// edge strips and then fills the middle through DrawMatToDC. MakeShadowFrameCanvas and
// MakeSoftShadowCanvas both compute a list of ring colours, innermost first, and hand it to
// draw_rings. The one state kept between calls is a thread-local canvas that is rebuilt when a
// size, width or colour changes.
constexpr int kCanvasGrey = 240;

// Looks at the channel count alone, so the caller has to make sure that the depth is 8 bits. Two
// channels, for example, give Format_Invalid, on which DrawMatToDC stops.
QImage::Format format_of(const cv::Mat& image) {
  switch (image.channels()) {
    case 1: return QImage::Format_Grayscale8;
    case 3: return QImage::Format_BGR888;
    case 4: return QImage::Format_RGB32;  // B, G, R, X: the fourth byte is not painted
    default: return QImage::Format_Invalid;
  }
}

struct Bgr {
  float blue, green, red;
};

// The bounds test lets round_corners compute points freely, since at<> does not check its indices
// in release builds.
void set_pixel(cv::Mat& canvas, int x, int y, const cv::Vec3b& colour) {
  if (x >= 0 && y >= 0 && x < canvas.cols && y < canvas.rows) canvas.at<cv::Vec3b>(y, x) = colour;
}

// The four rounded corners of ring i: the points at distance i from each frame corner.
void round_corners(cv::Mat& canvas, int i, int x0, int y0, int x1, int y1, const cv::Vec3b& colour) {
  // Walks one quarter circle by Pythagoras and mirrors it into the four corners. Painting both the
  // truncated and the rounded root closes gaps between neighbouring rings: for i = 2, j = 1 the
  // root is 1.73, so offsets 1 and 2 are both painted. Swapping j and k covers the steep half of
  // the arc as well as the flat one.
  for (int j = 0; j <= i; ++j) {
    const double root = std::sqrt(static_cast<double>(i * i - j * j));
    const int truncated = static_cast<int>(root);
    const int rounded = static_cast<int>(std::lround(root));
    for (int k : {truncated, rounded}) {
      set_pixel(canvas, x0 - k, y0 - j, colour);
      set_pixel(canvas, x0 - j, y0 - k, colour);
      set_pixel(canvas, x1 + k, y0 - j, colour);
      set_pixel(canvas, x1 + j, y0 - k, colour);
      set_pixel(canvas, x1 + k, y1 + j, colour);
      set_pixel(canvas, x1 + j, y1 + k, colour);
      set_pixel(canvas, x0 - k, y1 + j, colour);
      set_pixel(canvas, x0 - j, y1 + k, colour);
    }
  }
}

// Ring i (0 next to the picture) of every colour, drawn outwards around (x0, y0)-(x1, y1).
void draw_rings(cv::Mat& canvas, int x0, int y0, int x1, int y1, const std::vector<cv::Vec3b>& colours) {
  for (int i = 0; i < static_cast<int>(colours.size()); ++i) {
    const cv::Vec3b& bgr = colours[static_cast<std::size_t>(i)];
    const cv::Scalar line_colour(bgr[0], bgr[1], bgr[2]);
    // The straight sides stop at the frame corners; the arcs of round_corners join them there.
    cv::line(canvas, {x0, y0 - i}, {x1, y0 - i}, line_colour, 1, cv::LINE_8);
    cv::line(canvas, {x1 + i, y0}, {x1 + i, y1}, line_colour, 1, cv::LINE_8);
    cv::line(canvas, {x0, y1 + i}, {x1, y1 + i}, line_colour, 1, cv::LINE_8);
    cv::line(canvas, {x0 - i, y0}, {x0 - i, y1}, line_colour, 1, cv::LINE_8);
    round_corners(canvas, i, x0, y0, x1, y1, bgr);
  }
}

// The lowest byte is blue and the top byte is ignored: 0xFF20232D gives blue 45, green 35, red 32.
Bgr bgr_of(DWORD colour) {
  return {static_cast<float>(colour & 0xFF), static_cast<float>((colour >> 8) & 0xFF),
          static_cast<float>((colour >> 16) & 0xFF)};
}

// The fractions are cut off, and the channels must already lie in 0 to 255 because the cast does
// not saturate.
cv::Vec3b pixel_of(const Bgr& ring) {
  return {static_cast<uchar>(ring.blue), static_cast<uchar>(ring.green), static_cast<uchar>(ring.red)};
}

// The main view's rings: even steps from the shadow colour to the canvas grey.
std::vector<cv::Vec3b> shadow_rings(int width, DWORD colour) {
  Bgr ring = bgr_of(colour);
  // The step is negative for a shadow darker than the grey, so subtracting it brightens the ring.
  // Width must not be zero; MakeShadowFrameCanvas calls this for a positive width.
  const Bgr step{(ring.blue - kCanvasGrey) / width, (ring.green - kCanvasGrey) / width,
                 (ring.red - kCanvasGrey) / width};
  std::vector<cv::Vec3b> rings;
  for (int i = 0; i < width; ++i) {
    rings.push_back(pixel_of(ring));
    // Every ring is cut to whole numbers before the next step, so the fractions do not add up.
    // From 224 with width 5 the step is -3.2 and the rings are 224, 227, 230, 233, 236.
    ring = {static_cast<float>(static_cast<int>(ring.blue - step.blue)),
            static_cast<float>(static_cast<int>(ring.green - step.green)),
            static_cast<float>(static_cast<int>(ring.red - step.red))};
    // One channel above the grey sets all three to it, which keeps the ring neutral instead of
    // tinted.
    if (ring.blue > kCanvasGrey || ring.green > kCanvasGrey || ring.red > kCanvasGrey) ring = {240, 240, 240};
  }
  return rings;
}

// The preview's rings: towards white, twice as fast in the inner half.
std::vector<cv::Vec3b> soft_rings(int width, DWORD colour) {
  const Bgr start = bgr_of(colour);
  Bgr ring = start;
  std::vector<cv::Vec3b> rings;
  for (int i = 0; i < width; ++i) {
    rings.push_back(pixel_of(ring));
    // The inner half moves by 4/(3 * width) of the distance to white per ring, the outer half by
    // 2/(3 * width), which for an even width adds up to the whole distance. From 224 with width 5
    // the rings are 224, 232, 240, 248, 252.
    const float factor = width * 0.5f > i ? 4.0f : 2.0f;
    const float divisor = 3.0f * width;
    ring = {static_cast<float>(static_cast<int>(ring.blue - (start.blue - 255) * factor / divisor)),
            static_cast<float>(static_cast<int>(ring.green - (start.green - 255) * factor / divisor)),
            static_cast<float>(static_cast<int>(ring.red - (start.red - 255) * factor / divisor))};
  }
  return rings;
}

// The frame canvas of the last size painted, in the painter's own pixel format: repaints of an
// unchanged view reuse it without converting it again.
const QImage& shadow_frame_canvas(int width, int height, int borderWidth, DWORD borderColor, int shadowWidth,
                                  DWORD shadowColor) {
  struct Kept {
    int width = -1, height = -1, borderWidth = 0, shadowWidth = 0;
    DWORD borderColor = 0, shadowColor = 0;
    QImage canvas;
  };
  // One canvas per thread needs no lock. The returned reference shows another frame after the next
  // call with different arguments on the same thread, so it should be painted at once and not
  // stored.
  thread_local Kept kept;
  if (kept.width != width || kept.height != height || kept.borderWidth != borderWidth ||
      kept.borderColor != borderColor || kept.shadowWidth != shadowWidth || kept.shadowColor != shadowColor) {
    const cv::Mat canvas = MakeShadowFrameCanvas(width, height, borderWidth, borderColor, shadowWidth, shadowColor);
    // This image merely borrows the matrix's pixels. The conversion below to a different format
    // makes a copy of them, which is why the kept canvas may outlive the matrix.
    const QImage over(canvas.data, canvas.cols, canvas.rows, static_cast<qsizetype>(canvas.step),
                      QImage::Format_BGR888);
    kept = Kept{
        width, height, borderWidth, shadowWidth, borderColor, shadowColor, over.convertToFormat(QImage::Format_RGB32)};
  }
  return kept.canvas;
}

// Only the frame's strips around the picture: the picture covers the rest of the canvas.
void draw_frame_strips(QPainter& painter, const QImage& canvas, int left, int top, int frame) {
  const int w = canvas.width();
  const int h = canvas.height();
  // The top and bottom strips take the full width and the side strips the height between them, so
  // no pixel is painted twice. For a 110 x 60 canvas and frame 5 the side strips are 5 x 50.
  const QRect strips[4] = {{0, 0, w, frame},
                           {0, h - frame, w, frame},
                           {0, frame, frame, h - 2 * frame},
                           {w - frame, frame, frame, h - 2 * frame}};
  for (const QRect& strip : strips) painter.drawImage(QPoint(left + strip.x(), top + strip.y()), canvas, strip);
}

}  // namespace

void DrawMatToDC(QPainter* painter, const cv::Mat& image, const RECT* destination) {
  if (painter == nullptr || destination == nullptr || image.empty() || image.depth() != CV_8U) return;
  const QImage::Format format = format_of(image);
  if (format == QImage::Format_Invalid) return;
  // The matrix rows are painted where they are: QImage takes any row step.
  const QImage picture(image.data, image.cols, image.rows, static_cast<qsizetype>(image.step), format);
  // Both edges belong to the destination, hence the added one.
  const int width = destination->right - destination->left + 1;
  const int height = destination->bottom - destination->top + 1;
  // Save and restore keep the scaling hint from leaking into the caller's later painting.
  painter->save();
  painter->setRenderHint(QPainter::SmoothPixmapTransform, width < image.cols);
  painter->drawImage(QRect(destination->left, destination->top, width, height), picture);
  painter->restore();
}

cv::Mat MakeShadowFrameCanvas(int width, int height, int borderWidth, DWORD borderColor, int shadowWidth,
                              DWORD shadowColor) {
  const int margin = 2 * (borderWidth + shadowWidth);
  cv::Mat canvas(height + margin, width + margin, CV_8UC3, cv::Scalar(kCanvasGrey, kCanvasGrey, kCanvasGrey));
  // These corners lie one pixel outside the border band, where the innermost ring goes. For width
  // 100, border 1 and shadow 5 the canvas is 112 wide, x0 is 4 and x1 is 107; the border line runs
  // from 5 to 106 and the picture takes 6 to 105. The outermost ring then ends exactly on columns
  // 0 and 111.
  const int x0 = shadowWidth - 1;
  const int y0 = shadowWidth - 1;
  const int x1 = shadowWidth + width + 2 * borderWidth;
  const int y1 = shadowWidth + height + 2 * borderWidth;
  if (shadowWidth > 0) draw_rings(canvas, x0, y0, x1, y1, shadow_rings(shadowWidth, shadowColor));
  if (borderWidth > 0) {
    const cv::Scalar colour(borderColor & 0xFF, (borderColor >> 8) & 0xFF, (borderColor >> 16) & 0xFF);
    cv::rectangle(canvas, cv::Point(x0 + 1, y0 + 1), cv::Point(x1 - 1, y1 - 1), colour, 1, cv::LINE_8);
  }
  return canvas;
}

cv::Mat MakeSoftShadowCanvas(int width, int height, int shadowWidth, DWORD shadowColor) {
  const cv::Scalar white(255, 255, 255);
  cv::Mat canvas(height + 2 * shadowWidth, width + 2 * shadowWidth, CV_8UC3, white);
  if (shadowWidth > 0) {
    draw_rings(canvas, shadowWidth - 1, shadowWidth - 1, shadowWidth + width, shadowWidth + height,
               soft_rings(shadowWidth, shadowColor));
  }
  const cv::Mat plain(canvas.size(), canvas.type(), white);
  // Blending with plain white softens the rings and leaves white as it is: 224 becomes 0.25 * 224
  // + 0.75 * 255, about 247.
  cv::addWeighted(canvas, 0.25, plain, 0.75, 0.0, canvas);
  return canvas;
}

bool PlaceInShadowFrame(const RECT& rect, int frame, RECT* placed) {
  const int W = rect.right - rect.left;
  const int H = rect.bottom - rect.top;
  const int margin = 2 * frame;
  // With a frame of zero or more, this also rules out an empty rect, so the divisions below have
  // non-zero divisors.
  if (placed == nullptr || W - margin < 1 || H - margin < 1) return false;
  // The smaller ratio leaves the margin free in both directions and keeps the proportions of rect,
  // not those of any picture. For 100 x 50 and frame 5 the ratios are 0.9 and 0.8, giving 80 x 40
  // placed 10 from the left and 5 from the top.
  const float fit = std::min(static_cast<float>(W - margin) / W, static_cast<float>(H - margin) / H);
  const int w = static_cast<int>(W * fit + 0.5f);
  const int h = static_cast<int>(H * fit + 0.5f);
  placed->left = static_cast<int>(rect.left + (W - w) * 0.5f);
  placed->top = static_cast<int>(rect.top + (H - h) * 0.5f);
  placed->right = placed->left + w;
  placed->bottom = placed->top + h;
  return true;
}

void PaintImage(QPainter& painter, CvvImage* image, RECT* rect, int borderWidth, DWORD borderColor, int shadowWidth,
                DWORD shadowColor) {
  if (image == nullptr || rect == nullptr) return;
  const cv::Mat* pixels = image->GetImage();
  if (pixels == nullptr) return;
  if (borderWidth == 0 && shadowWidth == 0) {
    // rect excludes its right and bottom edges while DrawMatToDC includes them, so one is taken
    // off.
    const RECT inclusive{rect->left, rect->top, rect->right - 1, rect->bottom - 1};
    DrawMatToDC(&painter, *pixels, &inclusive);
    return;
  }
  RECT placed{};
  if (!PlaceInShadowFrame(*rect, borderWidth + shadowWidth, &placed)) return;
  const int w = placed.right - placed.left;
  const int h = placed.bottom - placed.top;
  const int frame = borderWidth + shadowWidth;
  // The canvas depends on the size and not on the position, so moving the view reuses the kept
  // one. Its top-left corner lies one frame width outside the picture.
  draw_frame_strips(painter, shadow_frame_canvas(w, h, borderWidth, borderColor, shadowWidth, shadowColor),
                    placed.left - frame, placed.top - frame, frame);
  const RECT inclusive{placed.left, placed.top, placed.right - 1, placed.bottom - 1};
  DrawMatToDC(&painter, *pixels, &inclusive);
  *rect = placed;
}
