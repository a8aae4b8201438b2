// The shared controls a skin names by tag, for the windows' CreateControl.
#pragma once

#include <QString>

#include <dui/control.h>

// A new control for "ContainerButton", "ContainerOption", "SliderEx", "VerLayoutUIProCut", "AnimLayout" or "ToolFlow"
// (compared without regard to case); null for any other tag.
dui::CControlUI* CreateSharedControl(const QString& className);
