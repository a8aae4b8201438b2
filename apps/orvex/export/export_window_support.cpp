// Shared pieces of the export windows.
#include "export/export_window_support.h"

#include <algorithm>

#include <dui/basic_controls.h>
#include <dui/find_control.h>
#include <win/messages.h>

#include "foundation/export_window_owner.h"
#include "foundation/file_dialogs.h"
#include "foundation/message_box.h"
#include "foundation/program_messages.h"
#include "foundation/text_lookup.h"

namespace {

// Gives the export windows their default choosers, their option lookup and their failure
// reporting. Workers record names in ExportFailures under its mutex; the UI thread later reads the
// count and the first name, has FailedFilesText or FailedPagesText turn such a pair into a
// sentence, and ShowRedStatus puts it in the skin's label.
constexpr DWORD kStatusRed = 0xFFFF0000;

}  // namespace

// Each lambda keeps its own copy of window, so the function passed in may be a temporary.
void FillDefaultHooks(ExportWindowHooks& hooks, std::function<HWND()> window) {
  if (!hooks.chooseFolder) {
    hooks.chooseFolder = [window](std::u16string& folder) { return SelectStorageFolder(folder, window(), 0); };
  }
  if (!hooks.chooseSaveFile) {
    hooks.chooseSaveFile = [window](std::u16string& path, const std::u16string& filter) {
      return SelectFileToSave(path, filter, u"", window());
    };
  }
  if (!hooks.messageBox) {
    hooks.messageBox = [window](const QString& text, bool cancel) {
      return DuiMessageBox(window(), text, QString(), cancel ? 1 : 0, cancel ? 1 : 0, 0);
    };
  }
}

int WithKeyboardHookReleased(IExportWindowOwner* owner, const std::function<int()>& chooser) {
  const HWND main_window = owner != nullptr ? owner->GetOwnerWindow() : nullptr;
  // Sent, not posted, so the main window has handled the removal before the chooser opens. The
  // install is posted, so it waits for the main window's message loop. Without an owner window the
  // chooser simply runs.
  if (main_window != nullptr) win::send_message(main_window, kMsgRemoveKeyboardHook, 0, 0);
  const int result = chooser();
  if (main_window != nullptr) win::post_message(main_window, kMsgInstallKeyboardHook, 0, 0);
  return result;
}

bool AnyFileExists(const std::vector<std::filesystem::path>& files) {
  // With the error code a path that cannot be examined counts as absent instead of throwing.
  std::error_code error;
  return std::any_of(files.begin(), files.end(),
                     [&](const std::filesystem::path& file) { return std::filesystem::exists(file, error); });
}

std::vector<dui::COptionUI*> OptionsOfGroup(dui::CPaintManagerUI& manager, const char16_t* group) {
  std::vector<dui::COptionUI*> options;
  if (const auto* members = manager.GetOptionGroup(QString::fromUtf16(group))) {
    for (dui::CControlUI* member : *members) {
      // Members without the "Option" interface give null and are left out; an unknown group gives
      // an empty list.
      if (auto* option = static_cast<dui::COptionUI*>(member->GetInterface(QStringLiteral("Option")))) {
        options.push_back(option);
      }
    }
  }
  return options;
}

void ShowRedStatus(dui::CPaintManagerUI& manager, const QString& label, const QString& text) {
  auto* status = dui::FindControlAs<dui::CLabelUI>(manager, label);
  if (status == nullptr) return;
  status->SetTextColor(kStatusRed);
  status->SetText(text);
  status->SetVisible(true);
}

QString FailedFilesText(int count, const std::u16string& first) {
  // The name goes in last: a file called "a%1.jpg" put in earlier would have its "%1" replaced by
  // the next arg.
  return TranslateText(QStringLiteral("%1 个文件未能生成，首个：%2")).arg(count).arg(QString::fromStdU16String(first));
}

QString FailedPagesText(int count, const std::u16string& first) {
  return TranslateText(QStringLiteral("%1 页未能写入，首个：%2")).arg(count).arg(QString::fromStdU16String(first));
}

void ExportFailures::Add(const std::u16string& name) {
  const std::lock_guard lock(m_mutex);
  // Only the Add that finds the count at 0 keeps its name, so with several workers "first" means
  // first to take the lock, not first in page order.
  if (m_nCount++ == 0) m_sFirst = name;
}

void ExportFailures::Clear() {
  const std::lock_guard lock(m_mutex);
  m_nCount = 0;
  m_sFirst.clear();
}

// Count and First lock separately, so the two belong together only once no worker can call Add any
// more.
int ExportFailures::Count() const {
  const std::lock_guard lock(m_mutex);
  return m_nCount;
}

std::u16string ExportFailures::First() const {
  const std::lock_guard lock(m_mutex);
  return m_sFirst;
}
