// Drawing colours, rectangles, lines, texts and skin images (nine-slice, fade) with a QPainter.
#include <dui/paint_manager.h>
#include <dui/render.h>

#include "attributes.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace dui {

namespace {

// Paints colours, frames, lines, texts and skin images for the controls. The drawing methods share
// no state: each takes the painter and a RECT whose right and bottom lie just outside the area,
// converts it to Qt's form, and puts back the painter settings it changed. An image goes through
// more steps: its description is parsed, the picture is loaded, source and target are worked out,
// and the result is clipped, faded and drawn as one piece or nine.
QRect ToQRect(const RECT& rc) { return QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top); }

Qt::PenStyle PenStyle(int style) {
  switch (style) {
    case PS_DASH: return Qt::DashLine;
    case PS_DOT: return Qt::DotLine;
    default: return Qt::SolidLine;
  }
}

// The parts of an image description: file='a.png' source='l,t,r,b' dest='l,t,r,b' corner='l,t,r,b' fade='0..255'.
struct ImageDescription {
  QString file;
  RECT source{};
  bool hasSource = false;
  RECT dest{};
  bool hasDest = false;
  // Four border widths, not a rectangle: left, top, right and bottom are each measured inwards
  // from that edge.
  RECT corner{};
  int fade = 255;
};

// Runs once for the image text and again for its modifier, so it changes only what the text names
// and keeps earlier values. Text without '=' is a bare file name; blank text changes nothing.
void ApplyImageText(const QString& text, ImageDescription* desc) {
  if (!text.contains(u'=')) {
    if (!text.trimmed().isEmpty()) desc->file = text.trimmed();
    return;
  }
  std::vector<std::pair<QString, QString>> pairs;
  if (!attr::ParseList(text, &pairs)) return;
  for (const auto& [key, value] : pairs) {
    if (key == u"file" || key == u"res")
      desc->file = value;
    else if (key == u"source")
      desc->hasSource = attr::ParseRect(value, &desc->source);
    else if (key == u"dest")
      desc->hasDest = attr::ParseRect(value, &desc->dest);
    else if (key == u"corner")
      attr::ParseRect(value, &desc->corner);
    else if (key == u"fade")
      attr::ParseInt(value, &desc->fade);
  }
}

// Draws src of image into dst keeping the corner widths unscaled (nine-slice).
void DrawNineSlice(QPainter& painter, const QImage& image, const QRect& src, const QRect& dst, const RECT& corner) {
  // Without corners one stretched draw covers everything.
  if (EqualRect(corner, RECT{})) {
    painter.drawImage(dst, image, src);
    return;
  }
  // Four cut positions per axis bound three columns and three rows. QRect::right() is the last
  // pixel inside, hence the + 1: a source 30 wide at 0 with corners of 10 gives 0, 10, 20, 30.
  const int sx[4] = {src.left(), src.left() + corner.left, src.right() + 1 - corner.right, src.right() + 1};
  const int sy[4] = {src.top(), src.top() + corner.top, src.bottom() + 1 - corner.bottom, src.bottom() + 1};
  const int dx[4] = {dst.left(), dst.left() + corner.left, dst.right() + 1 - corner.right, dst.right() + 1};
  const int dy[4] = {dst.top(), dst.top() + corner.top, dst.bottom() + 1 - corner.bottom, dst.bottom() + 1};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      // This QRect constructor includes both points, so each cell ends one pixel before the next
      // cut: 10 to 19 for the middle column above.
      const QRect s(QPoint(sx[col], sy[row]), QPoint(sx[col + 1] - 1, sy[row + 1] - 1));
      const QRect d(QPoint(dx[col], dy[row]), QPoint(dx[col + 1] - 1, dy[row + 1] - 1));
      // A zero corner gives an empty cell, and a target narrower than its two corners gives a
      // negative middle one; both are skipped.
      if (s.isValid() && d.isValid()) painter.drawImage(d, image, s);
    }
}

}  // namespace

// fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
QColor ToQColor(DWORD argb) { return QColor::fromRgba(argb); }

void CRenderEngine::DrawColor(QPainter& painter, const RECT& rc, DWORD color) {
  // The top byte is alpha: at zero there is nothing to paint, so colour 0 works as "none".
  if ((color >> 24) == 0) return;
  painter.fillRect(ToQRect(rc), ToQColor(color));
}

void CRenderEngine::DrawRoundColor(QPainter& painter, const RECT& rc, SIZE round, DWORD color) {
  if ((color >> 24) == 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ToQColor(color));
  // round holds whole corner diameters while Qt wants radii: 6 by 6 becomes a radius of 3.
  painter.drawRoundedRect(QRectF(ToQRect(rc)), round.cx / 2.0, round.cy / 2.0);
  painter.restore();
}

void CRenderEngine::DrawRect(QPainter& painter, const RECT& rc, int size, DWORD color, int style) {
  if (size <= 0 || (color >> 24) == 0) return;
  painter.save();
  QPen pen(ToQColor(color), size, PenStyle(style));
  // Qt's default bevel join would cut off the frame's corners.
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // Qt centres the stroke on the path, so the path moves in by half the width to keep the frame
  // inside rc. For 0 to 100 and size 2 it runs from 1 to 99 and the ink covers 0 to 100.
  const qreal half = size / 2.0;
  painter.drawRect(QRectF(rc.left + half, rc.top + half, rc.right - rc.left - size, rc.bottom - rc.top - size));
  painter.restore();
}

