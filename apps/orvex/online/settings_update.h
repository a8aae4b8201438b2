// The software update of the settings dialog: the version check and the archive download, each
// on a thread of its own. They reach the dialog only through its window handle (messages in
// online_messages.h), so either may outlive it.
#pragma once

#include <win/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

// The version text the settings dialog shows; the check thread writes it.
std::u16string GetShownVersionText();
void SetShownVersionText(const std::u16string& text);
// "当前版本 ：" in the interface language, then the program version.
std::u16string CurrentVersionText();

// Set once by a worker when it ends; its starter may wait for that a little while.
class WorkerCompletion {
 public:
  void MarkDone();
  bool WaitFor(std::chrono::milliseconds timeout);

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_isDone = false;
};

// What the dialog and its download thread share.
struct UpdateDownloadControl {
  HWND dialog = nullptr;
  // Where "更新失败！" is shown.
  HWND owner = nullptr;
  // Set by the dialog when the user breaks off or closes it.
  std::atomic<bool> isStopped{false};
};

// The check: asks "v_n.do" and sends 1454 to the dialog once the version text is in. 1 when
// the request could not be sent (the dialog is then not told), else 0.
int UpdateJudge(HWND dialog);
// The download: asks "v_n.do" again and fetches a differing version's archive (https only) to
// the temp folder as "Halvet.zip", reporting progress with 1134. The archive is not run. 1 when
// the request could not be sent, else 0.
int SoftVerUpdate(UpdateDownloadControl& control);

// Start them on detached threads; the check's completion is set when its thread ends.
std::shared_ptr<WorkerCompletion> StartUpdateJudge(HWND dialog);
std::shared_ptr<UpdateDownloadControl> StartSoftVerUpdate(HWND dialog, HWND owner);
