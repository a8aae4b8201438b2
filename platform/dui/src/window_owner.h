// Owners of windows opened without one. An owned window is stacked above its owner, is not blocked
// by it when the owner is modal, and on X11 tells the window manager so (WM_TRANSIENT_FOR); the
// owner does not decide its lifetime.
#pragma once

class QWidget;

namespace dui::detail {

// The window a window opened now belongs to: the active window when it takes input now (the
// innermost modal window or a window it owns), else the innermost shown modal window of the UI
// thread; null when no modal window runs.
QWidget* ImplicitOwner();

// The window a top-level widget belongs to: its parent's window, the owner it was given when it was
// made, or the window it is transient for; null for an unowned window.
QWidget* OwnerOf(const QWidget* widget);

// From now on a dialog shown without an owner, the library's or one of Qt's own (a file chooser),
// becomes transient for the window it was opened by (ImplicitOwner()).
void InstallOwnerRule();

}  // namespace dui::detail
