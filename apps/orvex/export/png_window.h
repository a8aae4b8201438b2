// CPNGWindow: the ticked JPEG pages converted into PNG files in a chosen folder on a worker,
// with a progress bar.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "export/export_window_support.h"
#include "foundation/plain_dialog.h"

class IExportWindowOwner;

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
  UINT DesktopCloseCode() const override { return dui::IDCANCEL; }

 private:
  void OnStart();
  void Finish();

  IExportWindowOwner* m_pOwner;
  ExportWindowHooks m_hooks;
  std::thread m_worker;
  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bRunning{true};
  int m_nFileCount = 0;
  std::u16string m_sFolder;
  std::vector<std::u16string> m_sources;
  ExportFailures m_failures;
};
