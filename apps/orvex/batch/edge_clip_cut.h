// The batch edge clipping cut: each file of each book pair cut in place to its margins or its own
// frame, the spine side and the top and bottom cut away or painted white.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "batch/batch_dialog.h"
#include "batch/edge_clip_geometry.h"
#include "batch/pro_cut_page.h"

// The cut state of both pages of one pair.
struct __cutDatas {
  __cutData left;
  __cutData right{.rightPage = 1};
};

struct EdgeClipSettings {
  std::vector<MarginField> leftEdits;   // outer, spine, top, bottom
  std::vector<MarginField> rightEdits;  // outer, spine, top, bottom
  bool spineCut = false;                // "chkMiddleCut" ticked and "CutOutOfChoiceMiddle" chosen
  bool edgeCut = false;                 // "chkVerCut" ticked and "CutOutOfChoiceVer" chosen
};

// kDone rewritten (through a temporary name, its resolution kept), kCounted the cut is the whole
// page (the file is not touched), kSkipped the empty cut was skipped, kFailed not a whole JPEG or
// not written (the file stays as it was).
PageResult CutEdgePicture(const std::u16string& path, const __cutData& data, const EdgeClipSettings& settings,
                          EmptyCutDecision& decision);

// Cuts every file of pairs once, with the data of the first pair naming it, in path order.
// progress(done, total) is told before each file and at the end, outcome (when given) after each
// file; stopRequested is asked between files, so a file is never left half-written. Returns the
// number of files handled.
int CutBookPages(const std::vector<BookPage>& pairs, const std::map<int, __cutDatas>& cuts,
                 const EdgeClipSettings& settings, EmptyCutDecision& decision,
                 const std::function<void(int done, int total)>& progress, const std::function<bool()>& stopRequested,
                 const std::function<void(const std::u16string& path, const PageResult& outcome)>& outcome = {});
