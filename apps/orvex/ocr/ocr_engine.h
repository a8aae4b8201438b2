// The main program's OCR engine wrapper: loads the engine, recognises one task of the task list
// into its output file and unloads again, reporting to the task window.
#pragma once

#include <atomic>
#include <string>

#include <ocr/result.h>
#include <win/types.h>

#include "ocr/main_task.h"

// The error the wrapper raises, holding one text.
class CAbbyyException {
 public:
  explicit CAbbyyException(std::u16string text) : m_strText(std::move(text)) {}
  const std::u16string& Text() const { return m_strText; }

 private:
  std::u16string m_strText;
};

// Nothing for a step that went well; otherwise raises CAbbyyException with the step's message,
// or "Unknown error" when it has none.
void CheckHResult(const ocr::Result& result);

// The task window records its handle here when it initialises; progress goes to it.
extern std::atomic<HWND> OcrTaskWindow;

class HalvetOCR {
 public:
  // Finds the engine's recognition data; true when the engine exists or the data is there.
  bool FRE_Load();
  // Creates the engine with the [Extend] FRE_TEMP_PATH working folder and, with FRE_OCR_LOG, its log.
  bool FRE_Init();
  // The engine profile for the export type; always true.
  bool LoadProfile(int nExportType);
  // Recognises the task at that index of MainTaskList into its output file. True on success and
  // when the task is found cancelled; false when an engine step or the export failed.
  bool FRE_ImageProcess(int nTaskIndex);
  // Releases the engine.
  bool FRE_Unload();
  // The engine language names of the task's languages, comma-separated.
  std::u16string BuildLanguageString(MainTask_INFO task);
};
