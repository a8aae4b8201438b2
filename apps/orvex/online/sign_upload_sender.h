// The processing-error report's worker: builds the report, packs and stores its archive and
// posts its form, then tells the report window how it went.
#pragma once

#include "online/sign_upload_report.h"

#include <win/types.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

class CSignUploadSender {
 public:
  // What one click of the send button hands over; the worker reads nothing of the window.
  struct Request {
    SignUpload_INFO report;  // gathered files and typed texts
    int mode = 2;            // 2: the page's pictures and logs go along; 1: the form only
    bool hasPage = false;    // a page was current when the files were gathered
    std::filesystem::path archive;
    std::function<std::u16string()> readFirmwareVersion;  // empty text when the camera does not answer
    HWND notify = nullptr;                                // gets kMsgReportUploaded: wParam 0 sent, 1 failed
  };

  CSignUploadSender() = default;
  CSignUploadSender(const CSignUploadSender&) = delete;
  CSignUploadSender& operator=(const CSignUploadSender&) = delete;
  // Waits for a running send, so nothing is posted to a window that is gone.
  ~CSignUploadSender();

  // Starts sending on a worker thread, after any earlier send has ended.
  void Start(Request request);
  // Returns once no send is running.
  void Wait();
  bool IsSending() const { return m_sending.load() != 0; }

 private:
  void SignUploadThread(Request request);
  // Completes the report on the worker; false when there is nothing to send.
  static bool BuildReport(Request& request);
  bool SendQueue();

  std::thread m_worker;
  std::vector<SignUpload_INFO> m_queue;  // touched by the worker only
  std::atomic<int> m_sending{0};
};
