// The processing-error report window: skin, gathering, the result of a send.
#include "online/sign_upload_dialog.h"

#include "imageviews/dlg_aux_process_save.h"

#include <dui/basic_controls.h>
#include <dui/find_control.h>
#include <dui/list.h>
#include <file_functions.h>
#include <image_files.h>
#include <message_box.h>
#include <program_globals.h>
#include <program_messages.h>
#include <public_data.h>
#include <startup_steps.h>
#include <win/text.h>

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <ctime>

namespace fs = std::filesystem;

namespace {

// Sets up the report window, collects what it will send and handles the outcome. In mode 2, window
// initialisation copies the page's pictures and the day's logs into a working folder, and controls
// for absent files are hidden. Notifications then keep the consent state and error type current
// and pass clicks on to OnClick. The sender's result comes back as a window message, which closes
// the wait window and either closes the dialog or leaves it open for another try. The destructor
// removes the working folder once the sender has finished.
constexpr SIZE kThumbnailSize{60, 60};

// The models this program knows, all book cameras.
constexpr std::u16string_view kBookModelCodes[] = {u"C0000", u"WVCAM"};

// Uses local time, since the day picks which log files are gathered. localtime_r fills the
// caller's own buffer, where localtime would share a static one between threads.
std::tm LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

fs::path PathOf(const std::u16string& path) { return fs::path(win::utf16_to_utf8(path)); }

}  // namespace

CSignUploadMsgDlg::CSignUploadMsgDlg(const QString& skinFile, ISignUploadHost* host)
    : CPlainDialog(QStringLiteral("skin/Language_Other/"), skinFile),
      m_mode(skinFile == QLatin1String("ReportErrorPic.xml") ? 2 : 1),
      m_host(host),
      m_workFolder(CPublicData::GetInfoPath() + u"signUpdate/") {}

// The order matters: the sender's archive lies in the working folder and its worker may call the
// host, so the folder goes only after Wait returns.
CSignUploadMsgDlg::~CSignUploadMsgDlg() {
  CloseWaitWindow();
  m_sender.Wait();
  DeleteFolderTree(m_workFolder);
}

QString CSignUploadMsgDlg::GetWindowClassName() const { return QStringLiteral("SignUploadMsgDlg"); }

// The whole code must match exactly; a longer code that merely begins with a listed one does not
// count.
bool CSignUploadMsgDlg::OffersFlatteningErrorType(const std::u16string& modelCode) {
  return std::find(std::begin(kBookModelCodes), std::end(kBookModelCodes), modelCode) != std::end(kBookModelCodes);
}

LRESULT CSignUploadMsgDlg::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  const LRESULT result = CPlainDialog::OnCreate(uMsg, wParam, lParam, bHandled);
  // A nonzero result from the base class ends creation here, before any control is looked up.
  if (result != 0) return result;
  if (!OffersFlatteningErrorType(ModelCodeOfDeviceId(g_deviceId))) {
    // Item 0 of the skin's list must be the flattening error. It is hidden, and item 1 selected in
    // its place so that the hidden entry is not the current choice; the count test ensures that
    // item 1 exists.
    if (auto* types = dui::FindControlAs<dui::CComboUI>(m_pm, u"Combo_Errortype"); types && types->GetCount() > 1) {
      types->GetItemAt(0)->SetVisible(false);
      types->SelectItem(1);
    }
  }
  return result;
}

LRESULT CSignUploadMsgDlg::HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if (uMsg == kMsgReportUploaded) {
    OnSendResult(wParam);
    return 0;
  }
  return CPlainDialog::HandleDialogMessage(uMsg, wParam, lParam, bHandled);
}

void CSignUploadMsgDlg::Notify(dui::TNotifyUI& msg) {
  // Window initialisation may arrive without a sender, but the other branches dereference it.
  if (!msg.pSender && msg.sType != QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) return;
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) {
    if (m_mode == 2) GatherFiles();
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_SELECTCHANGED) && msg.pSender->GetName() == u"GotoCheckBox") {
    auto* consent = dynamic_cast<dui::COptionUI*>(msg.pSender);
    // The send button follows the consent box: ticking enables it, clearing disables it again.
    if (auto* ok = dui::FindControlAs<dui::CButtonUI>(m_pm, u"SignUploadOk"); ok && consent)
      ok->SetEnabled(consent->IsSelected());
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_ITEMSELECT) && msg.pSender->GetName() == u"Combo_Errortype") {
    m_report.errorType = msg.pSender->GetText().toStdU16String();
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK)) {
    OnClick(msg.pSender->GetName());
  }
}

