// Values the main window derives from settings and texts when it starts.
#pragma once

#include <QString>

#include <string_view>

namespace main_window_init {

// Colour mode of new captures from [ScanModel] ScanModel_Name; unknown names give 1 (colour).
int ScanColorModeFromName(std::u16string_view name);
// The version label: the translated prefix, then "Orvex_", the program version and "(FRE11)".
QString VersionLabel(const QString& translated_prefix);
// The warning about an unusable storage folder; Chinese only for exactly "zho".
QString StorageFolderWarning(std::u16string_view language_code);

}  // namespace main_window_init
