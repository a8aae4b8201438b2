// Translation lookup, text measuring and control visibility.
#include "text_lookup.h"

#include <dui/control.h>
#include <dui/paint_manager.h>
#include <dui/runtime.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

// Translates key texts, measures text and shows or hides controls. The functions stand apart and
// keep no state here: translations come from the map behind CPaintManagerUI, and measuring starts
// from the application's font.
QString TranslateText(const QString& key) {
  if (!dui::CPaintManagerUI::HasTranslateMap()) return key;
  const QString text = dui::CPaintManagerUI::FindTranslateTextByKey(key);
  if (text.isEmpty() || text == key) return key;
  return text;
}

// Bold on an application font of weight 400 asks for 1100 and is held at 1000, the highest weight
// Qt takes.
int GetTextWidth(QPainter* painter, const QString& text, const QString& faceName, int height, bool bold, bool underline,
                 bool italic) {
  QFont font = QApplication::font();
  if (!faceName.isEmpty()) font.setFamily(dui::ResolveFontFamily(faceName.left(31)));
  // Qt refuses pixel sizes of zero or less, so such heights measure as 1.
  font.setPixelSize(std::max(1, height));
  // Bold raises the stock weight rather than setting a fixed one.
  if (bold) font.setWeight(static_cast<QFont::Weight>(std::min(1000, font.weight() + 700)));
  font.setUnderline(underline);
  font.setItalic(italic);
  if (painter) painter->setFont(font);
  return QFontMetrics(font).horizontalAdvance(text);
}

void SetControlVisible(dui::CControlUI* control, int visible) { control->SetVisible(visible != 0); }
