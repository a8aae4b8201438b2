// The edge view's results as dialog steps.
#include "imageviews/edge_view_jobs.h"

#include "imageviews/image_control_ex3.h"
#include "page_list.h"

// Turns a dialog and its mode into one of the edge view's jobs and runs that job on the view.
// Modes other than 1 and 2 give no job, so callers must check the optional. Save and re-cut first
// update the page's re-cut mode from its colour mode; preview and cut go straight to the view.
std::optional<EdgeViewJob> EdgeViewJobOfMode(IAuxProcessOwner::Dialog dialog, int mode) {
  const bool preview = dialog == IAuxProcessOwner::Dialog::preview;
  switch (mode) {
    case 1: return preview ? EdgeViewJob::preview : EdgeViewJob::save;
    case 2: return preview ? EdgeViewJob::cut : EdgeViewJob::recut;
    default: return std::nullopt;
  }
}

int RecutModeForColour(int colorMode, int recutMode) {
  switch (colorMode) {
    case 2: return 0;
    case 3: return 2;
    case 5: return 3;
    default: return recutMode;
  }
}

int RunEdgeViewJob(ImageControlEx3& view, EdgeViewJob job) {
  switch (job) {
    case EdgeViewJob::preview: return view.PreviewEdgeImage();
    case EdgeViewJob::cut: return view.CutPageFiles();
    case EdgeViewJob::save:
    case EdgeViewJob::recut: break;
  }
  // A negative index would become a huge size_t, so the page edit is skipped then.
  if (view.GetCurrentPage() >= 0) {
    g_vecImageUnits.edit(static_cast<std::size_t>(view.GetCurrentPage()), [](ImageUnitCells& page) {
      page.recutMode = RecutModeForColour(page.colorMode, page.recutMode);
    });
  }
  return job == EdgeViewJob::save ? view.SaveEdgeImage() : view.RecutPage();
}