void CRenderEngine::DrawRoundRect(QPainter& painter, const RECT& rc, int size, SIZE round, DWORD color, int style) {
  if (size <= 0 || (color >> 24) == 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(ToQColor(color), size, PenStyle(style)));
  painter.setBrush(Qt::NoBrush);
  const qreal half = size / 2.0;
  painter.drawRoundedRect(QRectF(rc.left + half, rc.top + half, rc.right - rc.left - size, rc.bottom - rc.top - size),
                          round.cx / 2.0, round.cy / 2.0);
  painter.restore();
}

void CRenderEngine::DrawLine(QPainter& painter, const RECT& rc, int size, DWORD color, int style) {
  // Unlike the frames, a line with size 0 or less is still drawn, one pixel wide.
  QPen pen(ToQColor(color), std::max(1, size), PenStyle(style));
  // A flat cap ends the line at its end points; the default square cap would lengthen it by half
  // the width at each end.
  pen.setCapStyle(Qt::FlatCap);
  DrawLine(painter, rc, pen);
}

void CRenderEngine::DrawLine(QPainter& painter, const RECT& rc, const QPen& pen) {
  painter.save();
  painter.setPen(pen);
  // Moves an upright or level line so its ink starts at the given coordinate instead of straddling
  // it: x = 10 with width 2 covers 10 to 12. Slanted lines are not moved.
  const qreal offset = pen.widthF() / 2.0;
  const bool vertical = rc.left == rc.right;
  const bool horizontal = rc.top == rc.bottom;
  const QPointF shift(vertical ? offset : 0, horizontal ? offset : 0);
  painter.drawLine(QPointF(rc.left, rc.top) + shift, QPointF(rc.right, rc.bottom) + shift);
  painter.restore();
}

void CRenderEngine::DrawText(QPainter& painter, CPaintManagerUI* manager, const RECT& rc, const QString& text,
                             DWORD color, int font, UINT style, bool* elided) {
  // Set before the early return, so the caller gets a defined answer for empty text too.
  if (elided) *elided = false;
  if (text.isEmpty() || rc.right <= rc.left) return;
  const QFont qfont = manager ? manager->GetFont(font) : QFont();
  int flags = 0;
  // Centre wins over right, and below vertical centre wins over bottom, when a style has both
  // bits.
  flags |= (style & DT_CENTER) ? Qt::AlignHCenter : (style & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  flags |= (style & DT_VCENTER) ? Qt::AlignVCenter : (style & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
  const QRect box = ToQRect(rc);
  QString shown = text;
  if (style & DT_WORDBREAK) {
    flags |= Qt::TextWordWrap;
  } else {
    flags |= Qt::TextSingleLine;
    if (style & DT_END_ELLIPSIS) {
      // Measured with the font that is drawn below, or the cut would not match the box. Only this
      // branch can report elided text.
      shown = QFontMetrics(qfont).elidedText(text, Qt::ElideRight, box.width());
      if (elided) *elided = shown != text;
    }
  }
  painter.save();
  painter.setFont(qfont);
  painter.setPen(ToQColor(color));
  // Intersecting keeps the clip already set by the caller.
  painter.setClipRect(box, Qt::IntersectClip);
  painter.drawText(box, flags, shown);
  painter.restore();
}

QImage CRenderEngine::LoadImage(CPaintManagerUI* manager, const QString& file) {
  if (!manager) return QImage(file);
  return manager->GetImage(file);
}

void CRenderEngine::FreeImage(CPaintManagerUI* manager, const QString& file) {
  if (manager) manager->RemoveImage(file);
}

// False means that no picture was named or loaded; a picture with nothing to show in the paint
// area still counts as success. CScrollBarUI falls back to plain colours on false.
bool CRenderEngine::DrawImage(QPainter& painter, CPaintManagerUI* manager, const RECT& rcItem, const RECT& rcPaint,
                              const QString& image, const QString& modify) {
  ImageDescription desc;
  ApplyImageText(image, &desc);
  // Second, so the modifier overrides the image's own settings.
  ApplyImageText(modify, &desc);
  if (desc.file.isEmpty()) return false;
  const QImage picture = LoadImage(manager, desc.file);
  if (picture.isNull()) return false;
  QRect src = desc.hasSource ? QRect(QPoint(desc.source.left, desc.source.top),
                                     QPoint(desc.source.right - 1, desc.source.bottom - 1))
                             : picture.rect();
  // Keeps a source that reaches past the picture within its pixels.
  src &= picture.rect();
  RECT dst = rcItem;
  if (desc.hasDest) {
    // dest is relative to the item's top left corner. The limits below shrink the target, so the
    // picture is scaled to the smaller area, not cut.
    dst = RECT{rcItem.left + desc.dest.left, rcItem.top + desc.dest.top, rcItem.left + desc.dest.right,
               rcItem.top + desc.dest.bottom};
    dst.right = std::min(dst.right, rcItem.right);
    dst.bottom = std::min(dst.bottom, rcItem.bottom);
  }
  RECT clip{};
  if (src.isEmpty() || !IntersectRect(&clip, dst, rcPaint)) return true;
  painter.save();
  painter.setClipRect(ToQRect(clip), Qt::IntersectClip);
  // Multiplies the current opacity, so a fade adds to one already in force; 255 leaves it as it
  // is.
  painter.setOpacity(painter.opacity() * std::clamp(desc.fade, 0, 255) / 255.0);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  DrawNineSlice(painter, picture, src, ToQRect(dst), desc.corner);
  painter.restore();
  return true;
}

SIZE CRenderEngine::GetTextSize(CPaintManagerUI* manager, const QString& text, int font) {
  const QFontMetrics metrics(manager ? manager->GetFont(font) : QFont());
  // The height is the font's line height whatever the text, so empty text measures 0 wide but one
  // line high.
  return SIZE{metrics.horizontalAdvance(text), metrics.height()};
}

}  // namespace dui
