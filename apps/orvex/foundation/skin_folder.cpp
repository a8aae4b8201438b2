// Language skin folders.
#include "skin_folder.h"

// Picks a relative skin path ending in "/"; the comparison is exact, so "RUS" gets the common
// folder.
QString SkinFolderOfLanguage(const std::u16string& languageCode) {
  if (languageCode == u"rus") return QStringLiteral("skin/Language_RUS/");
  if (languageCode == u"jpn") return QStringLiteral("skin/Language_JPN/");
  if (languageCode == u"zho") return QStringLiteral("skin/Language_ZHO/");
  return QStringLiteral("skin/Language_Other/");
}
