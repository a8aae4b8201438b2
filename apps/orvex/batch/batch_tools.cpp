// The openers of the batch tools.
#include "batch/batch_tools.h"

#include <memory>

#include "batch/batch_delete_window.h"
#include "batch/batch_tool_owner.h"
#include "batch/bmp_window.h"
#include "batch/colour_mode_window.h"
#include "batch/edge_clip_window.h"
#include "batch/erase_fill_windows.h"
#include "batch/flip_window.h"
#include "batch/hue_contrast_window.h"
#include "batch/pro_cut_window.h"
#include "batch/rename_window.h"
#include "batch/standard_window.h"
#include "batch/watermark_window.h"

namespace {

// Opens each batch tool the same way: builds its dialog with a skin and the owner, creates it
// under the owner's window, runs it modally and returns what came of it. The opener holds the
// window object in a unique_ptr, so the object outlives the modal loop and can still be asked what
// it changed after closing. The single-page delete takes its own path through the same helper,
// because it must name the page before the dialog shows and read one more choice afterwards.
template <class Window>
BatchToolOutcome ShowModalTool(IBatchToolOwner& owner, Window& window, const QString& title) {
  BatchToolOutcome outcome;
  // When creation fails the defaults go back, result 2 and pagesChanged false, so the caller sees
  // the same as a dialog closed without a run.
  if (window.Create(owner.GetOwnerWindow(), title, kBatchDialogStyle, kBatchDialogExStyle) == nullptr) return outcome;
  window.CenterWindow();
  outcome.result = static_cast<int>(window.ShowModal());
  // Asked separately from the result: a run stopped after 3 of 10 pages closes with 2, yet those 3
  // files are new and the list must be reloaded.
  outcome.pagesChanged = window.PagesChanged();
  return outcome;
}

template <class Window>
BatchToolOutcome OpenTool(IBatchToolOwner& owner, const QString& skin, const QString& title) {
  // Only the skin and the owner are passed; further constructor parameters, such as the hooks of
  // CBMPWindow, take their defaults.
  auto window = std::make_unique<Window>(skin, &owner);
  return ShowModalTool(owner, *window, title);
}

}  // namespace

BatchToolOutcome OpenBatchDeleteWindow(IBatchToolOwner& owner) {
  return OpenTool<CBatchDelWindow>(owner, QStringLiteral("BatchDelDialog.xml"), QStringLiteral("批量删除"));
}

BatchToolOutcome OpenSinglePageDeleteWindow(IBatchToolOwner& owner, int index) {
  auto window = std::make_unique<CBatchDelWindow>(QStringLiteral("BatchDelDialog.xml"), &owner);
  // Must come before ShowModalTool, which returns only once the dialog has closed. The list holds
  // one position in the page list, not a path.
  window->SetFileList({index});
  BatchToolOutcome outcome = ShowModalTool(owner, *window, QStringLiteral("删除"));
  // Copied whatever the result, so it overwrites the default of true even after a cancel; it means
  // something only together with result 1.
  outcome.toTrash = window->ToTrash();
  return outcome;
}

BatchToolOutcome OpenBmpWindow(IBatchToolOwner& owner) {
  return OpenTool<CBMPWindow>(owner, QStringLiteral("BMPDialog.xml"), QStringLiteral("生成BMP"));
}

BatchToolOutcome OpenFlipWindow(IBatchToolOwner& owner) {
  return OpenTool<CFlipWindow>(owner, QStringLiteral("FlipDialog.xml"), QStringLiteral("批量转换模式"));
}

BatchToolOutcome OpenHandwrittenEraseWindow(IBatchToolOwner& owner) {
  return OpenTool<CBatchHandwrittenEraseWindow>(owner, QStringLiteral("BatchEraseHandwritten.xml"),
                                                QStringLiteral("手写擦除"));
}

BatchToolOutcome OpenFillHoleWindow(IBatchToolOwner& owner) {
  return OpenTool<CBatchFillHoleWindow>(owner, QStringLiteral("BatchFillHole.xml"), QStringLiteral("孔洞填充"));
}

BatchToolOutcome OpenHueContrastWindow(IBatchToolOwner& owner) {
  return OpenTool<CHueContrastWindow>(owner, QStringLiteral("HueContrastDialog.xml"), QStringLiteral("色相/对比度"));
}

BatchToolOutcome OpenColourModeWindow(IBatchToolOwner& owner) {
  // CModalWindow is the colour-mode tool; its name does not set it apart in how it is shown, since
  // all the tools here run modally.
  return OpenTool<CModalWindow>(owner, QStringLiteral("ModalDialog.xml"), QStringLiteral("批量转换模式"));
}

BatchToolOutcome OpenStandardWindow(IBatchToolOwner& owner) {
  return OpenTool<CStandardWindow>(owner, QStringLiteral("StandardDialog.xml"), QStringLiteral("批量规格化"));
}

BatchToolOutcome OpenProCutWindow(IBatchToolOwner& owner) {
  return OpenTool<CProCutWindow>(owner, QStringLiteral("BatchProCut.xml"), QStringLiteral("专业裁剪"));
}

BatchToolOutcome OpenRenameWindow(IBatchToolOwner& owner) {
  return OpenTool<CRenameWindow>(owner, QStringLiteral("RenameDialog.xml"), QStringLiteral("批量重命名"));
}

BatchToolOutcome OpenWatermarkWindow(IBatchToolOwner& owner) {
  return OpenTool<CWatermarkWindow>(owner, QStringLiteral("WatermarkDialog.xml"), QStringLiteral("水印"));
}

BatchToolOutcome OpenEdgeClippingWindow(IBatchToolOwner& owner) {
  return OpenTool<CBatchEdgeClipping>(owner, QStringLiteral("BatchEdgeClipping.xml"), QStringLiteral("书籍裁叠边"));
}
