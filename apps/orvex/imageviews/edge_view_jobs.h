// The four results of the edge view as the auxiliary dialogs run them: which dialog mode runs
// which, and the page's re-cut mode set from its colour mode before a save.
#pragma once

#include <optional>

#include "aux_process_owner.h"

class ImageControlEx3;

enum class EdgeViewJob {
  preview,  // PreviewEdgeImage: preview dialog, mode 1
  cut,      // CutPageFiles: preview dialog, mode 2
  save,     // SaveEdgeImage: save dialog, mode 1
  recut,    // RecutPage: save dialog, mode 2
};

std::optional<EdgeViewJob> EdgeViewJobOfMode(IAuxProcessOwner::Dialog dialog, int mode);
// The re-cut mode a page's colour mode implies: 2 gives 0, 3 gives 2, 5 gives 3; any other colour
// mode keeps recutMode.
int RecutModeForColour(int colorMode, int recutMode);
// Runs the job on the view's current page (on a dialog's worker); its result, 1 on success.
int RunEdgeViewJob(ImageControlEx3& view, EdgeViewJob job);
