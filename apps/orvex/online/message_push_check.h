// The once-per-start question to the scanner service whether there is a message for this
// installation, and the window that shows it.
#pragma once

#include "online/message_push.h"

#include <win/types.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>


// What the check needs of the main window; every call comes on the UI thread.
class IMessagePushHost {
 public:
  virtual ~IMessagePushHost() = default;
  virtual void SetSoftwareStateFlag(int state) = 0;
  virtual void SetFirmwareStateFlag(int state) = 0;
  virtual void ShowSettingRedDot() = 0;
  // The parent of the pushed-message window.
  virtual HWND GetPushWindowParent() = 0;
};

class CMessagePushCheck {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // A reply that comes this late shows no window (the red dot is still set).
  static constexpr std::chrono::minutes kLatestAnswer{3};

  explicit CMessagePushCheck(Clock clock = std::chrono::steady_clock::now);
  CMessagePushCheck(const CMessagePushCheck&) = delete;
  CMessagePushCheck& operator=(const CMessagePushCheck&) = delete;
  // Waits for the worker, handling the UI thread's messages meanwhile.
  ~CMessagePushCheck();

  // Starts the worker unless network use is off or the device and region rule says not to ask;
  // false when it did not start.
  bool StartCheckMessagePush(IMessagePushHost* host);
  // True once the worker has ended (or never started).
  bool IsDone() const { return m_done.load(); }

 private:
  void CheckMessagePushWindow(IMessagePushHost* host);
  void Announce(IMessagePushHost* host, const PushedMessage& message);
  QString FetchPicture(const std::string& address) const;

  Clock m_clock;
  std::atomic<bool> m_done{true};
  std::atomic<bool> m_stop{false};
  std::thread m_worker;
};
