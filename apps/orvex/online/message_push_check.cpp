// The message push worker.
#include "online/message_push_check.h"

#include "online/msg_push_window.h"
#include "online/oss_upload.h"

#include <conctrl_ini.h>
#include <image_files.h>
#include <picture_files.h>
#include <dui/runtime.h>
#include <http/http.h>
#include <logger.h>
#include <program_globals.h>
#include <program_settings.h>
#include <request_limits.h>
#include <public_data.h>
#include <startup.h>
#include <system_functions.h>
#include <win/text.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <filesystem>

namespace {

// Family of the devices that never ask abroad.
constexpr int kQuietFamily = 8;

// A picture with alpha keeps it: B G R A bytes are Qt's ARGB32 on this machine.
QImage PictureWithAlpha(const cv::Mat& pixels) {
  if (pixels.channels() != 4) return IplImageToBitmap(pixels);
  QImage image(pixels.cols, pixels.rows, QImage::Format_ARGB32);
  if (image.isNull()) return image;
  for (int y = 0; y < pixels.rows; ++y) std::copy_n(pixels.ptr<uchar>(y), pixels.cols * 4, image.scanLine(y));
  return image;
}

// The check's requests end as soon as its owner stops it.
http::Request ServiceRequest(std::string url, const RequestLimits& limits, const std::atomic<bool>& stop) {
  http::Request request;
  request.url = std::move(url);
  ApplyRequestLimits(request, limits);
  request.cancel = &stop;
  request.ca_file = program_settings::text(program_settings::kTls, program_settings::kCaFile);
  return request;
}

}  // namespace

CMessagePushCheck::CMessagePushCheck(Clock clock) : m_clock(std::move(clock)) {}

CMessagePushCheck::~CMessagePushCheck() {
  m_stop = true;
  if (!m_worker.joinable()) return;
  // The worker may be waiting for the UI thread (its window, the red dot): keep it served.
  if (dui::IsUiThread()) dui::WaitWhilePumping([this] { return m_done.load(); });
  m_worker.join();
}

bool CMessagePushCheck::StartCheckMessagePush(IMessagePushHost* host) {
  if (m_worker.joinable() || !host || g_nAllowNetwork == 0) return false;
  if (GetDeviceFamily(g_deviceId) == kQuietFamily && g_bOverseasDevice) return false;
  m_done = false;
  m_worker = std::thread(&CMessagePushCheck::CheckMessagePushWindow, this, host);
  return true;
}

void CMessagePushCheck::CheckMessagePushWindow(IMessagePushHost* host) {
  std::string os;
  GetWindowsVersionName(os);
  const auto asked = m_clock();
  // Never over plain HTTP: the reply decides what the program shows and links to.
  const std::string url = scanner_service_https_base() + "tavo_scanner/v1/v_q.do?" +
                          BuildPushQuery(os, g_strSoftVersion, g_deviceId, g_strLanguageCode, g_bOverseasDevice);
  g_logger.LogInfo("[%s--%d]PostUrl:%s", "MainWindow::CheckMessagePushWindow", __LINE__, url.c_str());
  const http::Response response = http::perform(ServiceRequest(url, request_limits::kServiceReply, m_stop));
  PushedMessage message;
  if (!response.ok()) {
    g_logger.LogError("[%s--%d]Network Error:Send Http Error,code = %d", "MainWindow::CheckMessagePushWindow", __LINE__,
                      response.error);
  } else if (response.status != 200) {
    g_logger.LogError("[%s--%d]Network Error:Send Http Request Failed", "MainWindow::CheckMessagePushWindow", __LINE__);
  } else if (!ParsePushReply(response.body, message)) {
    g_logger.LogError("[%s--%d]Unreadable push reply", "MainWindow::CheckMessagePushWindow", __LINE__);
  } else if (message.msg_code != 0 && !m_stop) {
    const std::u16string list = g_conctrlIni.GetString(kPushSection, PushListKey(message), u"");
    const bool announce = list.empty() || !IsPushListed(list, PushListEntry(message));
    if (message.msg_code == 1 || message.msg_code == 2) {
      dui::RunOnUiThread([&] {
        if (message.msg_code == 1)
          host->SetSoftwareStateFlag(0);
        else
          host->SetFirmwareStateFlag(0);
        host->ShowSettingRedDot();
      });
    }
    if (announce && m_clock() - asked < kLatestAnswer && !m_stop) Announce(host, message);
  }
  m_done = true;
}

void CMessagePushCheck::Announce(IMessagePushHost* host, const PushedMessage& message) {
  const QString picture = FetchPicture(message.img_url);
  dui::RunModalOnUiThread([&] {
    CMsgPushWindow window(QStringLiteral("MessagePushWindow.xml"));
    window.SetMessage(message, picture);
    if (!window.Create(host->GetPushWindowParent(), QString(), dui::UI_WNDSTYLE_DIALOG, 0x100)) return -1;
    window.CenterWindow();
    return static_cast<int>(window.ShowModal());
  });
}

QString CMessagePushCheck::FetchPicture(const std::string& address) const {
  const std::u16string tempFolder = CPublicData::GetTavoTempPath();
  // Without the temp folder the picture would land in the working folder.
  if (!IsWebAddress(address) || tempFolder.empty()) return {};
  const std::filesystem::path target = std::filesystem::path(win::utf16_to_utf8(tempFolder)) / "m_img_url_.png";
  http::DownloadCallbacks callbacks;
  callbacks.on_head = [](const http::Response& head, long long) { return head.status == 200; };
  if (!http::download(ServiceRequest(address, request_limits::kPicture, m_stop), target, callbacks).is_complete)
    return {};
  // Only a picture is shown, read through the program's picture reader, and always as PNG.
  const QString file = QString::fromStdString(target.string());
  const QImage image = PictureWithAlpha(ReadPicture(target).decoded.pixels);
  if (image.isNull() || !image.save(file, "PNG")) {
    std::error_code ignored;
    std::filesystem::remove(target, ignored);
    return {};
  }
  return file;
}
