// Values the main window derives from settings and texts when it starts.
#include "main_window_init_values.h"

#include <program_globals.h>

#include <array>
#include <utility>

namespace main_window_init {

// Turns settings and texts into start-up values: a colour mode number from its name, a version
// label, and a storage warning in one of two languages. The functions do not depend on one
// another, and only the version label reads program globals.
int ScanColorModeFromName(std::u16string_view name) {
  static constexpr std::array<std::pair<std::u16string_view, int>, 6> kModes{{
      {u"model_color", 1},
      {u"model_shading", 2},
      {u"model_seal", 3},
      {u"model_gray", 4},
      {u"model_throld", 5},
      {u"model_auto", 7},
  }};
  for (const auto& [text, mode] : kModes) {
    // The comparison is exact and case-sensitive: "model_auto" gives 7, while "Model_Auto" or an
    // empty name runs through the table and ends at 1.
    if (text == name) return mode;
  }
  return 1;
}

QString VersionLabel(const QString& translated_prefix) {
  return translated_prefix + QString::fromStdString(g_strVersionLabelPrefix) +
         QString::fromStdString(g_strSoftVersion) + QStringLiteral("(FRE11)");
}

QString StorageFolderWarning(std::u16string_view language_code) {
  if (language_code == u"zho")
    return QStringLiteral("系统默认扫描存储图片路径不可用，请在扫描预览窗口重新设置存储路径！");
  return QStringLiteral(
      "The system default scan storage image path is not available, please reset the storage path in the scan "
      "preview window!");
}

}  // namespace main_window_init
