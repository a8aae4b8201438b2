// The help window: the maker's instructions, an e-mail to support and, for devices sold abroad,
// the notice address.
#pragma once

#include "online/notice_email_field.h"

#include <dui/window.h>

#include <string>

class CHelpDlg : public dui::WindowImplBase {
 public:
  // The window is this much shorter without the notice-address area.
  static constexpr int kAddressAreaHeight = 220;

  explicit CHelpDlg(std::u16string languageCode);
  void Notify(dui::TNotifyUI& msg) override;
  void ClickEvent(dui::TNotifyUI& msg);

  // The address the contact button mails: support abroad, service at home.
  static std::u16string ContactAddress();

 protected:
  QString GetWindowClassName() const override;
  QString GetSkinFolder() override;
  QString GetSkinFile() override;
  dui::CControlUI* CreateControl(const QString& className) override;
  LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  void ContactTechnician();
  void SendAddress();

  const std::u16string m_languageCode;
  NoticeEMailField m_address;
};
