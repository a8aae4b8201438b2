// The processing-error report's worker.
#include "online/sign_upload_sender.h"

#include "online/failure_report.h"
#include "online/oss_upload.h"

#include <export/zip_files.h>
#include <logger.h>
#include <program_globals.h>
#include <program_messages.h>
#include <startup.h>
#include <system_functions.h>
#include <win/messages.h>
#include <win/text.h>

#include <ctime>
#include <system_error>

namespace {

// Sends one processing-error report on a worker thread. Start joins any earlier worker and hands
// its request over by value; SignUploadThread completes it through BuildReport, uploads the
// archive in mode 2, posts the form and tells the notify window the outcome. The archive is
// deleted at the end whether or not the send succeeded.
constexpr int kUploadAttempts = 3;

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::u16string SystemName() {
  std::string name;
  GetWindowsVersionName(name);
  return win::utf8_to_utf16(name);
}

}  // namespace

CSignUploadSender::~CSignUploadSender() { Wait(); }

void CSignUploadSender::Wait() {
  if (m_worker.joinable()) m_worker.join();
}

void CSignUploadSender::Start(Request request) {
  // Assigning to a std::thread that is still joinable ends the program, so the earlier worker is
  // joined first; the caller blocks until then.
  Wait();
  m_worker = std::thread(&CSignUploadSender::SignUploadThread, this, std::move(request));
}

bool CSignUploadSender::BuildReport(Request& request) {
  SignUpload_INFO& report = request.report;
  const std::tm now = LocalNow();
  report.sn = g_deviceId;
  // The object key is built from sn, so sn is set above; without a page the build stops before any
  // file work.
  if (request.mode == 2) {
    if (!request.hasPage) return false;
    report.objectName = ReportObjectKey(report.sn, now);
  }
  report.sv = win::utf8_to_utf16(g_strSoftVersion);
  // Calling an empty std::function throws, so an unset reader gives empty text.
  report.fv = request.readFirmwareVersion ? request.readFirmwareVersion() : std::u16string();
  report.os = SystemName();
  report.lang = g_strLanguageCode;
  report.domestic = g_bOverseasDevice ? u"0" : u"1";
  report.type = request.mode == 2 ? u"2" : u"1";
  if (request.mode == 2) {
    std::error_code ignored;
    std::filesystem::remove(request.archive, ignored);
    const auto files = SignUploadArchiveFiles(report);
    if (files.empty() || !ZipFiles(win::utf8_to_utf16(request.archive.string()), files)) {
      g_logger.LogError("[%s--%d]ZipFiles Failed", "CSignUploadSender::BuildReport", __LINE__);
      return false;
    }
  }
  return true;
}

void CSignUploadSender::SignUploadThread(Request request) {
  const HWND notify = request.notify;
  const std::string archive = request.archive.string();
  const int mode = request.mode;
  if (BuildReport(request)) m_queue.push_back(std::move(request.report));
  m_sending = 1;
  // A report that could not be built is a failure, never a success with nothing sent.
  bool sent = !m_queue.empty();
  while (sent && !m_queue.empty() && m_sending == 1) {
    // A reference into the vector: it is no longer valid once the erase below has run.
    const SignUpload_INFO& front = m_queue.front();
    if (mode == 2) {
      int result = -1;
      // Up to three tries, ending at the first kOssStored; the form is posted only after the
      // archive is stored.
      for (int attempt = 0; attempt < kUploadAttempts && result != kOssStored; ++attempt)
        result = tv_put_object_from_file(front.objectName.c_str(), archive.c_str());
      if (result != kOssStored) {
        g_logger.LogError("[%s--%d]tv_put_object_from_file(Retry Over Twice) Failed,nRetOssPut = %d",
                          "MainWindow::SignUploadThread", __LINE__, result);
        sent = false;
        break;
      }
    }
    if (!SendSignUploadMsg(front)) {
      g_logger.LogError("[%s--%d]Network Error:Send Http Request Failed", "MainWindow::SignUploadThread", __LINE__);
      sent = false;
      break;
    }
    g_logger.LogDebug("[%s--%d]ResponseContent:success", "MainWindow::SignUploadThread", __LINE__);
    m_queue.erase(m_queue.begin());
  }
  // A failed report is dropped, so the next Start does not send it again.
  m_queue.clear();
  std::error_code ignored;
  std::filesystem::remove(request.archive, ignored);
  // Cleared before the message goes out, so its receiver finds this send already ended.
  m_sending = 0;
  win::post_message(notify, kMsgReportUploaded, sent ? 0 : 1, 0);
}
