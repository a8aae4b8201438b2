// Text lookup and small control helpers every window uses.
#pragma once

#include <QString>

class QPainter;
namespace dui {
class CControlUI;
}

// The text of the interface language for a key text; the key itself when there is no map,
// no entry or an empty entry.
QString TranslateText(const QString& key);

// Width in pixels of text in the face at a character height of height pixels; an empty face
// measures in the system's own font. With a painter, the font stays set on it afterwards.
int GetTextWidth(QPainter* painter, const QString& text, const QString& faceName, int height, bool bold, bool underline,
                 bool italic);

void SetControlVisible(dui::CControlUI* control, int visible);
