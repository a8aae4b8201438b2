// The pro-cut step for one page file: cut to the base lines or the page's own band, the outside
// cut away or painted white, written through a temporary name with the page's resolution.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>
#include <win/types.h>

#include "batch/batch_dialog.h"
#include "batch/page_rewrite.h"
#include "batch/cut_geometry.h"

// One page of the pro-cut window or of a pair in the batch edge clipping window.
struct __cutData {
  RECT previewPos{0, 0, 0, 0};  // the first preview's position when the band was saved
  int adjusted = 0;             // 1: the page is cut by its own band
  RECT band{0, 0, 0, 0};        // the band's position when saved
  int bookHalf = 0;             // 1: the file title ends in "L" or "R"
  int rightPage = 0;            // edge clipping: 1 for the right page of a pair
};

enum class ProCutOutside {
  kClear,  // "ClearOutOfChoice": the outside painted white, the size kept
  kCut,    // "CutOutOfChoice": the outside cut away
};

// The program's message box of the empty cut over owner: "跳过" answers 2.
int AskEmptyCut(HWND owner, const std::u16string& fileName, bool& dontAskAgain);
// The program's question before the base lines of every page change: 2 for cancel.
int AskBaselineChange(HWND owner, bool& dontAskAgain);

// The answer to "the cut leaves nothing" for the window's life: asked per page until "下次不再提示"
// was ticked, then the last answer stands.
class EmptyCutDecision {
 public:
  // ask: shows the question for a file name; 2 for "跳过", anything else cuts; dontAskAgain the
  // check box. Empty: the program's message box.
  explicit EmptyCutDecision(std::function<int(const std::u16string& fileName, bool& dontAskAgain)> ask = {});
  // True to cut the page anyway.
  bool CutAnyway(const std::u16string& path);

 private:
  std::function<int(const std::u16string& fileName, bool& dontAskAgain)> m_ask;
  bool m_bDontAskAgain = false;
  bool m_bCutAnyway = false;
};

// The decision a window's cut worker consults: the question (ask, or the program's box over
// window when empty) is asked on the UI thread while the worker waits; a question the ended
// application could not ask skips the page.
std::shared_ptr<EmptyCutDecision> UiThreadEmptyCutDecision(
    HWND window, std::function<int(const std::u16string& fileName, bool& dontAskAgain)> ask);

struct ProCutSettings {
  std::vector<std::u16string> lines;  // up, down, left, right
  CutLineMode mode = CutLineMode::kEdges;
  ProCutOutside outside = ProCutOutside::kClear;
};

// kDone rewritten, kCounted the cut is the whole image (the file is not touched), kSkipped the
// empty cut was skipped, kFailed no whole JPEG or not written (the file stays as it was).
PageResult CutPicture(const std::u16string& path, const __cutData& data, const ProCutSettings& settings,
                      EmptyCutDecision& decision);

// Writes the page at path cut by cut, over its file through a temporary name with the file's
// resolution kept, the colour sources of its record cut with it, and gives the page records the
// new size; caller names the step in the log.
PageResult WriteCutPage(const std::u16string& path, const PictureEdit& cut, const char* caller);
