// What the walk probes share: finding shown windows and controls, pressing them as a click does,
// markers for the test and screenshots, and the step runner.
#pragma once

#include <dui/window.h>

#include <functional>
#include <string>
#include <vector>

class MainWindow;

void AppendMarker(const char* file, const std::string& line);
dui::WindowImplBase* Shown(const char* className);
dui::CControlUI* Control(dui::WindowImplBase* window, const char16_t* name);
bool Usable(dui::WindowImplBase* window, const char16_t* name);
// Presses the control of the shown window of the class (a skin window, a plain dialog or a popup
// panel) as a click does, from the event loop: the handler may run a modal window, whose loop
// must not run inside the step that pressed it. Screenshot saves such a window as it is drawn.
void Press(const char* className, const char16_t* name);
void Screenshot(const char* className, const char* name);
MainWindow* ShownMainWindow();
bool MainWindowReady();

// One step: it waits until ready() holds, then acts.
struct Step {
  const char* name;
  std::function<bool()> ready;
  std::function<void()> act;
};

// The newcomer's walk: import, the busy window, thumbnails, selection, rotation, display modes,
// deleting every page.
std::vector<Step> NewcomerWalk();
