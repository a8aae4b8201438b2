// Private fonts through Qt's application font database.
#include "font_resource_loader.h"

#include <QFontDatabase>

CFontResourceLoader::~CFontResourceLoader() {
  if (m_regular >= 0) QFontDatabase::removeApplicationFont(m_regular);
  if (m_bold >= 0) QFontDatabase::removeApplicationFont(m_bold);
}

bool CFontResourceLoader::LoadRegular(const QString& path) {
  if (m_regular >= 0) QFontDatabase::removeApplicationFont(m_regular);
  m_regular = QFontDatabase::addApplicationFont(path);
  return m_regular >= 0;
}

bool CFontResourceLoader::LoadBold(const QString& path) {
  if (m_bold >= 0) QFontDatabase::removeApplicationFont(m_bold);
  m_bold = QFontDatabase::addApplicationFont(path);
  return m_bold >= 0;
}
