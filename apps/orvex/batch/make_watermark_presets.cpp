// Draws the option pictures of the batch watermark window's presets: a small page with the
// preset's text at its angle, once plain and once selected, for the simplified Chinese skin, the
// EN set and the TW set. Run at build time: make_watermark_presets <font file> <output folder>.
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kTileWidth = 128;
constexpr int kTileHeight = 150;
constexpr int kPresets = 6;
constexpr std::array<int, kPresets> kAngles = {45, 45, 0, 0, 45, 0};
constexpr QRgb kAccent = 0xFFFFA302;

struct PresetSet {
  const char* suffix;  // "" for the skin's own pictures
  const char* region;  // the glyph forms: the face of the collection whose name ends so
  std::array<const char*, kPresets> texts;
};

// The preset texts as the window shows them in each set's language.
const std::array<PresetSet, 3> kSets = {{
    {"", " SC", {"仅供参考", "机密文件", "内部资料", "样本", "复印无效", "副本"}},
    {"_EN", " SC", {"For reference only", "Confidential", "Internal", "Sample", "Copies invalid", "Copy"}},
    {"_TW", " TC", {"僅供參考", "機密文件", "內部資料", "樣本", "複印無效", "副本"}},
}};

const QRectF kPage(22.5, 16.5, 83, 112);

// The card and the page on it; the text lines are light enough for the mark to stand out.
void DrawCard(QPainter& painter, bool selected) {
  QPainterPath card;
  card.addRoundedRect(QRectF(1, 1, kTileWidth - 2, kTileHeight - 2), 6, 6);
  painter.fillPath(card, selected ? QColor(0xFF, 0xF6, 0xE6) : QColor(0xF4, 0xF5, 0xF7));
  painter.setPen(QPen(selected ? QColor::fromRgb(kAccent) : QColor(0xE0, 0xE0, 0xE0), selected ? 2 : 1));
  painter.drawPath(card);
  painter.setPen(QPen(QColor(0xD8, 0xD8, 0xD8), 1));
  painter.setBrush(Qt::white);
  painter.drawRect(kPage);
  painter.setPen(QPen(QColor(0xEC, 0xEC, 0xEC), 3));
  for (int line = 0; line < 9; ++line) {
    const double y = kPage.top() + 14 + line * 11;
    const double right = line % 3 == 2 ? kPage.center().x() : kPage.right() - 10;
    painter.drawLine(QPointF(kPage.left() + 10, y), QPointF(right, y));
  }
  painter.setBrush(Qt::NoBrush);
}

// The text as large as fits along its line over the page, at most 18 pixels high.
void DrawMark(QPainter& painter, const QString& family, const QString& text, int angle, bool selected) {
  const double room = angle == 0 ? kPage.width() - 8 : std::hypot(kPage.width(), kPage.height()) - 24;
  QFont font(family);
  int size = 18;
  for (; size > 7; --size) {
    font.setPixelSize(size);
    if (QFontMetricsF(font).horizontalAdvance(text) <= room) break;
  }
  font.setPixelSize(size);
  painter.save();
  painter.setFont(font);
  painter.setPen(selected ? QColor(0x60, 0x60, 0x60) : QColor(0x90, 0x90, 0x90));
  painter.translate(kPage.center());
  painter.rotate(-angle);
  const QRectF box(-room / 2, -size, room, 2.0 * size);
  painter.drawText(box, Qt::AlignCenter, text);
  painter.restore();
}

// The user's own watermark: a plus in a circle on the page.
void DrawOwnMark(QPainter& painter, bool selected) {
  const QColor colour = selected ? QColor::fromRgb(kAccent) : QColor(0x90, 0x90, 0x90);
  painter.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap));
  const QPointF centre = kPage.center();
  painter.drawEllipse(centre, 18, 18);
  painter.drawLine(centre - QPointF(9, 0), centre + QPointF(9, 0));
  painter.drawLine(centre - QPointF(0, 9), centre + QPointF(0, 9));
}

QString FamilyOf(const QStringList& families, const char* region) {
  for (const QString& family : families) {
    if (family.endsWith(QLatin1String(region))) return family;
  }
  return families.front();
}

bool Save(const QImage& image, const QDir& folder, const QString& name) {
  const QString path = folder.filePath(name);
  if (image.save(path, "PNG")) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

QImage Tile() {
  QImage image(kTileWidth, kTileHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_watermark_presets <font file> <output folder>\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const int font_id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[1]));
  const QStringList families = QFontDatabase::applicationFontFamilies(font_id);
  if (families.isEmpty()) {
    std::fprintf(stderr, "cannot read the font %s\n", argv[1]);
    return 1;
  }
  const QDir folder(QString::fromLocal8Bit(argv[2]));
  if (!folder.mkpath(QStringLiteral("."))) return 1;
  bool written = true;
  for (const bool selected : {false, true}) {
    const QString state = selected ? QStringLiteral("Select") : QStringLiteral("NotSelect");
    for (const PresetSet& set : kSets) {
      for (int preset = 0; preset < kPresets; ++preset) {
        QImage image = Tile();
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        DrawCard(painter, selected);
        DrawMark(painter, FamilyOf(families, set.region),
                 QString::fromUtf8(set.texts[static_cast<std::size_t>(preset)]),
                 kAngles[static_cast<std::size_t>(preset)], selected);
        painter.end();
        written =
            Save(image, folder, QStringLiteral("Watermark%1%2%3.png").arg(state).arg(preset + 1).arg(set.suffix)) &&
            written;
      }
    }
    QImage own = Tile();
    QPainter painter(&own);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawCard(painter, selected);
    DrawOwnMark(painter, selected);
    painter.end();
    written = Save(own, folder, QStringLiteral("Watermark%1%2.png").arg(state).arg(kPresets + 1)) && written;
  }
  return written ? 0 : 1;
}
