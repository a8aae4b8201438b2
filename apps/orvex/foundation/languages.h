// The interface languages installed with the program and the one the user chose.
#pragma once

#include <string>

// pattern: a folder and a file-name pattern ("<program folder>skin/Language/translate_*.xml").
// Fills g_vecLanguageCodes and g_vecLanguageNames in file-name order and sets g_strLanguageCode
// to [LanguageType] LanguageTypeSelect when a file has that code, else "eng". 1 when a file
// matched; 0, with the lists left alone and the code "eng", otherwise.
int EnumLanguages(std::u16string pattern);

// Qt's own texts (the file chooser's buttons and labels) in the interface language of that code,
// from the system's Qt translations; they stay English when the system has none for it.
void InstallToolkitTranslation(const std::u16string& code);
