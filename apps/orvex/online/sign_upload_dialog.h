// The processing-error report window: the current page's pictures and the day's logs, a
// description, an error type and a contact, sent to the maker's support.
#pragma once

#include "foundation/plain_dialog.h"
#include "online/sign_upload_sender.h"

#include <memory>

class CDlgAuxProcessPreview;

// What the report needs of the main window.
class ISignUploadHost {
 public:
  virtual ~ISignUploadHost() = default;
  // The current page; false when no page is current.
  virtual bool GetSignUploadPage(SignUploadPage& page) = 0;
  // The camera's firmware version, empty when it does not answer. Called on the sending worker.
  virtual std::u16string ReadFirmwareVersionText() = 0;
};

class CSignUploadMsgDlg : public CPlainDialog {
 public:
  // skinFile: "ReportErrorPic.xml" gathers the page's files (mode 2); any other skin sends the
  // form only (mode 1).
  CSignUploadMsgDlg(const QString& skinFile, ISignUploadHost* host);
  // Closes the wait window, waits for a running send and removes the working folder.
  ~CSignUploadMsgDlg() override;

  void Notify(dui::TNotifyUI& msg) override;
  int GetMode() const { return m_mode; }
  const SignUpload_INFO& GetReport() const { return m_report; }

  // Model codes whose pages can be books: only they offer the book-flattening error type.
  static bool OffersFlatteningErrorType(const std::u16string& modelCode);

 protected:
  QString GetWindowClassName() const override;
  LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  void GatherFiles();
  void ShowThumbnail(const std::u16string& picture, const char* thumbnailName, const char16_t* control);
  void FitLinkWidths();
  void OnClick(const QString& name);
  void OpenFile(const std::u16string& path) const;
  void DropResultPicture(bool first);
  void Send();
  void CloseWaitWindow();
  void OnSendResult(WPARAM failed);

  const int m_mode;
  ISignUploadHost* const m_host;
  const std::u16string m_workFolder;
  SignUpload_INFO m_report;
  bool m_hasPage = false;
  std::unique_ptr<CDlgAuxProcessPreview> m_waitWindow;
  CSignUploadSender m_sender;
};
