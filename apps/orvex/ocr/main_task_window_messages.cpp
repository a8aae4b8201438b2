// The engine wrapper's progress messages to the task window: page counts, stage texts and the
// start of the synthesis.
#include <dui/animation.h>
#include <dui/basic_controls.h>

#include "foundation/program_messages.h"
#include "foundation/text_lookup.h"
#include "ocr/main_task_window.h"
#include "ocr/ocr_document_events.h"

namespace {

// Progress messages carry numbers and text but no task, so the handlers apply them to
// m_nCurTaskIndex and let OcrStage decide what they mean. OnPageCounts drives the bar and the
// animation, and OnProgressText writes the detail line and, at stage 7, completes the task.
// OnSynthesis moves the stage on and feeds both displays. An index without a record counts as
// having no inputs.
int input_count(int nTaskIndex) {
  MainTask_INFO task;
  if (nTaskIndex < 0 || !MainTaskList.copy_at(static_cast<std::size_t>(nTaskIndex), task)) return 0;
  return static_cast<int>(task.vecFilePath.size());
}

// An unknown index, such as the initial -1, reads as cancelled, so callers neither update nor
// complete anything for it.
int status_of(int nTaskIndex) {
  MainTask_INFO task;
  if (nTaskIndex < 0 || !MainTaskList.copy_at(static_cast<std::size_t>(nTaskIndex), task)) return TaskStatus_Cancelled;
  return task.nStatus;
}

}  // namespace

void CMainTaskWindow::OnPageCounts(WPARAM done, LPARAM total) {
  const int index = m_nCurTaskIndex;
  TaskItem* item = ItemOf(index);
  if (!item || status_of(index) == TaskStatus_Cancelled) return;
  item->progress->SetMaxValue(static_cast<int>(total));
  switch (OcrStage) {
    case 1:
    case 2: item->progress->SetValue(static_cast<int>(done)); break;
    // Stages 3 and 5 replace the bar with the animation, and stages 4 and 6 bring the bar back.
    case 3:
    case 5:
      item->animation->SetVisible(true);
      item->progress->SetVisible(false);
      break;
    case 4:
    case 6:
      item->animation->SetVisible(false);
      item->progress->SetVisible(true);
      item->progress->SetValue(static_cast<int>(done));
      break;
    default: break;
  }
  item->progress->Invalidate();
}

void CMainTaskWindow::OnProgressText(WPARAM count, const char16_t* text) {
  const int index = m_nCurTaskIndex;
  TaskItem* item = ItemOf(index);
  if (!item) return;
  const QString shown = text ? QString::fromUtf16(text) : QString();
  switch (OcrStage) {
    case 0:
    case 1: item->detail->SetText(shown); break;
    case 2:
    case 4:
    // For the text "Page", count 2 and 5 inputs this reads "Page 2 / 5 ". The total is the task's
    // number of input files.
    case 6: item->detail->SetText(QStringLiteral("%1 %2 / %3 ").arg(shown).arg(count).arg(input_count(index))); break;
    case 3:
    // The received text is ignored at these stages in favour of a fixed one.
    case 5: item->detail->SetText(TranslateText(QStringLiteral("正在分析页面准备合成..."))); break;
    case 7: {
      // Only a task whose engine came up and which neither failed nor was cancelled completes.
      const int status = status_of(index);
      if (OcrCancelFlag == 0 && m_bEngineReady && status != TaskStatus_Cancelled && status != TaskStatus_Failed) {
        MainTaskList.set_status(static_cast<std::size_t>(index), TaskStatus_Completed);
        ShowCompletedLook(index);
      }
      break;
    }
    default: break;
  }
  item->detail->Invalidate();
}

void CMainTaskWindow::OnSynthesis() {
  // The stage has to change first because the handlers choose their display by it. At stage 4 the
  // page-count message below hides the animation and shows the bar at 0, with the number of inputs
  // as its maximum.
  OcrStage = 4;
  SendOcrProgress(GetHWND(), TranslateText(QStringLiteral("正在分析页面准备合成...")).toStdU16String(), 0, 0, false);
  SendMessage(kMsgOcrPageCounts, 0, input_count(m_nCurTaskIndex));
}
