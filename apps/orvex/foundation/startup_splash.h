// The start-up splash: plays its animation while a worker prepares the page algorithms, the
// folders and the font list, stays at least three seconds and closes when the worker is done.
#pragma once

#include <dui/animation.h>
#include <dui/window.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class CSetupWindowLibary : public dui::WindowImplBase {
 public:
  static constexpr UINT kMinimumShowTimer = 1108;
  static constexpr UINT kMinimumShowMs = 3000;

  explicit CSetupWindowLibary(std::u16string languageCode);
  ~CSetupWindowLibary() override;

  // Work of the UI thread that the splash does not draw with, run once its minimum time is up:
  // the splash is on the screen that much sooner, and the program ready no later.
  void SetWorkWhileShown(std::function<void()> work) { m_workWhileShown = std::move(work); }

  void Notify(dui::TNotifyUI& msg) override;
  dui::CControlUI* CreateControl(const QString& className) override;

 protected:
  QString GetWindowClassName() const override;
  QString GetSkinFolder() override;
  QString GetSkinFile() override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  // The worker's body; runs on its own thread and touches no window.
  virtual void InitData();

 private:
  void StartWorker();
  void FinishAndClose();

  std::u16string m_languageCode;
  std::thread m_worker;
  std::atomic<bool> m_workerDone{false};
  dui::CAnimLayoutUI* m_pAnimLayoutBk = nullptr;
  std::function<void()> m_workWhileShown;
};
