// The processing-error report window's clicks and the send.
#include "online/sign_upload_dialog.h"

#include "imageviews/dlg_aux_process_save.h"
#include "online/failure_report.h"

#include <dui/basic_controls.h>
#include <dui/find_control.h>
#include <dui/list.h>
#include <foundation/email_rule.h>
#include <message_box.h>
#include <program_settings.h>
#include <public_data.h>
#include <shell/open.h>
#include <win/text.h>

#include <QGuiApplication>
#include <QScreen>

#include <filesystem>

namespace {

// Turns clicks in the report window into actions: opening a gathered file, dropping a result
// picture, closing, or sending. Clicks are told apart by control name and work on m_report, which
// GatherFiles must have filled for the file controls to do anything. Send completes that report
// from the form, checks the address, puts up the wait window and hands a request to m_sender. The
// outcome arrives later as a message to this window.
constexpr std::size_t kDescriptionUnits = 200;
constexpr std::size_t kNameUnits = 20;


}  // namespace

// The table points at fields of m_report and is built anew on each click, so it follows the
// report's current paths. A field that is still empty ends in OpenFile, which ignores it.
void CSignUploadMsgDlg::OnClick(const QString& name) {
  // The pictures and logs open in the desktop's viewer; missing files are not offered.
  const struct {
    const char16_t* name;
    const std::u16string* file;
  } openers[] = {
      {u"JpgFileSource", &m_report.sourcePicture},
      {u"JpgFileLine", &m_report.linePicture},
      {u"LogFile", &m_report.mainLog},
      {u"LogFile_JWApp", &m_report.algoLog},
      {u"LogFile_ImgPro", &m_report.imgProLog},
      {u"LogFile_Cvex", &m_report.cameraLog},
      {u"DataFile", &m_report.dataFile},
  };
  for (const auto& opener : openers) {
    if (name == opener.name) return OpenFile(*opener.file);
  }
  // Result pictures stay out of the table because front() and back() are undefined on an empty
  // deque.
  if (name == u"JpgFileLDest1") {
    if (!m_report.destPictures.empty()) OpenFile(m_report.destPictures.front());
  } else if (name == u"JpgFileLDest2") {
    // The second slot means the last picture: after DelDest1 has removed the first of two, back()
    // still finds the right one.
    if (!m_report.destPictures.empty()) OpenFile(m_report.destPictures.back());
  } else if (name == u"btnUserDateUsingAgreement") {
    const std::string page = program_settings::text(program_settings::kServices, program_settings::kPrivacyPage);
    // With no page configured the click does nothing.
    if (!page.empty()) shell::OpenWithDefaultApplication(win::utf8_to_utf16(page));
  } else if (name == u"closebtn" || name == u"SignUploadCancel") {
    // Result 2 tells a cancelled window from a sent report, which closes with 1.
    Close(2);
  } else if (name == u"DelDest1") {
    DropResultPicture(true);
  } else if (name == u"DelDest2") {
    DropResultPicture(false);
  } else if (name == u"SignUploadOk") {
    Send();
  }
}

void CSignUploadMsgDlg::OpenFile(const std::u16string& path) const {
  std::error_code error;
  // The error_code overload keeps a failing file lookup from throwing; such a path simply does not
  // open.
  if (path.empty() || !std::filesystem::exists(win::utf16_to_utf8(path), error)) return;
  shell::OpenWithDefaultApplication(path);
}

// Removes a picture from the report only; its copy stays in the working folder. With [signDest1,
// signDest2], dropping the first leaves [signDest2], which a later drop of the second takes from
// the back.
void CSignUploadMsgDlg::DropResultPicture(bool first) {
  if (!m_report.destPictures.empty()) {
    if (first)
      m_report.destPictures.pop_front();
    else
      m_report.destPictures.pop_back();
  }
  // The delete button is hidden together with its picture. A second click on it would otherwise
  // remove the other result.
  for (const char16_t* control : first ? std::initializer_list<const char16_t*>{u"JpgFileLDest1", u"DelDest1"}
                                       : std::initializer_list<const char16_t*>{u"JpgFileLDest2", u"DelDest2"}) {
    if (auto* shown = dui::FindControlAs<dui::CControlUI>(m_pm, control)) shown->SetVisible(false);
  }
}

void CSignUploadMsgDlg::Send() {
  // A control the skin lacks reads as empty text, so one routine serves both modes.
  auto text = [this](const char16_t* name) {
    auto* control = dui::FindControlAs<dui::CControlUI>(m_pm, name);
    return control ? control->GetText().toStdU16String() : std::u16string();
  };
  m_report.content = FirstUnits(text(u"SignUploadProblem"), kDescriptionUnits);
  m_report.firstName = FirstUnits(text(u"SignUploadFirstName"), kNameUnits);
  m_report.lastName = FirstUnits(text(u"SignUploadLastName"), kNameUnits);
  // Reads the list again because the user may never have touched it, in which case no selection
  // event need have set errorType. With nothing selected (a negative index) the earlier value
  // stays.
  if (m_mode == 2) {
    if (auto* types = dui::FindControlAs<dui::CComboUI>(m_pm, u"Combo_Errortype")) {
      const int current = types->GetCurSel();
      if (dui::CControlUI* item = current >= 0 ? types->GetItemAt(current) : nullptr)
        m_report.errorType = item->GetText().toStdU16String();
    }
  }
  const std::u16string email = text(u"SignUploadMailBox");
  // Checked before the wait window goes up, so a bad address returns the user straight to the
  // form.
  if (!IsValidEMailAddress(email)) {
    DuiMessageBox(GetHWND(), QStringLiteral("请输入正确的邮箱地址！"), QString(), 0, 0, 0);
    return;
  }
  m_report.email = email;

  // Takes down a wait window left from an earlier attempt before the pointer is reused.
  CloseWaitWindow();
  m_waitWindow = std::make_unique<CDlgAuxProcessPreview>(QStringLiteral("DlgChangeOneModal.xml"), nullptr);
  m_waitWindow->SetProcessMode(CDlgAuxProcessPreview::kOwnerWorksMode);
  // The wait window is only a display: if it cannot be created, the report is sent all the same.
  if (m_waitWindow->Create(GetHWND(), QString(), dui::UI_WNDSTYLE_DIALOG, 0x100)) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    m_waitWindow->SetWindowPos(screen.x(), screen.y(), screen.width(), screen.height());
    m_waitWindow->ShowWindow(true, false);
  }

  CSignUploadSender::Request request;
  request.report = m_report;
  request.mode = m_mode;
  request.hasPage = m_hasPage;
  // The archive is placed in the working folder, which is why the destructor waits for the sender
  // before deleting that folder.
  request.archive = std::filesystem::path(win::utf16_to_utf8(m_workFolder)) / "ProcessingErrorFile.zip";
  // Captures the host pointer rather than the dialog. The host must therefore live until the send
  // has ended; without a host no reader is set.
  if (m_host) request.readFirmwareVersion = [host = m_host] { return host->ReadFirmwareVersionText(); };
  request.notify = GetHWND();
  m_sender.Start(std::move(request));
}
