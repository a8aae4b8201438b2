// Typed control look-up: the window code's one way from a skin name to a control of a known class.
#pragma once
#include <dui/control.h>
#include <dui/paint_manager.h>

#include <QStringView>
#include <typeinfo>

namespace dui {

// Logs one line saying why the look-up of name gave no control of the wanted class
// (found is null when the skin has no control of that name).
void ReportControlMismatch(QStringView name, const CControlUI* found, const std::type_info& wanted);

// The control called name as a T, or null with one log line when the skin lacks the name
// or holds a control of another class there.
template <class T>
T* FindControlAs(const CPaintManagerUI& manager, QStringView name) {
  CControlUI* found = manager.FindControl(name.toString());
  T* control = dynamic_cast<T*>(found);
  if (!control) ReportControlMismatch(name, found, typeid(T));
  return control;
}

}  // namespace dui
