// Text in any script drawn into OpenCV images: Qt renders a grey mask, the pixels are blended.
#include <algorithm>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <dui/runtime.h>

#include "image_operations.h"

namespace {

// The longest text and face name used; longer ones are cut.
constexpr std::size_t kMaxTextBytes = 4095;
constexpr int kMaxFaceCharacters = 31;

// Cut at a byte limit without splitting a UTF-8 sequence.
QString limited_text(const std::string& text) {
  std::size_t length = std::min(text.size(), kMaxTextBytes);
  // Runs only when the text is cut, so text[length] is a valid index. The loop steps back until
  // the first dropped byte starts a character: with a three-byte character at 4094 to 4096, byte
  // 4095 is a continuation, so the length becomes 4094 and the character goes whole.
  if (length < text.size()) {
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(length));
}

QFont text_font(const std::string& faceName, int fontHeight, bool italic, bool underline) {
  QFont font(dui::ResolveFontFamily(QString::fromUtf8(faceName.c_str()).left(kMaxFaceCharacters)));
  // A negative height counts by its magnitude, and 0 becomes 1, the smallest size Qt accepts.
  font.setPixelSize(std::max(1, std::abs(fontHeight)));
  font.setWeight(QFont::Normal);
  font.setItalic(italic);
  font.setUnderline(underline);
  return font;
}

struct TextBox {
  QStringList lines;
  int width = 0;
  int line_height = 0;
  int height() const { return line_height * static_cast<int>(lines.size()); }
};

// An empty text still splits into one empty line, so the box has a height but no width;
// PutTextToMat tests the width to leave early.
TextBox measure(const QString& text, const QFont& font) {
  TextBox box;
  box.lines = text.split(u'\n');
  const QFontMetrics metrics(font);
  for (const QString& line : box.lines) {
    box.width = std::max(box.width, metrics.horizontalAdvance(line));
    box.line_height = std::max(box.line_height, metrics.height());
  }
  return box;
}

// Each line in grey level on black, one line height below the previous.
QImage render_mask(const TextBox& box, const QFont& font, int level) {
  // The caller has already ruled out an empty box, so a null image here means it could not be
  // allocated.
  QImage mask(box.width, box.height(), QImage::Format_Grayscale8);
  if (mask.isNull()) return mask;
  mask.fill(0);
  QPainter painter(&mask);
  painter.setFont(font);
  painter.setPen(QColor(level, level, level));
  for (int k = 0; k < box.lines.size(); ++k) {
    painter.drawText(QRect(0, k * box.line_height, box.width, box.line_height), Qt::AlignLeft | Qt::AlignTop,
                     box.lines[k]);
  }
  return mask;
}

}  // namespace

// Draws the whole text box as a grey mask, then blends the part that overlaps the image into it,
// using the mask as coverage. Only 8-bit images with one or three channels are accepted; others
// raise an OpenCV error. An origin outside the image is allowed and the text is clipped.
void PutTextToMat(cv::Mat& image, const std::string& text, cv::Point origin, cv::Scalar color, int fontHeight,
                  const std::string& faceName, bool italic, bool underline, float opacity) {
  cv::Mat& dst = image;
  CV_Assert(dst.data != 0 && (dst.channels() == 1 || dst.channels() == 3));
  CV_Assert(dst.depth() == CV_8U);
  if (origin.x > image.cols || origin.y > image.rows) return;
  const QFont font = text_font(faceName, fontHeight, italic, underline);
  const TextBox box = measure(limited_text(text), font);
  // Nothing to draw (an empty text) or the box lies wholly left of or above the image.
  if (box.width == 0 || box.height() == 0) return;
  if (origin.x + box.width < 0 || origin.y + box.height() < 0) return;

  // Clips the box to the image in mask coordinates. With origin.x -10, a box 50 wide and an image
  // 30 wide, mask columns 10 to 39 are used and land on image columns 0 to 29.
  const int first_column = std::max(0, -origin.x);
  const int end_column = std::min(box.width, image.cols - origin.x);
  const int first_row = std::max(0, -origin.y);
  const int end_row = std::min(box.height(), image.rows - origin.y);
  const int left = std::max(0, origin.x);
  const int top = std::max(0, origin.y);

  // Opacity is drawn into the mask as the pen's grey level: 0.5 gives 127, so a fully covered
  // pixel blends at 127 / 255, about 0.498.
  const int level = static_cast<int>(std::clamp(opacity, 0.0f, 1.0f) * 255);
  const QImage mask = render_mask(box, font, level);
  const uchar* pDibData = mask.isNull() ? nullptr : mask.constBits();
  CV_Assert(pDibData != 0);

  const int channels = image.channels();
  for (int row = first_row; row < end_row; ++row) {
    // Mask rows may be padded, so each is fetched by its own address rather than counted on from
    // the last.
    const uchar* coverage = mask.constScanLine(row);
    uchar* pixel = image.ptr<uchar>(top + row - first_row) + (left * channels);
    for (int column = first_column; column < end_column; ++column, pixel += channels) {
      const double v = coverage[column] / 255.0;
      for (int i = 0; i < channels; ++i) {
        // Coverage 0 leaves the pixel as it was and 255 replaces it. Coverage 127 with colour 200
        // over 100 gives 149.8, cut to 149. The clamp matters because a cv::Scalar may hold values
        // outside 0 to 255.
        pixel[i] = static_cast<uchar>(std::clamp(static_cast<int>(v * color[i] + (1 - v) * pixel[i]), 0, 255));
      }
    }
  }
}

// Measures in the painter's current font and as a single line. The height is the font's, so an
// empty text has one too; either pointer may be null.
void GetTextSize(QPainter& painter, const std::string& text, int* width, int* height) {
  const QFontMetrics metrics = painter.fontMetrics();
  const QString line = QString::fromUtf8(text.c_str());
  if (width != nullptr) *width = metrics.horizontalAdvance(line);
  if (height != nullptr) *height = metrics.height();
}
