// The rotate and flip window.
#include "batch/flip_window.h"

#include <array>

#include <dui/basic_controls.h>
#include <dui/find_control.h>
#include <opencv2/core/core_c.h>
#include <pixfunc/pixfunc.h>

#include "batch/page_rewrite.h"
#include "foundation/image_files.h"
#include "foundation/logger.h"

namespace {

// A page whose record holds no quality is written with this one.
constexpr int kDefaultFlipQuality = 95;

// Each mode has two controls, name and twin, that act as one: a click on either selects both.
struct FlipOption {
  const char16_t* name;
  const char16_t* twin;
  int mode;
};
constexpr std::array<FlipOption, 5> kOptions = {{
    {u"RotateL90", u"RotateL90_", 1},
    {u"RotateR90", u"RotateR90_", 2},
    {u"Rotate180", u"Rotate180_", 3},
    {u"RotateVer", u"RotateVer_", 4},
    {u"RotateHor", u"RotateHor_", 5},
}};

// RotateBasic's codes: 0 clockwise, 1 half turn, 2 counter-clockwise.
int RotateBasicCode(int mode) { return mode == 1 ? 2 : mode == 2 ? 0 : 1; }

// Takes modes 1 to 3; mode 1, for example, becomes RotateBasic code 2. An empty result reports
// that the turn failed.
cv::Mat Rotated(const cv::Mat& image, int mode) {
  // This is only a header over the pixels of image, so nothing is copied and image has to stay
  // alive until RotateBasic returns.
  IplImage source = cvIplImage(image);
  IplImage* turned = RotateBasic(&source, RotateBasicCode(mode));
  if (turned == nullptr) return {};
  // cvarrToMat wraps the pixels without copying them, so the clone must come before the release or
  // result would point at freed memory.
  cv::Mat result = cv::cvarrToMat(turned).clone();
  cvReleaseImage(&turned);
  return result;
}

}  // namespace

cv::Mat RotateOrFlip(const cv::Mat& image, int mode) {
  if (mode >= 1 && mode <= 3) return Rotated(image, mode);
  if (mode != 4 && mode != 5) return {};
  // The flip works in place, so it is given a copy and the caller's picture stays as it was.
  cv::Mat result = image.clone();
  return FlipIplImage(&result, mode == 4 ? 0 : 1) != nullptr ? result : cv::Mat();
}

// The JPEG check comes first, so another kind of file is reported before any rewriting starts. The
// page's size is updated only once the rewrite has succeeded.
PageResult RotatePageFile(const IMG_INDEX_PATH& page, int mode) {
  const std::filesystem::path path(page.path);
  if (const FileProblem problem = JpegFileProblem(path); problem != FileProblem::kNone) {
    g_logger.LogError("[%s--%d]File [%s] is not JPG File", "CFlipWindow::ChangeModal", __LINE__, path.c_str());
    return problem;
  }
  const std::optional<ImageUnitCells> record = PageRecordOf(page);
  // A missing record and a stored quality of 0 both lead to 95; a stored 80 is kept.
  const int quality = record && record->procParam.quality != 0 ? record->procParam.quality : kDefaultFlipQuality;
  // A grey JPEG stays one-channel; anything else is turned in colour.
  cv::Size turned;
  const FileProblem problem = RewritePagePictures(
      page,
      [mode](const cv::Mat& picture) -> std::optional<cv::Mat> {
        cv::Mat result = RotateOrFlip(picture, mode);
        if (result.empty()) return std::nullopt;
        return result;
      },
      PictureWrite{quality, true, 0}, &turned);
  if (problem != FileProblem::kNone) return problem;
  // A quarter turn swaps the sides: a page of 2000 by 3000 becomes 3000 by 2000, and the page's
  // size has to follow.
  UpdatePageSize(page, turned.width, turned.height);
  return PageOutcome::kDone;
}

CFlipWindow::CFlipWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks)
    : CBatchDialog(std::move(skinFile), owner, std::move(hooks), Completion::kTimer) {}

QString CFlipWindow::GetWindowClassName() const { return QStringLiteral("UISkinPickerDialog"); }

void CFlipWindow::OnWindowInit() {
  EnableInput(true);
  SelectDefaultMode();
}

// Goes through all ten controls, so selecting one mode also clears the marks of the other four.
void CFlipWindow::SelectMode(int mode) {
  for (const FlipOption& option : kOptions) {
    for (const char16_t* name : {option.name, option.twin}) {
      if (auto* control = dui::FindControlAs<dui::COptionUI>(m_pm, name)) control->Selected(option.mode == mode, false);
    }
  }
  m_nMode = mode;
}

void CFlipWindow::OnClick(const QString& name) {
  for (const FlipOption& option : kOptions) {
    if (name == option.name || name == option.twin) SelectMode(option.mode);
  }
  if (name == u"ScanCheckButton") OnStart();
  if (name == u"closebtn") Close(2);
}

// The progress controls are shown exactly when input is disabled, so one call switches the window
// between choosing and running.
void CFlipWindow::EnableInput(bool enabled) {
  for (const FlipOption& option : kOptions) {
    SetControlEnabled(option.name, enabled);
    SetControlEnabled(option.twin, enabled);
  }
  SetControlEnabled(u"ScanCheckButton", enabled);
  SetControlEnabled(u"closebtn", enabled);
  SetControlShown(u"MProgress", !enabled);
  SetControlShown(u"Status", !enabled);
  SetControlShown(u"MProgressCtrl", !enabled);
}

void CFlipWindow::OnStart() {
  if (IsRunActive()) return;
  // The mode is copied when the run starts, so all its pages are turned the same way even if
  // m_nMode changes later.
  StartTickedPageRun([mode = m_nMode](const IMG_INDEX_PATH& page) { return RotatePageFile(page, mode); });
}
