// The formula worker: takes the waiting formula tasks of MainTaskList one at a time, has every
// region recognised by the account service and makes a Word document of the formulas.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <win/event.h>
#include <win/types.h>

// Codes of the task messages (lParam; wParam is the task index).
enum FormulaTaskCode : int {
  FormulaCode_Taken = 1,
  FormulaCode_Region = 3,
  FormulaCode_Completed = 2,
  FormulaCode_Stopped = -1,
  FormulaCode_PartlyFailed = -2,
  FormulaCode_Failed = -3,
};

class FormulaRecognition {
 public:
  // Starts the worker; it scans the list every 100 ms until the object goes.
  FormulaRecognition();
  // Stops the worker (a task in hand ends cancelled before its next region) and waits for it.
  ~FormulaRecognition();
  FormulaRecognition(const FormulaRecognition&) = delete;
  FormulaRecognition& operator=(const FormulaRecognition&) = delete;

  // The window that gets the task messages besides the main window, program-wide; message 0
  // sends nothing to it.
  static void SetNotifyTarget(HWND window, UINT message);
  // Sets FormulaFailureFlag for -2 and -3; posts to the registered window while it exists, and
  // always to the main window.
  static void Notify(int code, std::size_t index);

  void WorkerLoop();
  void ProcessFunction(std::size_t index);
  // The length of the LaTeX text the service gave for the image, appended to formulas when not
  // empty; 0 on failure. A failed exchange clears the network flag.
  std::size_t PostRequest(const std::filesystem::path& image, std::vector<std::string>& formulas);
  // The document at save_path, opened with the desktop's program; false when it was not made.
  static bool CreateDocument(const std::vector<std::string>& formulas, const std::u16string& save_path);

 private:
  cv::Mat m_matSource;
  // Set with the stop event; the region's exchange in flight ends at once.
  std::atomic<bool> m_stopping{false};
  win::Event m_stopEvent{win::Event::Reset::manual};
  std::thread m_worker;
};
