// The areas' skin tests: each window's skin built hidden, and every control its code looks up
// found through the same typed look-up, so a renamed control or a changed class fails here; at the
// skin's own size every shown control lies inside its parent, so nothing is cut off or spills over,
// also in English, whose texts are the longest and where every one-line text fits the control
// showing it.
#pragma once

#include <dui/find_control.h>

#include <QString>
#include <QStringView>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace startup_test {

// One control the code looks up: its name and the look-up with the class the code takes it as.
struct LookedUpControl {
  const char16_t* name;
  const std::type_info* kind;
  bool (*found)(const dui::CPaintManagerUI& manager, QStringView name);
};

template <class T>
LookedUpControl As(const char16_t* name) {
  return {name, &typeid(T), [](const dui::CPaintManagerUI& manager, QStringView control) {
            return dui::FindControlAs<T>(manager, control) != nullptr;
          }};
}

// A window's skin: the folders it is read from (one per language where it has several), the
// controls its code looks up, and the panels its code hides before the window is first seen.
struct WindowSkin {
  const char* window;
  std::vector<QString> folders;
  QString file;
  std::vector<LookedUpControl> controls;
  std::vector<const char16_t*> hiddenAtStart = {};
  // The controls its code sizes to their translated texts.
  std::vector<const char16_t*> fittedByCode = {};
  // The window's own sizing of controls to their texts, run on the built skin before it is laid out;
  // the controls it sizes are then checked like any other.
  void (*fit)(dui::CPaintManagerUI& manager) = nullptr;
};

// Makes the controls of classes the window library does not know, as the window does; null for
// a class it does not know either.
using SkinControlMaker = std::function<dui::CControlUI*(const QString& className)>;

// Every shown control under control lies inside its parent (unless that parent scrolls).
void ExpectShownControlsInside(const dui::CControlUI& control, const std::string& where);

// Every shown one-line text under control fits its control, unless the control elides it or is
// one of fitted.
void ExpectShownTextsFit(const dui::CControlUI& control, const std::string& where,
                         const std::vector<const char16_t*>& fitted = {});

// Builds every folder's copy of each skin with maker, expects each listed control in it and
// every shown control inside its parent (unless that parent scrolls); built again in English,
// every shown one-line text fits its control.
void ExpectSkinsHoldTheirControls(const std::vector<WindowSkin>& skins, const SkinControlMaker& maker = {});

}  // namespace startup_test
