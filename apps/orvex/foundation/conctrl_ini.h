// The settings store: "config.ini" in the user info folder, one global object for the whole program.
#pragma once

#include <string>
#include <string_view>

#include "ini_file.h"

class CConctrlIni {
 public:
  // Copies the template programFolder + fileName into the info folder when no settings
  // file is there yet. 0, or -1 when the template could not be copied.
  int Init(std::u16string programFolder, std::u16string infoFolder, std::u16string fileName);

  // The default when the file or the key is missing. Leading digits count ("12x" is 12),
  // a value without any is 0, as with the profile functions.
  int GetInt(std::u16string_view section, std::u16string_view key, int defaultValue);
  // Values longer than 25,999 characters come back cut.
  std::u16string GetString(std::u16string_view section, std::u16string_view key, std::u16string_view defaultValue);
  // Non-zero on success. The file is created when missing. A value (or name) with a line break
  // is refused, logged, and the file stays as it was.
  int SetInt(std::u16string_view section, std::u16string_view key, int value);
  int SetString(std::u16string_view section, std::u16string_view key, std::u16string value);

 private:
  IniFile file_;
};

// Reads the leading decimal number of a text as the profile functions did: optional blanks
// and sign, then digits; 0 when there are none.
int ParseProfileInt(std::string_view text);

extern CConctrlIni g_conctrlIni;
