// The error-report window: the user's description, name and e-mail, links to the files that
// are sent, and send and cancel.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <thread>

#include <dui/edit.h>
#include <dui/window.h>

#include "report_files.h"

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
  int GetResult() const;

  void InitWindow() override;
  void Notify(dui::TNotifyUI& msg) override;

 protected:
  QString GetWindowClassName() const override;
  QString GetSkinFolder() override;
  QString GetSkinFile() override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  struct ReportTexts {
    std::u16string description;
    std::u16string firstName;
    std::u16string lastName;
    std::u16string eMail;
  };

  void OnClickControl(const QString& name);
  void OnSubmit();
  static void UploadThread(CErrvaneWnd* window, HWND hwnd, ReportTexts texts);
  void SetButtonsEnabled(bool enabled);
  std::u16string EditText(const QString& name) const;

  std::u16string m_languageCode;
  ReportFiles m_files;
  std::u16string m_archivePath;
  std::map<QString, dui::CEditUI*> m_edits;
  std::map<int, dui::CControlUI*> m_links;
  std::atomic<int> m_result{kResultNone};
  std::thread m_worker;
};
