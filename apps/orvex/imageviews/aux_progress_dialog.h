// The common frame of the three progress dialogs: one skin, one worker per step, closing itself.
#pragma once

#include <dui/dui.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "aux_process_owner.h"
#include "batch_processing.h"

class AuxProgressDialog : public dui::WindowImplBase {
 public:
  // Waits for a running step (messages still flow, so the step can reach the UI thread).
  ~AuxProgressDialog() override;

  // True from the worker's start until its step has returned.
  bool IsStepRunning() const { return m_stepRunning.load(); }
  // 1 from construction until the worker's step is done.
  int GetRunningFlag() const { return m_running.load(); }

 protected:
  struct Step {
    std::function<void()> run;  // empty: no worker, the dialog waits for the user
    std::chrono::milliseconds pauseBeforeClose{0};
  };

  AuxProgressDialog(QString skinFile, IAuxProcessOwner* owner, std::chrono::milliseconds constructorPause);

  QString GetWindowClassName() const override;
  QString GetSkinFolder() override;
  QString GetSkinFile() override;
  void Notify(dui::TNotifyUI& msg) override;

  // The step of the dialog's mode.
  virtual Step StepOfMode() = 0;
  virtual void OnWindowInit() {}

  IAuxProcessOwner* owner() const { return m_owner; }

 private:
  void StartWorker();

  const QString m_skinFile;
  IAuxProcessOwner* const m_owner;
  BatchProcessingScope m_batchScope;
  std::atomic<int> m_running{1};
  std::atomic<bool> m_stepRunning{false};
  std::thread m_worker;
};
