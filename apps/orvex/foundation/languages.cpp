// Finding the installed language files and choosing the interface language.
#include "languages.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <dirent.h>
#include <fnmatch.h>

#include <win/text.h>

#include "conctrl_ini.h"
#include "program_globals.h"
#include "translate_xml.h"

namespace {

// Names in the folder that match the pattern, sorted: a Linux listing has no order of its own.
std::vector<std::string> matching_names(const std::string& folder, const std::string& name_pattern) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = ::readdir(listing)) {
    if (entry->d_name[0] == '.') continue;
    if (::fnmatch(name_pattern.c_str(), entry->d_name, 0) == 0) names.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

// After the first "_", before the first ".".
std::u16string language_code(const std::string& file_name) {
  const std::size_t underscore = file_name.find('_');
  const std::size_t start = underscore == std::string::npos ? 0 : underscore + 1;
  const std::size_t dot = file_name.find('.');
  const std::size_t end = dot == std::string::npos || dot < start ? file_name.size() : dot;
  return win::utf8_to_utf16(file_name.substr(start, end - start));
}

// The interface languages that have skins of their own, by Qt's name for them.
struct ToolkitLanguage {
  const char16_t* code;
  const char* qt_name;
};
constexpr ToolkitLanguage kToolkitLanguages[] = {{u"zho", "zh_CN"}, {u"rus", "ru"}, {u"jpn", "ja"}};

}  // namespace

int EnumLanguages(std::u16string pattern) {
  const std::string path = win::utf16_to_utf8(pattern);
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  const std::vector<std::string> names = matching_names(folder, path.substr(slash + 1));
  // Without any language file the texts show as written, under the fallback code.
  if (names.empty()) {
    if (g_strLanguageCode.empty()) g_strLanguageCode = u"eng";
    return 0;
  }
  const std::u16string selected = g_conctrlIni.GetString(u"LanguageType", u"LanguageTypeSelect", u"");
  for (const std::string& name : names) {
    std::u16string display_name;
    CTranslateXml::GetInstance()->ReadLanguageName(win::utf8_to_utf16(folder + "/" + name), display_name);
    g_vecLanguageNames.push_back(display_name);
    g_vecLanguageCodes.push_back(language_code(name));
    if (g_vecLanguageCodes.back() == selected) g_strLanguageCode = selected;
  }
  if (g_strLanguageCode.empty()) g_strLanguageCode = u"eng";
  return 1;
}

void InstallToolkitTranslation(const std::u16string& code) {
  static QTranslator* installed = nullptr;
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
    installed = nullptr;
  }
  for (const ToolkitLanguage& language : kToolkitLanguages) {
    if (code != language.code || !QCoreApplication::instance()) continue;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + QLatin1String(language.qt_name),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      return;
    }
    QCoreApplication::installTranslator(translator.get());
    installed = translator.release();
  }
}
