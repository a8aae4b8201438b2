// The program's two private fonts (regular and bold), registered for this process only.
#pragma once

#include <QString>

class CFontResourceLoader {
 public:
  CFontResourceLoader() = default;
  // Removes both registrations.
  ~CFontResourceLoader();
  CFontResourceLoader(const CFontResourceLoader&) = delete;
  CFontResourceLoader& operator=(const CFontResourceLoader&) = delete;

  // True when the font file was read and registered.
  bool LoadRegular(const QString& path);
  bool LoadBold(const QString& path);

 private:
  int m_regular = -1;
  int m_bold = -1;
};
