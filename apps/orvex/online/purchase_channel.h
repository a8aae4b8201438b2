// The first-start survey of a device sold abroad: where it was bought, then the notice e-mail
// address; both are reported to the scanner service.
#pragma once

#include "online/notice_email_field.h"

#include <dui/window.h>

#include <cstdint>
#include <string>

namespace dui {
class CAnimLayoutUI;
}

class CPurchaseChannel : public dui::WindowImplBase {
 public:
  static constexpr UINT_PTR kSlideTimer = 101;

  explicit CPurchaseChannel(std::u16string languageCode);
  void Notify(dui::TNotifyUI& msg) override;
  std::uint8_t GetChannel() const { return m_channel; }

 protected:
  QString GetWindowClassName() const override;
  QString GetSkinFolder() override;
  QString GetSkinFile() override;
  dui::CControlUI* CreateControl(const QString& className) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  void InitControls();
  void SlideIn();
  void ChooseChannel(const QString& sender);
  void OpenEMailWindow();

  const std::u16string m_languageCode;
  std::uint8_t m_channel = 0;
};

// The e-mail window the survey opens. Results: 1 sent and accepted, 5 skipped, 2 back.
class CEmailInput : public dui::WindowImplBase {
 public:
  static constexpr int kAccepted = 1;
  static constexpr int kBack = 2;
  static constexpr int kSkipped = 5;

  explicit CEmailInput(std::u16string languageCode);
  void Notify(dui::TNotifyUI& msg) override;

 protected:
  QString GetWindowClassName() const override;
  QString GetSkinFolder() override;
  QString GetSkinFile() override;
  dui::CControlUI* CreateControl(const QString& className) override;

 private:
  void InitControls();
  void Send();

  const std::u16string m_languageCode;
  NoticeEMailField m_address;
};

// Start-up's survey step; the start-up runs it on a device sold abroad until the service has the
// address or the user skipped it.
void RunPurchaseSurvey();
