// The version check and the update download of the settings dialog.
#include "settings_update.h"

#include "foundation/http_connect.h"
#include "foundation/logger.h"
#include "foundation/message_box.h"
#include "foundation/request_limits.h"
#include "foundation/program_globals.h"
#include "foundation/text_lookup.h"
#include "online_messages.h"
#include "settings_service_requests.h"

#include <win/messages.h>
#include <win/text.h>

#include <thread>

namespace {

// Runs the version check and the archive download, each on a detached thread and each starting
// with its own version query. The check turns the reply into the text to show; the download
// compares versions, fetches the archive and reports how that ended. Both put the text in place
// first and message the dialog afterwards. The shown text is shared under one lock, while a stop
// request travels through UpdateDownloadControl and g_bAllowDownload. Shared pointers keep the
// completion and control objects alive for whichever side finishes last.
constexpr const char16_t* kArchiveName = u"Halvet.zip";

// Guards g_strShownVersion, which workers write while the dialog may read it. This holds only as
// long as access goes through GetShownVersionText and SetShownVersionText.
std::mutex g_shownVersionLock;

// An unchanged version is kept apart from a failure because ReportDownload ends it quietly, with
// the current version text and no message box.
enum class DownloadOutcome {
  kComplete,
  kSameVersion,
  kFailed
};

bool DownloadArchive(UpdateDownloadControl& control, const VersionReply& reply, const std::u16string& target) {
  IHttpInterface* client = CreateHttpInstance();
  // Making the client lets downloads run again: a break that came first still holds.
  if (control.isStopped) g_bAllowDownload = 0;
  if (client == nullptr) return false;
  g_logger.LogInfo("[%s--%d]Need To Update Software---CurrentVer=%s---NewVer=%s---UpdatePackage=%s",
                   "CSettingDialogUnfinished::SoftVerUpdate", __LINE__, g_strSoftVersion.c_str(), reply.version.c_str(),
                   reply.packageUrl.c_str());
  // Window and message are set before Download so that progress has somewhere to go from the
  // start.
  client->SetNotifyWindow(control.dialog);
  client->SetNotifyMessage(kMsgUpdateDownloadProgress);
  const bool isComplete = client->Download(win::utf8_to_utf16(reply.packageUrl), target);
  if (!isComplete) {
    g_logger.LogError("[%s--%d]Download Package Failed---ErrLog=%s", "CSettingDialogUnfinished::SoftVerUpdate",
                      __LINE__, win::utf16_to_utf8(client->GetLastErrorInfo()).c_str());
  }
  // Comes after the error text has been read, since the client must not be used once released.
  client->Release();
  return isComplete;
}

// A reply that is no JSON or names no https archive fetches nothing.
DownloadOutcome FetchArchive(UpdateDownloadControl& control, const std::string& body, const std::u16string& target) {
  VersionReply reply;
  if (!ParseVersionReply(body, reply)) return DownloadOutcome::kFailed;
  // Plain text equality with no ordering: any version text that is not identical goes on to the
  // download. Standing before the address test, it lets a same-version reply pass without a
  // package address.
  if (reply.version == g_strSoftVersion) return DownloadOutcome::kSameVersion;
  if (!reply.packageUrl.starts_with("https://")) {
    g_logger.LogError("[%s--%d]Update package refused, not https: %s", "CSettingDialogUnfinished::SoftVerUpdate",
                      __LINE__, reply.packageUrl.c_str());
    return DownloadOutcome::kFailed;
  }
  return DownloadArchive(control, reply, target) ? DownloadOutcome::kComplete : DownloadOutcome::kFailed;
}

// Once the user has stopped the download, or downloads are no longer allowed, the end is not
// reported: no box, no new text, no message.
void ReportDownload(UpdateDownloadControl& control, DownloadOutcome outcome, const std::u16string& target) {
  if (control.isStopped || g_bAllowDownload.load() != 1) return;
  if (outcome == DownloadOutcome::kFailed) {
    // The box runs on the download thread, which waits here for the answer; only answer 1 asks the
    // dialog to save and close.
    if (DuiMessageBox(control.owner, TranslateText(QStringLiteral("更新失败！")), QString(), 0, 0, 0) == 1)
      win::post_message(control.dialog, kMsgUpdateDownloadEnded, kUpdateSaveAndClose, 0);
    return;
  }
  if (outcome == DownloadOutcome::kComplete) {
    // Nothing vouches for the archive apart from the download itself, so it is never run; the
    // user is told where it is.
    g_logger.LogInfo("[%s--%d]Update package saved, not run: %s", "CSettingDialogUnfinished::SoftVerUpdate", __LINE__,
                     win::utf16_to_utf8(target).c_str());
    SetShownVersionText(TranslateText(QStringLiteral("更新包已下载到：")).toStdU16String() + target);
  } else {
    SetShownVersionText(CurrentVersionText());
  }
  // Posted after the text is set, so a handler that reads GetShownVersionText finds the final
  // wording.
  win::post_message(control.dialog, kMsgUpdateDownloadEnded, kUpdateBackToIdle, 0);
}

}  // namespace

