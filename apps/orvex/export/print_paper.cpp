// The paper table and page sizes of printing.
#include "export/print_paper.h"

#include <algorithm>
#include <array>

#include <QSizeF>

namespace {

// One constant table serves lookups in both directions. A dialog entry finds its row by text and
// yields a printer code with millimetres; later a page's code and sides find a row again and yield
// Qt's page id. Rows hold portrait sides, so landscape swaps them on the way out, and the reverse
// lookup sorts its sides before comparing.
struct PaperRow {
  std::u16string_view key;
  bool whole_text;
  int width, height, code;
  QPageSize::PageSizeId id;
};

constexpr std::array<PaperRow, 14> kPapers{{
    {u"A0", false, 841, 1189, kCustomPaperCode, QPageSize::A0},
    {u"A1", false, 594, 841, kCustomPaperCode, QPageSize::A1},
    {u"A2", false, 420, 594, 66, QPageSize::A2},
    {u"A3", false, 297, 420, 8, QPageSize::A3},
    {u"A4", false, 210, 297, 9, QPageSize::A4},
    {u"A5", false, 148, 210, 11, QPageSize::A5},
    {u"B0", false, 1000, 1414, kCustomPaperCode, QPageSize::B0},
    {u"B1", false, 707, 1000, kCustomPaperCode, QPageSize::B1},
    {u"B2", false, 500, 707, kCustomPaperCode, QPageSize::B2},
    {u"B3", false, 353, 500, kCustomPaperCode, QPageSize::B3},
    {u"B4", false, 250, 353, 12, QPageSize::B4},
    {u"B5", false, 176, 250, 13, QPageSize::B5},
    {u"Letter(216\u00D7279)", true, 216, 279, 1, QPageSize::Letter},
    {u"Legal(216\u00D7356)", true, 216, 356, 5, QPageSize::Legal},
}};

}  // namespace

std::optional<PrintPaper> LookUpPaper(const std::u16string& entry, bool landscape) {
  for (const PaperRow& row : kPapers) {
    // An empty entry is no problem for substr, since position 0 is valid on it; it then equals no
    // key and the lookup ends in nullopt.
    const bool matches = row.whole_text ? entry == row.key : entry.substr(0, 2) == row.key;
    if (!matches) continue;
    return landscape ? PrintPaper{row.code, row.height, row.width} : PrintPaper{row.code, row.width, row.height};
  }
  return std::nullopt;
}

int LimitCustomPaperSide(int millimetres) { return std::clamp(millimetres, kCustomPaperMin, kCustomPaperMax); }

SIZE CustomPaperSize(int width, int height, bool landscape) {
  const int small = std::min(width, height);
  const int large = std::max(width, height);
  return landscape ? SIZE{large, small} : SIZE{small, large};
}

// The product is formed in int and only then divided: A4's 210 mm at 96 dpi is 20160 / 25.4 =
// 793.7, so 793 pixels.
int PaperPixels(int millimetres, int dpi) { return static_cast<int>(millimetres * dpi / 25.4); }

QPageSize PageSizeOfPaper(int code, int widthMm, int heightMm) {
  const int small = std::min(widthMm, heightMm);
  const int large = std::max(widthMm, heightMm);
  for (const PaperRow& row : kPapers) {
    // Letter and Legal match by code alone, whatever their sides. The ISO rows match by sides
    // alone, because several of them share kCustomPaperCode and a code could not tell A0 from B0.
    const bool by_code = row.whole_text && row.code == code;
    const bool by_size = !row.whole_text && row.width == small && row.height == large;
    if (by_code || by_size) return QPageSize(row.id);
  }
  return QPageSize(QSizeF(small, large), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}
