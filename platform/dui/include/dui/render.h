// Drawing helpers for controls (a QPainter stands in for the device context).
#pragma once
#include <dui/control.h>

#include <QString>

class QColor;
class QImage;
class QPen;

namespace dui {

class CPaintManagerUI;

QColor ToQColor(DWORD argb);

class CRenderEngine {
 public:
  static void DrawColor(QPainter& painter, const RECT& rc, DWORD color);
  static void DrawRoundColor(QPainter& painter, const RECT& rc, SIZE round, DWORD color);
  static void DrawRect(QPainter& painter, const RECT& rc, int size, DWORD color, int style = PS_SOLID);
  static void DrawRoundRect(QPainter& painter, const RECT& rc, int size, SIZE round, DWORD color, int style = PS_SOLID);
  static void DrawLine(QPainter& painter, const RECT& rc, int size, DWORD color, int style = PS_SOLID);
  static void DrawLine(QPainter& painter, const RECT& rc, const QPen& pen);
  static void DrawText(QPainter& painter, CPaintManagerUI* manager, const RECT& rc, const QString& text, DWORD color,
                       int font, UINT style, bool* elided = nullptr);
  // Loads (and caches) an image file relative to the window's skin folder; null image on failure.
  static QImage LoadImage(CPaintManagerUI* manager, const QString& file);
  static void FreeImage(CPaintManagerUI* manager, const QString& file);
  // Draws an image description over rcItem clipped to rcPaint; false when it cannot draw.
  static bool DrawImage(QPainter& painter, CPaintManagerUI* manager, const RECT& rcItem, const RECT& rcPaint,
                        const QString& image, const QString& modify = QString());
  // Pixel size of a text in a font of the window.
  static SIZE GetTextSize(CPaintManagerUI* manager, const QString& text, int font);
};

}  // namespace dui
