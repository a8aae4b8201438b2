// The skin folder of a window with language-specific skins, by interface language code.
#pragma once

#include <QString>

#include <string>

// "rus", "jpn" and "zho" have folders of their own; every other code uses "skin/Language_Other/".
QString SkinFolderOfLanguage(const std::u16string& languageCode);
