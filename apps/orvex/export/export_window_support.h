// What the export windows share: the choosers and message box they ask (replaceable by tests),
// the keyboard hook released around a chooser, and the red status line that reports failures.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <QString>

#include <win/types.h>

class IExportWindowOwner;
namespace dui {
class COptionUI;
class CPaintManagerUI;
}  // namespace dui

struct ExportWindowHooks {
  // 1 with a folder, 0 when none was chosen.
  std::function<int(std::u16string& folder)> chooseFolder;
  // 0 with a writable file chosen; anything else when none was (SelectFileToSave's codes).
  std::function<int(std::u16string& path, const std::u16string& filter)> chooseSaveFile;
  // A message; with cancel a question, 1 for OK and 2 for Cancel.
  std::function<int(const QString& text, bool cancel)> messageBox;
};

// Hooks left empty become the program's folder chooser, save dialog and message box, owned by
// the window whose handle window() gives at the time of the call.
void FillDefaultHooks(ExportWindowHooks& hooks, std::function<HWND()> window);

// Runs a chooser with the main window's keyboard hook removed (1385 sent before, 1386 posted
// after) and returns its result.
int WithKeyboardHookReleased(IExportWindowOwner* owner, const std::function<int()>& chooser);

// True when any of the files exists.
bool AnyFileExists(const std::vector<std::filesystem::path>& files);

// The options of an option group, in the skin's order.
std::vector<dui::COptionUI*> OptionsOfGroup(dui::CPaintManagerUI& manager, const char16_t* group);

// The status label shows text in red.
void ShowRedStatus(dui::CPaintManagerUI& manager, const QString& label, const QString& text);

// Files or pages an export could not write, noted by its workers and read on the UI thread.
class ExportFailures {
 public:
  void Add(const std::u16string& name);
  void Clear();
  int Count() const;
  std::u16string First() const;

 private:
  mutable std::mutex m_mutex;
  int m_nCount = 0;
  std::u16string m_sFirst;
};

// The status text of files that could not be written: their count and the first one's name.
QString FailedFilesText(int count, const std::u16string& first);
// The same for pages left out of one multi-page file.
QString FailedPagesText(int count, const std::u16string& first);