// Returns a copy made under the lock; a reference would be read after the lock is gone.
std::u16string GetShownVersionText() {
  std::lock_guard lock(g_shownVersionLock);
  return g_strShownVersion;
}

void SetShownVersionText(const std::u16string& text) {
  std::lock_guard lock(g_shownVersionLock);
  g_strShownVersion = text;
}

std::u16string CurrentVersionText() {
  return TranslateText(QStringLiteral("当前版本 ：")).toStdU16String() + win::utf8_to_utf16(g_strSoftVersion);
}

// The flag changes under the lock so that a waiter cannot miss it between testing and falling
// asleep. Notifying after the unlock spares the woken thread a second wait for the mutex.
void WorkerCompletion::MarkDone() {
  {
    std::lock_guard lock(m_lock);
    m_isDone = true;
  }
  m_changed.notify_all();
}

// The predicate covers both a worker that finished before the wait began, which returns true at
// once, and spurious wake-ups. False means the time ran out; a timeout of 0 merely polls.
bool WorkerCompletion::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_lock);
  return m_changed.wait_for(lock, timeout, [this] { return m_isDone; });
}

int UpdateJudge(HWND dialog) {
  const std::string url = BuildVersionQueryUrl();
  g_logger.LogInfo("[%s--%d]PostUrl:%s", "CSettingDialogUnfinished::UpdateJudge", __LINE__, url.c_str());
  const ServiceReply reply = SendServiceRequest(url, false, request_limits::kServiceReply);
  // No answer leaves the shown text as it was.
  if (!reply.isSent) {
    g_logger.LogError("[%s--%d]Network Error:Send Http Error,code = %d", "CSettingDialogUnfinished::UpdateJudge",
                      __LINE__, reply.error);
    return 1;
  }
  VersionReply version;
  if (reply.status != 200) {
    g_logger.LogError("[%s--%d]Network Error:Send Http Request Failed", "CSettingDialogUnfinished::UpdateJudge",
                      __LINE__);
  } else {
    ParseVersionReply(reply.body, version);
  }
  // A reply without a body falls back to the current version text, so the dialog does not get an
  // empty line for it.
  SetShownVersionText(reply.body.empty() ? CurrentVersionText() : version.message);
  // The message carries no data, so the text has to be stored before it goes out.
  win::send_message(dialog, kMsgUpdateCheckDone, 0, 0);
  return 0;
}

// Queries the service itself instead of relying on an earlier check. An unsent request returns
// before ReportDownload, so it raises neither box nor message.
int SoftVerUpdate(UpdateDownloadControl& control) {
  const std::string url = BuildVersionQueryUrl();
  g_logger.LogInfo("[%s--%d]PostUrl:%s", "CSettingDialogUnfinished::SoftVerUpdate", __LINE__, url.c_str());
  const ServiceReply reply = SendServiceRequest(url, false, request_limits::kServiceReply);
  if (!reply.isSent) {
    g_logger.LogError("[%s--%d]Network Error:Send Http Error,code = %d", "CSettingDialogUnfinished::SoftVerUpdate",
                      __LINE__, reply.error);
    return 1;
  }
  // The two parts are joined without a separator, so tempFolder must already end in one.
  const std::u16string target = g_appPaths.tempFolder + kArchiveName;
  ReportDownload(control, FetchArchive(control, reply.body, target), target);
  return 0;
}

std::shared_ptr<WorkerCompletion> StartUpdateJudge(HWND dialog) {
  auto completion = std::make_shared<WorkerCompletion>();
  // The lambda holds its own reference to the completion, so the starter may drop its pointer
  // early. MarkDone follows UpdateJudge whichever value it returns.
  std::thread([dialog, completion] {
    UpdateJudge(dialog);
    completion->MarkDone();
  }).detach();
  return completion;
}

std::shared_ptr<UpdateDownloadControl> StartSoftVerUpdate(HWND dialog, HWND owner) {
  auto control = std::make_shared<UpdateDownloadControl>();
  // Both handles are plain fields and must be set before the thread starts; isStopped is atomic
  // because it changes while the thread runs.
  control->dialog = dialog;
  control->owner = owner;
  std::thread([control] { SoftVerUpdate(*control); }).detach();
  return control;
}
