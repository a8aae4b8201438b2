// The Qt application of the start-up tests, the program folder for skins, and screenshots.
#pragma once

#include <dui/window.h>

#include <QString>
#include <functional>

namespace startup_test {

// The build's program folder (skins, fonts, device files), with a trailing slash.
QString ProgramFolder();
// Handles events until condition holds or timeoutMs passes. The default allows for a machine
// loaded by many tests side by side; a condition that holds ends the wait at once.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 60000);
// Saves what the window shows as screenshots/<area>/<name>.png beside the tests.
void SaveScreenshot(dui::CPaintManagerUI& window, const QString& name,
                    const QString& area = QStringLiteral("foundation"));
void SaveScreenshot(dui::WindowImplBase& window, const QString& name,
                    const QString& area = QStringLiteral("foundation"));

}  // namespace startup_test
