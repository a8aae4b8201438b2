// Private fonts through the window library's font files, which the windows' own faces share.
#include "font_resource_loader.h"

#include <dui/runtime.h>

CFontResourceLoader::~CFontResourceLoader() {
  dui::UnregisterFontFile(m_regular);
  dui::UnregisterFontFile(m_bold);
}

bool CFontResourceLoader::LoadRegular(const QString& path) {
  dui::UnregisterFontFile(m_regular);
  m_regular = dui::RegisterFontFile(path);
  return m_regular >= 0;
}

bool CFontResourceLoader::LoadBold(const QString& path) {
  dui::UnregisterFontFile(m_bold);
  m_bold = dui::RegisterFontFile(path);
  return m_bold >= 0;
}
