// The OCR wrapper's document events: page counts and progress texts to the task window, and the
// program-wide cancel flag handed to the engine.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include <ocr/engine.h>
#include <win/types.h>

// Sends 1355 with the text (valid during the call) to the window; with_counts also sends 1354
// with done and total.
void SendOcrProgress(HWND window, const std::u16string& text, int done, int total, bool with_counts);

// Called from the engine's recognition threads: counters are atomic, the text is guarded.
class CFRDocumentCallback : public ocr::DocumentEvents {
 public:
  CFRDocumentCallback(int nExportType, HWND hWnd, int nImageCount);

  void OnProgress(int percentage, bool& cancel) override;
  ocr::Status OnPageProcessed(int page_index, int stage) override;

  void SetText(std::u16string text);
  std::u16string Text() const;

 private:
  // Sends 1354 (count, n) and 1355 (count, the text).
  void SendCounts(int count);

  const int m_nExportType;
  const HWND m_hWnd;
  const int m_nImageCount;
  std::atomic<int> m_nTaken{0};
  std::atomic<int> m_nRecognised{0};
  std::atomic<int> m_nSynthesised{0};
  std::atomic<int> m_nWritten{0};
  mutable std::mutex m_textLock;
  std::u16string m_strText;
};
