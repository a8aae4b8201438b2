// The error-report window: the user's description, name and e-mail, links to the files that
// are sent, and send and cancel.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <dui/window.h>

#include "report_files.h"
#include "report_form.h"
#include "report_wait_wnd.h"

class CErrvaneWnd : public dui::WindowImplBase {
 public:
  // From the worker to the window. wParam: 0 sent, 1 invalid e-mail address, 2 not sent.
  static constexpr UINT kWorkerMessage = dui::WM_USER + 100;
  enum Result : int {
    kResultNone = 0,
    kResultSent = 1,
    kResultNotSent = 2
  };

  explicit CErrvaneWnd(std::u16string languageCode);
  // Waits for a running worker: the files it reads are deleted only after the window is gone.
  ~CErrvaneWnd() override;

  void SetReportFiles(const ReportFiles& files);
  void SetArchivePath(const std::u16string& path);
  void SetReportSender(const ReportSender& sender);
  int GetResult() const;

  void InitWindow() override;
  void Notify(dui::TNotifyUI& msg) override;

 protected:
  QString GetWindowClassName() const override;
  QString GetSkinFolder() override;
  QString GetSkinFile() override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  void OnClickControl(const QString& name);
  void OnSubmit();
  static void UploadThread(CErrvaneWnd* window, HWND hwnd, ReportTexts texts);
  void SetButtonsEnabled(bool enabled);
  void CloseWaitWindow();
  std::u16string EditText(const QString& name) const;

  std::u16string m_languageCode;
  ReportFiles m_files;
  std::u16string m_archivePath;
  ReportSender m_sender;
  // The description is a multi-line edit, the other three are one-line edits.
  std::map<QString, dui::CControlUI*> m_edits;
  std::map<int, dui::CControlUI*> m_links;
  std::atomic<int> m_result{kResultNone};
  std::thread m_worker;
  std::unique_ptr<CReportWaitWnd> m_waitWnd;
};
