// The error-report window. The worker reads no control: the texts are taken on the UI thread
// when the user sends, and the worker reports back only by posting a message.
#include "errvane_wnd.h"

#include <message_box.h>
#include <shell/open.h>
#include <skin_folder.h>

#include <dui/find_control.h>

#include <ctime>

#include "foundation/email_rule.h"
#include "report_upload.h"

namespace {

// The order in which the present files' links are shown.
constexpr int kShowOrder[] = {kDumpFile, kJWAppLog, kImgProLog, kCameraLog, kMainLog};

// Pairs a link control's name in the skin with the bit of its file kind. InitWindow walks it to
// fill m_links, and OnClickControl walks it the other way, from a clicked name to the kind and its
// path, so a new kind of file needs an entry here and in kShowOrder.
const struct {
  const char16_t* name;
  int kind;
} kLinks[] = {
    {u"LogFile", kMainLog},        {u"LogFile_JWApp", kJWAppLog}, {u"LogFile_ImgPro", kImgProLog},
    {u"LogFile_Cvex", kCameraLog}, {u"DmpFile", kDumpFile},
};

const char16_t* const kEditNames[] = {u"SignUploadProblem", u"SignUploadFirstName", u"SignUploadLastName",
                                      u"SignUploadMailBox"};
const char16_t* const kButtonNames[] = {u"closebtn", u"SignUploadOk", u"SignUploadCancel"};

}  // namespace

CErrvaneWnd::CErrvaneWnd(std::u16string languageCode) : m_languageCode(std::move(languageCode)) {}

// UploadThread works through a bare pointer to this object, so the join has to come before the
// members go. Destroying a std::thread that is still joinable would also end the program through
// std::terminate.
CErrvaneWnd::~CErrvaneWnd() {
  if (m_worker.joinable()) m_worker.join();
}

void CErrvaneWnd::SetReportFiles(const ReportFiles& files) { m_files = files; }
void CErrvaneWnd::SetArchivePath(const std::u16string& path) { m_archivePath = path; }
void CErrvaneWnd::SetReportSender(const ReportSender& sender) { m_sender = sender; }
int CErrvaneWnd::GetResult() const { return m_result; }

QString CErrvaneWnd::GetWindowClassName() const { return QStringLiteral("ErrvaneWnd"); }
QString CErrvaneWnd::GetSkinFolder() { return SkinFolderOfLanguage(m_languageCode); }
QString CErrvaneWnd::GetSkinFile() { return QStringLiteral("SignUploadMsgDlg.xml"); }

// Looks the controls up once and keeps the pointers by name and by kind. A control the skin lacks
// is left out of the maps instead of being stored as null, so later code tests for a missing
// entry, not for a null pointer.
void CErrvaneWnd::InitWindow() {
  for (const char16_t* name : kEditNames) {
    const QString key = QString::fromUtf16(name);
    if (dui::CControlUI* edit = m_pm.FindControl(key)) m_edits[key] = edit;
  }
  for (const auto& link : kLinks) {
    if (dui::CControlUI* control = m_pm.FindControl(QString::fromUtf16(link.name))) m_links[link.kind] = control;
  }
  if (dui::CControlUI* picture = m_pm.FindControl(QStringLiteral("JpgFileSource"))) picture->SetVisible(false);
  // Every link is hidden first and then shown by its bit in m_files.present, so SetReportFiles has
  // to be called before the window is created. With the main log and the dump, present is 1 | 8 =
  // 9: 9 & 8 shows DmpFile, while 9 & 16 is 0 and LogFile_Cvex stays hidden.
  for (auto& [kind, control] : m_links) control->SetVisible(false);
  for (int kind : kShowOrder) {
    const auto link = m_links.find(kind);
    if (link != m_links.end() && (m_files.present & kind) != 0) link->second->SetVisible(true);
  }
}

void CErrvaneWnd::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK) && msg.pSender) OnClickControl(msg.pSender->GetName());
}

void CErrvaneWnd::OnClickControl(const QString& name) {
  if (name == u"SignUploadOk") {
    OnSubmit();
  } else if (name == u"SignUploadCancel" || name == u"closebtn") {
    // The result is stored before the close message is posted, so it is in place when the modal
    // loop ends and the caller asks GetResult.
    m_result = kResultNotSent;
    PostMessage(dui::WM_CLOSE);
  } else {
    // A name that is no link, or a link whose kind has no path in this report, falls through
    // without effect.
    for (const auto& link : kLinks) {
      const auto path = m_files.kindPaths.find(link.kind);
      if (name == QString::fromUtf16(link.name) && path != m_files.kindPaths.end())
        shell::OpenWithDefaultApplication(path->second);
    }
  }
}