void CSignUploadMsgDlg::GatherFiles() {
  SignUploadPage page;
  m_hasPage = m_host && m_host->GetSignUploadPage(page);
  // Resets whatever the host may have filled in before returning false. Without a page no pictures
  // are copied, but the logs still are.
  if (!m_hasPage) page = {};
  const fs::path work = PathOf(m_workFolder);
  GatherSignUploadFiles(page, work, PathOf(CPublicData::GetInfoPath()) / "QJ_log", LocalToday(), m_report);

  // Pairs each secondary log with its link and panel, so that a log that was not copied takes both
  // off the window. The main log is not in this table.
  const struct {
    const std::u16string& log;
    const char16_t* link;
    const char16_t* panel;
  } secondaryLogs[] = {
      {m_report.algoLog, u"LogFile_JWApp", u"LogFile_JWApp_Control"},
      {m_report.imgProLog, u"LogFile_ImgPro", u"LogFile_ImgPro_Control"},
      {m_report.cameraLog, u"LogFile_Cvex", u"LogFile_Cvex_Control"},
  };
  for (const auto& log : secondaryLogs) {
    if (!log.log.empty()) continue;
    for (const char16_t* name : {log.link, log.panel}) {
      if (auto* control = dui::FindControlAs<dui::CControlUI>(m_pm, name)) control->SetVisible(false);
    }
  }

  ShowThumbnail(m_report.sourcePicture, "smallSource.jpg", u"JpgFileSource");
  if (!m_report.destPictures.empty()) ShowThumbnail(m_report.destPictures.front(), "smallDst1.jpg", u"JpgFileLDest1");
  // Exactly two results fill both slots. With none or one, the second picture and its delete
  // button are hidden, so that button cannot remove the only picture.
  if (m_report.destPictures.size() == 2) {
    ShowThumbnail(m_report.destPictures.back(), "smallDst2.jpg", u"JpgFileLDest2");
  } else {
    for (const char16_t* name : {u"JpgFileLDest2", u"DelDest2"}) {
      if (auto* control = dui::FindControlAs<dui::CControlUI>(m_pm, name)) control->SetVisible(false);
    }
  }
  FitLinkWidths();
}

void CSignUploadMsgDlg::ShowThumbnail(const std::u16string& picture, const char* thumbnailName,
                                      const char16_t* control) {
  if (picture.empty()) return;
  QImage thumbnail;
  // A negative return means failure, as with an HRESULT. The picture then stays in the report and
  // only its preview is missing.
  if (GetShellThumbnail(PathOf(picture), &thumbnail, &kThumbnailSize) < 0 || thumbnail.isNull()) return;
  const fs::path file = PathOf(m_workFolder) / thumbnailName;
  // The control takes its image by file path, so the thumbnail has to be on disk first; it
  // disappears with the working folder.
  SaveBitmapToFile(&thumbnail, file);
  if (auto* button = dui::FindControlAs<dui::CControlUI>(m_pm, control))
    button->SetBkImage(QString::fromStdString(file.string()));
}

// Fits two controls to their text, whose length depends on the wording: text 200 pixels wide makes
// the checkbox 230 and the agreement link 210. A negative font index means the control has no font
// of its own, so the default font is measured.
void CSignUploadMsgDlg::FitLinkWidths() {
  const struct {
    const char16_t* name;
    int extra;
  } links[] = {{u"GotoCheckBox", 30}, {u"btnUserDateUsingAgreement", 10}};
  for (const auto& link : links) {
    auto* control = dui::FindControlAs<dui::CLabelUI>(m_pm, link.name);
    if (!control) continue;
    const QFont& font = control->GetFont() >= 0 ? m_pm.GetFont(control->GetFont()) : m_pm.GetDefaultFont();
    control->SetFixedWidth(QFontMetrics(font).horizontalAdvance(control->GetText()) + link.extra);
  }
}

// May be called when no wait window exists. The handle test covers a window object whose creation
// failed.
void CSignUploadMsgDlg::CloseWaitWindow() {
  if (!m_waitWindow) return;
  if (m_waitWindow->GetHWND()) m_waitWindow->Close(0);
  m_waitWindow.reset();
}

void CSignUploadMsgDlg::OnSendResult(WPARAM failed) {
  // The wait window covers the screen, so it has to go before the message box appears.
  CloseWaitWindow();
  if (failed) {
    DuiMessageBox(GetHWND(), QStringLiteral("网络异常，请确保网络正常运行后再试！"), QString(), 0, 0, 0);
    // The dialog stays open with its fields intact, so the user can send again.
    return;
  }
  Close(1);
}
