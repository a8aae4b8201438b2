// Laying out a page with Qt's text engine and drawing its codes.
#include "paper.h"

#include "codes.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <opencv2/imgproc.hpp>

namespace demo {
namespace {

// Prints one page: the heading and paragraphs go into a QTextDocument, which breaks the lines and
// is painted onto a QImage, then the folio and the codes are painted around them and the pixels
// are handed back as a BGR matrix. The font families found by load_fonts stay in this file-level
// variable, and print_page and draw_codes read them without a lock, so the fonts must be loaded
// before the first page. Lengths in millimetres become pixels through px_per_mm, while type sizes
// in points follow the resolution set on the image.
struct Families {
  QString body, heading, digits;
} families;

const QColor kPaper(247, 245, 240);
const QColor kInk(30, 30, 34);
constexpr double kQrModuleMm = 1.2;
constexpr double kEanModuleMm = 0.45;  // 135 % of the nominal size
constexpr double kEanBarMm = 24;

// Gives the first family name in the font file. Qt reports a file it can't load with a negative
// id; error is then set and the result is an empty string, since value(0) on an empty list gives a
// default one.
QString family_of(const std::string& file, std::string& error) {
  const int id = QFontDatabase::addApplicationFont(QString::fromStdString(file));
  const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
  if (names.isEmpty()) error = "cannot load the font " + file;
  return names.value(0);
}

QFont font(const QString& family, double points, bool bold) {
  QFont face(family);
  face.setPointSizeF(points);
  face.setBold(bold);
  face.setHintingPreference(QFont::PreferNoHinting);  // keeps the layout the same at every resolution
  return face;
}

// A new QTextDocument already holds one empty block. The first call formats that block; inserting
// another there would leave an empty line above the heading.
void add_block(QTextCursor& cursor, const QString& text, const QFont& face, Qt::Alignment alignment, double indent,
               double space_after, bool first) {
  QTextBlockFormat block;
  block.setAlignment(alignment);
  block.setTextIndent(indent);
  block.setBottomMargin(space_after);
  QTextCharFormat characters;
  characters.setFont(face);
  characters.setForeground(kInk);
  if (first) {
    cursor.setBlockFormat(block);
    cursor.setBlockCharFormat(characters);
  } else {
    cursor.insertBlock(block, characters);
  }
  cursor.insertText(text, characters);
}

// The QR code at the left of the row and the EAN-13 symbol with its digits at the right.
void draw_codes(QPainter& painter, const PageText& text, QRectF row, double px_per_mm) {
  const auto qr = qr_modules(text.qr);
  const double qr_module = kQrModuleMm * px_per_mm;
  for (size_t y = 0; y < qr.size(); ++y)
    for (size_t x = 0; x < qr[y].size(); ++x)
      if (qr[y][x])
        painter.fillRect(QRectF(row.left() + x * qr_module, row.top() + y * qr_module, qr_module, qr_module), kInk);
  if (text.ean13.empty()) return;
  const std::string number = ean13_number(text.ean13);
  const std::string modules = ean13_modules(number);
  const double module = kEanModuleMm * px_per_mm;
  // An EAN-13 symbol is 95 modules wide: 3 + 42 + 5 + 42 + 3. At 0.45 mm each that is 42.75 mm, so
  // the bars end flush with the right edge of the row.
  const double left = row.right() - 95 * module;
  const double bar = kEanBarMm * px_per_mm;
  for (size_t i = 0; i < modules.size(); ++i) {
    if (modules[i] != '1') continue;
    // The guard bars at both ends and in the middle reach 5 modules (2.25 mm) lower than the rest
    // and frame the two groups of digits.
    const bool guard = i < 3 || (i >= 45 && i < 50) || i >= 92;
    painter.fillRect(QRectF(left + i * module, row.top(), module, bar + (guard ? 5 * module : 0)), kInk);
  }
  painter.setFont(font(families.digits, 11, false));
  painter.setPen(kInk);
  const double digits_top = row.top() + bar + module;
  // The first digit has no bars of its own and stands left of the symbol: its box starts 9 modules
  // out and is 7 wide, which leaves a gap of 2.
  const QRectF first(left - 9 * module, digits_top, 7 * module, 9 * module);
  painter.drawText(first, Qt::AlignLeft | Qt::AlignTop, QString(QChar(number[0])));
  painter.drawText(QRectF(left + 3 * module, digits_top, 42 * module, 9 * module), Qt::AlignHCenter | Qt::AlignTop,
                   QString::fromStdString(number.substr(1, 6)));
  painter.drawText(QRectF(left + 50 * module, digits_top, 42 * module, 9 * module), Qt::AlignHCenter | Qt::AlignTop,
                   QString::fromStdString(number.substr(7, 6)));
}

}  // namespace

// The result depends on error being empty on entry, as text left from an earlier call would count
// as a failure. All three files are tried, and the last one to fail leaves its message.
bool load_fonts(const FontFiles& files, std::string& error) {
  families.body = family_of(files.body, error);
  families.heading = family_of(files.heading, error);
  families.digits = family_of(files.digits, error);
  return error.empty();
}

// The values follow the field order of PaperStyle, so moving a field there changes their meaning
// here. The text column is 148 - 21 - 15 = 112 mm wide on either hand.
PaperStyle book_page_style(bool left_hand) { return {{148, 210}, 19, 22, 21, 15, left_hand, 11, 13, true}; }

PaperStyle sheet_style() { return {{210, 297}, 28, 25, 25, 25, false, 12.5, 18, false}; }

cv::Mat print_page(const PageText& text, const PaperStyle& style, double px_per_mm) {
  QImage image(int(style.size_mm.width * px_per_mm), int(style.size_mm.height * px_per_mm), QImage::Format_RGB32);
  image.fill(kPaper);
  // Qt turns points into pixels through this resolution. At 10 pixels a millimetre it is 10000
  // dots a metre, or 254 dpi, and 11 pt type comes out about 39 pixels high.
  image.setDotsPerMeterX(int(px_per_mm * 1000));
  image.setDotsPerMeterY(int(px_per_mm * 1000));
  const double left_mm = style.left_hand ? style.outer_mm : style.inner_mm;
  const double right_mm = style.left_hand ? style.inner_mm : style.outer_mm;
  const double text_width = (style.size_mm.width - left_mm - right_mm) * px_per_mm;

  QTextDocument document;
  // Lines must be measured at the image's resolution, the one they are painted at; with the
  // screen's, the type would not fit the text width, which is in image pixels.
  document.documentLayout()->setPaintDevice(&image);
  document.setDocumentMargin(0);
  document.setTextWidth(text_width);
  QTextCursor cursor(&document);
  const QFont body = font(families.body, style.body_pt, false);
  const double line = QFontMetricsF(body, &image).lineSpacing();
  add_block(cursor, QString::fromStdString(text.heading), font(families.heading, style.heading_pt, true), Qt::AlignLeft,
            0, line * (style.indented ? 0.9 : 1.2), true);
  for (size_t i = 0; i < text.paragraphs.size(); ++i) {
    // In the book setting the paragraph right after the heading stays flush and later ones are
    // indented; sheets separate their paragraphs by 0.55 of a line instead.
    const double indent = style.indented && i > 0 ? line * 1.4 : 0;
    add_block(cursor, QString::fromStdString(text.paragraphs[i]), body, Qt::AlignJustify, indent,
              style.indented ? 0 : line * 0.55, false);
  }
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.translate(left_mm * px_per_mm, style.top_mm * px_per_mm);
  document.drawContents(&painter);
  // The folio and the codes below are placed in pixels from the page's corner, so the shift to the
  // text area has to be undone first.
  painter.resetTransform();
  if (!text.folio.empty()) {
    painter.setFont(body);
    painter.setPen(kInk);
    const double foot = (style.size_mm.height - style.bottom_mm * 0.6) * px_per_mm;
    painter.drawText(QRectF(left_mm * px_per_mm, foot - line, text_width, line * 1.5), Qt::AlignHCenter | Qt::AlignTop,
                     QString::fromStdString(text.folio));
  }
  if (!text.qr.empty() || !text.ean13.empty()) {
    // The codes start 12 mm below the end of the laid-out text, so a longer text moves them down
    // the page.
    const double top = style.top_mm * px_per_mm + document.size().height() + 12 * px_per_mm;
    draw_codes(painter, text, QRectF(left_mm * px_per_mm, top, text_width, 40 * px_per_mm), px_per_mm);
  }
  painter.end();
  // This matrix only borrows the image's memory, with the image's own row length as its step. The
  // conversion below writes to a matrix of its own, which may outlive the image.
  cv::Mat bgra(image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
  cv::Mat bgr;
  cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
  return bgr;
}

}  // namespace demo
