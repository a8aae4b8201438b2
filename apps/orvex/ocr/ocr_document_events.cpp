// Page events of a task's recognition, turned into the task window's progress messages.
#include "ocr_document_events.h"

#include <QString>

#include <win/messages.h>

#include "foundation/logger.h"
#include "foundation/program_messages.h"
#include "foundation/text_lookup.h"
#include "ocr/main_task.h"

namespace {

// Turns the engine's page callbacks into messages for the task window and hands the program-wide
// cancel flag back to the engine. OnPageProcessed keeps a running count for each stage, sends it
// with the current text through SendCounts, and moves OcrStage on at the last or first page of a
// stage. The text is shared between threads, so it is only copied in or out under its lock.
std::u16string translated(const char16_t* key) {
  return TranslateText(QString::fromStdU16String(key)).toStdU16String();
}

}  // namespace

void SendOcrProgress(HWND window, const std::u16string& text, int done, int total, bool with_counts) {
  win::send_message(window, kMsgOcrText, 0, reinterpret_cast<LPARAM>(text.c_str()));
  if (with_counts) win::send_message(window, kMsgOcrPageCounts, static_cast<WPARAM>(done), total);
}

CFRDocumentCallback::CFRDocumentCallback(int nExportType, HWND hWnd, int nImageCount)
    : m_nExportType(nExportType), m_hWnd(hWnd), m_nImageCount(nImageCount) {}

void CFRDocumentCallback::OnProgress(int /*percentage*/, bool& cancel) { cancel = OcrCancelFlag != 0; }

void CFRDocumentCallback::SetText(std::u16string text) {
  std::lock_guard lock(m_textLock);
  m_strText = std::move(text);
}

std::u16string CFRDocumentCallback::Text() const {
  std::lock_guard lock(m_textLock);
  return m_strText;
}

// Text() returns a copy, so the lock is already released while the window handles the message, and
// the pointer sent stays valid until the call returns.
void CFRDocumentCallback::SendCounts(int count) {
  win::send_message(m_hWnd, kMsgOcrPageCounts, static_cast<WPARAM>(count), m_nImageCount);
  const std::u16string text = Text();
  win::send_message(m_hWnd, kMsgOcrText, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(text.c_str()));
}

ocr::Status CFRDocumentCallback::OnPageProcessed(int /*page_index*/, int stage) {
  // A cancelled page returns before the switch, so it is not counted and sends nothing.
  if (OcrCancelFlag != 0) {
    g_logger.LogInfo("[%s--%d]The OCR task has been cancelled.", "CFRDocumentCallback::OnPageProcessed", __LINE__);
    return ocr::Status::cancelled;
  }
  switch (stage) {
    case ocr::page_stage_taken:
      win::send_message(m_hWnd, kMsgOcrPageCounts, static_cast<WPARAM>(++m_nTaken), m_nImageCount);
      break;
    case ocr::page_stage_recognised: {
      // The value returned by the increment is kept because other threads may raise the counter
      // straight after. With 3 images the threads get 1, 2 and 3, so exactly one of them sees the
      // total and sets the next stage.
      const int count = ++m_nRecognised;
      SendCounts(count);
      if (count == m_nImageCount) {
        OcrStage = 3;
        SendCounts(count);
      }
      break;
    }
    case ocr::page_stage_synthesised: {
      // These export types leave before the counter is touched, so they send no synthesis progress
      // and do not set stage 5.
      if (m_nExportType == 1 || m_nExportType == ocr_type_PDF || m_nExportType == ocr_type_PDFA) break;
      // Pages enter the document one at a time, so the first one is alone here.
      if (m_nSynthesised == 0) {
        SetText(translated(u"正在分析页面准备合成..."));
        win::send_message(m_hWnd, kMsgOcrStage, 0, 0);
      }
      const int count = ++m_nSynthesised;
      SendCounts(count);
      if (count == m_nImageCount) {
        OcrStage = 5;
        SendCounts(count);
      }
      break;
    }
    case ocr::page_stage_written: {
      // Written pages are reported one at a time, in order.
      if (m_nWritten == 0) {
        OcrStage = 6;
        SetText(translated(u"正在导出文件..."));
      }
      SendCounts(++m_nWritten);
      break;
    }
    default: break;
  }
  return ocr::Status::ok;
}
