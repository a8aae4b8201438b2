// The quick PDF window's paper sizes, size label, placement, compression level and typed page number.
#include "export/quick_pdf_paper.h"

namespace {

// Stateless rules that turn option texts, pixel sizes and typed numbers into values for the
// preview and the PDF. Input that fits no rule gets a fixed answer instead of an error: a 0 x 0
// size, level 75 or page index -1.
struct QuickPdfPaper {
  const char16_t* text;
  int widthMm;
  int heightMm;
};

constexpr QuickPdfPaper kPapers[] = {
    {u"A3", 297, 420}, {u"A4", 210, 297}, {u"A5", 148, 210}, {u"B3", 353, 500}, {u"B4", 250, 353}, {u"B5", 176, 250},
};

}  // namespace

SIZE QuickPdfPaperSize(const QString& text) {
  for (const QuickPdfPaper& paper : kPapers) {
    if (text == QStringView(paper.text)) return SIZE{paper.widthMm, paper.heightMm};
  }
  return SIZE{0, 0};
}

SIZE ImageSizeMm(SIZE pixels, int dpi) {
  if (dpi <= 0) return SIZE{0, 0};
  // 2480 pixels at 300 dpi are 209.97 mm, which truncates to 209.
  return SIZE{static_cast<int>(pixels.cx * 25.4 / dpi), static_cast<int>(pixels.cy * 25.4 / dpi)};
}

QString PaperSizeLabel(SIZE millimetres) { return QStringLiteral("%1×%2 MM").arg(millimetres.cx).arg(millimetres.cy); }

int PreviewPlacementMode(bool fitToPageDevice, SIZE image, SIZE page) {
  if (fitToPageDevice) return 2;
  return image.cx < page.cx && image.cy < page.cy ? 1 : 2;
}

int CompressionLevelOf(const QString& optionName) {
  if (optionName == u"PDFComprRate_bad") return 50;
  if (optionName == u"PDFComprRate_best") return 100;
  return 75;
}

int PageIndexFromText(const QString& text, int count) {
  long long number = 0;
  for (const QChar c : text.trimmed()) {
    // isDigit also accepts the digits of other scripts; these lie above '9' and would break the
    // subtraction of '0' below.
    if (!c.isDigit() || c.unicode() > u'9') break;
    number = number * 10 + (c.unicode() - u'0');
    // Leaving as soon as the number passes count keeps a long run of digits from overflowing.
    if (number > count) return -1;
  }
  return number >= 1 && number <= count ? static_cast<int>(number - 1) : -1;
}