// A control missing from the skin reads as empty text, the same as one the user left blank.
std::u16string CErrvaneWnd::EditText(const QString& name) const {
  const auto edit = m_edits.find(name);
  return edit == m_edits.end() ? std::u16string() : edit->second->GetText().toStdU16String();
}

// Runs on the UI thread: puts up the wait window, locks the buttons, copies the texts and hands
// them to a new worker. HandleCustomMessage undoes the first two steps when the worker's message
// arrives.
void CErrvaneWnd::OnSubmit() {
  CloseWaitWindow();
  m_waitWnd = std::make_unique<CReportWaitWnd>();
  if (m_waitWnd->Create(GetHWND(), QString(), dui::UI_WNDSTYLE_DIALOG, 0)) {
    m_waitWnd->CenterWindow();
    m_waitWnd->ShowWindow();
  }
  // Locked before the worker starts, so a second click cannot start another upload beside the
  // first.
  SetButtonsEnabled(false);
  // The buttons stay disabled while a worker runs, so the one before has ended.
  if (m_worker.joinable()) m_worker.join();
  // The initialiser goes by position, so the order here has to match the fields of ReportTexts:
  // description, first name, last name, e-mail.
  ReportTexts texts{EditText(QStringLiteral("SignUploadProblem")), EditText(QStringLiteral("SignUploadFirstName")),
                    EditText(QStringLiteral("SignUploadLastName")), EditText(QStringLiteral("SignUploadMailBox"))};
  // Assigning to a thread that is still joinable would call std::terminate, which is why the
  // earlier one is joined above. The texts are moved into the thread, which then owns its own
  // copy.
  m_worker = std::thread(&CErrvaneWnd::UploadThread, this, GetHWND(), std::move(texts));
}

// The handle is taken on the UI thread: the window may be closing while the worker runs.
void CErrvaneWnd::UploadThread(CErrvaneWnd* window, HWND hwnd, ReportTexts texts) {
  // Checked before anything is packed, so a mistyped address costs no upload. This path leaves
  // m_result as it was.
  if (!IsValidEMailAddress(texts.eMail)) {
    dui::PostMessage(hwnd, kWorkerMessage, 1, 0);
    return;
  }
  // localtime_r fills the caller's own struct, so this thread shares no static buffer with the UI
  // thread.
  const std::time_t now = std::time(nullptr);
  std::tm sent{};
  localtime_r(&now, &sent);
  const std::string key = ReportObjectKey(window->m_sender.serial, sent);
  // The && keeps the order: the form is posted only once the archive is stored, and it carries the
  // same key, so it names an object that exists. Failure in packing, storing or posting gives the
  // same false.
  const bool sentReport =
      PackAndStoreReport(window->m_archivePath, window->m_files.files, key) &&
      PostReportForm(BuildReportFormBody(key, window->m_sender, texts), BuildReportHeaders(window->m_sender));
  // Stored before the message goes out, because the window closes on message 0 and the result is
  // read after that.
  window->m_result = sentReport ? kResultSent : kResultNotSent;
  dui::PostMessage(hwnd, kWorkerMessage, sentReport ? 0 : 2, 0);
}

// Deleting the window object takes its window away at once.
void CErrvaneWnd::CloseWaitWindow() { m_waitWnd.reset(); }

// Covers the title bar's close button as well as send and cancel; a button missing from the skin
// is skipped.
void CErrvaneWnd::SetButtonsEnabled(bool enabled) {
  for (const char16_t* name : kButtonNames) {
    if (dui::CControlUI* button = m_pm.FindControl(QString::fromUtf16(name))) button->SetEnabled(enabled);
  }
}

// WPARAM is unsigned, so the one comparison admits exactly 0, 1 and 2. Anything else is reported
// as not handled and changes nothing.
LRESULT CErrvaneWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  bHandled = uMsg == kWorkerMessage && wParam <= 2;
  if (!bHandled) return 0;
  CloseWaitWindow();
  // Success closes the window and leaves the buttons locked; on 1 and 2 it stays open with the
  // typed texts, and the buttons come back for another try.
  if (wParam == 0) {
    Close();
    return 0;
  }
  DuiMessageBox(
      GetHWND(),
      wParam == 1 ? QStringLiteral("请输入正确的邮箱地址！") : QStringLiteral("网络异常，请确保网络正常运行后再试！"),
      QString(), 0, 0, 0);
  SetButtonsEnabled(true);
  return 0;
}
