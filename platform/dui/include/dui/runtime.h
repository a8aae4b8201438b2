// Runtime services for windows: the UI thread, clipboard, fonts, keys and the tray icon.
#pragma once
#include <dui/messages.h>

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

namespace dui {

// Runs platform/win's message layer on Qt's event loop for the GUI thread (the calling one):
// posts, sends, timers and modal loops of win/messages.h then work inside Qt's loop, and the
// keyboard filters see every key of the application. Call it once, right after the
// QApplication is made; creating the first window calls it too.
void InstallMessageBackend();

bool IsUiThread();
// Runs work on the UI thread and waits for it (runs it at once on the UI thread).
void RunOnUiThread(const std::function<void()>& work);
// Shows a modal dialog from any thread: showDialog runs on the UI thread (it creates the window,
// runs ShowModal and returns the result), and the caller gets that result (-1 when the
// application ended first).
int RunModalOnUiThread(const std::function<int()>& showDialog);
// Keeps handling the UI thread's messages until isDone() is true or the timeout (ms, -1 none)
// passes; true when done. Used to wait for a worker that posts or sends to the UI thread.
bool WaitWhilePumping(const std::function<bool()>& isDone, int timeoutMs = -1);
// Ends every loop of the UI thread, as a quit does: the modal loops of the window library and those
// of Qt's own dialogs (a file chooser is rejected) and popups (closed). From the UI thread.
void EndEveryLoop(int exitCode);

void SetClipboardText(const QString& text);
QString GetClipboardText();
void SetClipboardImage(const QImage& image);
QImage GetClipboardImage();

// The family that stands in for a requested face: the program folder's "Fonts" first, then a
// CJK-complete sans from the system.
QString ResolveFontFamily(const QString& requested);

// A font file registered with the toolkit once for the process, however many ask for it: reading a
// large collection costs tens of milliseconds each time. Each RegisterFontFile is matched by one
// UnregisterFontFile of its id; the toolkit's id, -1 when the file holds no font.
int RegisterFontFile(const QString& path);
void UnregisterFontFile(int id);

// Virtual-key code of a Qt key (0 when it has none).
WPARAM VirtualKeyFromQt(int qtKey);
// True while the modifier key (VK_SHIFT, VK_CONTROL, VK_MENU) or mouse button (VK_LBUTTON,
// VK_RBUTTON) is held, as far as the UI thread has seen.
bool IsKeyDown(WPARAM virtualKey);

// Icon in the notification area with balloon tips; its clicks are posted to a window.
class CTrayIcon {
 public:
  CTrayIcon();
  ~CTrayIcon();
  // False when the desktop has no notification area.
  bool Add(HWND notifyWindow, UINT callbackMessage, const QImage& icon, const QString& tip);
  // Title up to 63 characters and text up to 255, as the notification area allows.
  bool ShowBalloon(const QString& title, const QString& text, int timeoutMs = 3000);
  void Remove();
  bool IsAdded() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace dui
