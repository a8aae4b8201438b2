// Start-up steps that can stop the program, each testable on its own.
#pragma once

#include <QString>

#include <optional>
#include <string>

// Why the start-up ends early: the exit code and what a plain message box tells the user
// (nothing when empty).
struct StartupStop {
  int exitCode;
  QString message;
};

// The known folders and the info folder (made when missing). Without a usable data home the
// start-up stops with -1: nothing may run relative to the working folder.
std::optional<StartupStop> PrepareInfoFolder(std::u16string& infoFolder);

// Copies the program folder's two device files into the info folder, replacing the old copies
// whole; a copy that fails stops the start-up with -1.
std::optional<StartupStop> CopyDeviceFiles(const std::u16string& programFolder, const std::u16string& infoFolder);

// The model code in a device ID: the five characters after the first, when the ID is longer
// than six characters; else empty.
std::u16string ModelCodeOfDeviceId(const std::u16string& deviceId);

// The first device entry whose ShowName is the model code (exact, with case) names the current
// device: g_deviceName and g_devicePid; false, leaving them, when none does.
bool SelectCurrentDevice(const std::u16string& modelCode);

// The serial number of the first attached camera that answers one (the firmware way first,
// then the controller's flash), as at most 16 ASCII characters; empty when none answers.
std::u16string ReadDeviceId();
