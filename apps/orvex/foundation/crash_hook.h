// The crash hook: a crash leaves one minidump in the info folder and starts the error-report
// program with its path, then the process ends with 4.
#pragma once

#include <filesystem>
#include <string>

// Removes the info folder's old "*.dmp" files, names this run's dump by the local time and
// installs the hook; the report program is "Errvane" in the program folder.
void InstallCrashDump(const std::u16string& infoFolder);
// The same with an explicit report program (tests use a stand-in).
void InstallCrashDump(const std::u16string& infoFolder, const std::filesystem::path& reportProgram);
// The hook's callback: starts the report program with the dump path and ends the process with 4.
void OnCrash(const char16_t* dumpFilePath);
// The dump name for a local time: "%04d%02d%02d_%02d%02d%02d%02d" and ".dmp".
std::u16string CrashDumpName(int year, int month, int day, int hour, int minute, int second, int millisecond);
