// The controls a skin can name without help from the window.
#pragma once
#include <dui/control.h>

#include <QByteArray>

namespace dui {

class CPaintManagerUI;

// A new control for a built-in tag (exact, case-sensitive), or null.
CControlUI* CreateBuiltInControl(const QString& tag);
// Finds a skin file by name (window skin folder, then program folder) and reads it.
bool ReadSkinFile(const QString& file, CPaintManagerUI* manager, QByteArray* text, QString* path);

}  // namespace dui
