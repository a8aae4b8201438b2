// The error-report program's run: the dump rule, the gathering, the window, the clean-up.
#pragma once

#include <filesystem>
#include <string>

// The info folder when the dump is one the program may send and delete; empty otherwise.
std::u16string AcceptedInfoFolder(const std::filesystem::path& dump);

// Gathers the day's logs, shows the report window (skins, fonts and translations from
// programFolder, ending in "/") until it closes, then deletes the log copies and the dump
// whatever the result. Needs the Qt application and the message backend. Always 0.
int RunErrorReport(const std::filesystem::path& dump, const std::u16string& infoFolder,
                   const std::u16string& programFolder);
