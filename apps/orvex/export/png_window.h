// CPNGWindow: the ticked JPEG pages converted into PNG files in a chosen folder on a worker,
// with a progress bar.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/plain_dialog.h"

class IExportWindowOwner;

// The choosers the window asks; tests give their own.
struct ExportWindowHooks {
  // 1 with a folder, 0 when none was chosen.
  std::function<int(std::u16string& folder)> chooseFolder;
  // A message; with cancel a question, 1 for OK and 2 for Cancel.
  std::function<int(const QString& text, bool cancel)> messageBox;
};

class CPNGWindow : public CPlainDialog {
 public:
  // skinFile: "PNGDialog.xml". Hooks left empty use the program's folder chooser and message box.
  CPNGWindow(const QString& skinFile, IExportWindowOwner* owner, ExportWindowHooks hooks = {});
  ~CPNGWindow() override;

  void Notify(dui::TNotifyUI& msg) override;
  // 1: the inputs work and the progress is hidden; 0: converting.
  void EnableInput(int flag);
  void SetProgress(int done);

 protected:
  QString GetWindowClassName() const override;
  LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  void OnStart();
  void ShowStatus(const QString& text);
  void Finish();

  IExportWindowOwner* m_pOwner;
  ExportWindowHooks m_hooks;
  std::thread m_worker;
  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bRunning{true};
  int m_nFileCount = 0;
  std::u16string m_sFolder;
  std::vector<std::u16string> m_sources;
  // Written by the worker, read after it ended.
  int m_nFailed = 0;
  std::u16string m_sFirstFailed;
};
