// Owners of windows opened without one. An owned window is stacked above its owner, is not blocked
// by it when the owner is modal, and on X11 tells the window manager so (WM_TRANSIENT_FOR); the
// owner does not decide its lifetime.
#pragma once

class QWidget;

namespace dui::detail {

// The window a window opened now belongs to: the window last activated or shown, when it is the
// innermost modal window of the UI thread or a window that one owns, else that modal window; null
// when no modal window runs.
QWidget* ImplicitOwner();

// The window a top-level widget belongs to: its parent's window, the owner it was given when it was
// made, or the window it is transient for; null for an unowned window.
QWidget* OwnerOf(const QWidget* widget);

// The program showed the window again (already shown, it gets no show event): it is what the user
// looks at now.
void NoteShown(QWidget* window);

// The window goes away now: when it was the active one, or the one activation was last passed to,
// its owner becomes active, as on the desktop the program was made for. Call before hiding it.
void PassActivationOn(QWidget* closing);

// From now on a dialog shown without an owner, the library's or one of Qt's own (a file chooser),
// becomes transient for the window it was opened by (ImplicitOwner()).
void InstallOwnerRule();

}  // namespace dui::detail
