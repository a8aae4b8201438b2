// The hue and contrast window.
#include "batch/hue_contrast_window.h"

#include <algorithm>
#include <filesystem>

#include "batch/batch_tool_owner.h"
#include "batch/page_rewrite.h"
#include "foundation/image_files.h"
#include "foundation/logger.h"

namespace {

// Turns clicks on step buttons into contrast, sharpness and brightness values, shows them on a
// preview and applies them to the ticked pages. OnClick changes a step and calls
// ApplyPreviewAdjust, which refreshes the labels, notes the property changed last and adjusts the
// preview. Preview and batch run both take their values from Parameters, so they work with the
// same conversion. OnStart copies those values once for the whole run.
constexpr int kStepLimit = 5;
constexpr int kPropertyContrast = 1;
constexpr int kPropertySharpness = 2;
constexpr int kPropertyBrightness = 3;

// Positive steps carry a sign, as in "+3"; zero and negative ones read "0" and "-2".
QString StepText(int value) { return value > 0 ? QStringLiteral("+%1").arg(value) : QString::number(value); }

}  // namespace

// The result's fields are not in the order of the arguments: brightness comes first. Contrast 2,
// sharpness -1, brightness 3 and order 1 give {3, 120, -40, 1}. With steps from -5 to 5, contrast
// runs from 50 to 150 and sharpen from -200 to 200.
HueContrastParameters HueContrastParametersOf(int contrastStep, int sharpnessStep, int brightnessStep, int order) {
  return {brightnessStep, (contrastStep + 10) * 10, sharpnessStep * 40, order};
}

CHueContrastWindow::CHueContrastWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks)
    : CBatchDialog(std::move(skinFile), owner, std::move(hooks), Completion::kTimer),
      m_navigator(m_pm, QStringLiteral("HueContrast_")) {}

QString CHueContrastWindow::GetWindowClassName() const { return QStringLiteral("UISkinPickerDialog"); }

HueContrastParameters CHueContrastWindow::Parameters() const {
  return HueContrastParametersOf(m_nContrast.load(), m_nSharpness.load(), m_nBrightness.load(), m_nLastProperty.load());
}

void CHueContrastWindow::OnWindowInit() {
  std::vector<std::u16string> files;
  // Without an owner the list stays empty and the navigator starts with no files.
  if (Owner() != nullptr) Owner()->GetCheckedFiles(files, false);
  EnableInput(true);
  m_navigator.Init(
      std::move(files), PreviewOwner{PreviewOwnerKind::kHueContrast, nullptr}, [this] { ShowCurrentPage(); }, true);
}

// The file has to be shown first, since the adjustment works on the preview's current image.
// Passing the last property again carries the chosen steps over to the new page without changing
// the order value.
void CHueContrastWindow::ShowCurrentPage() {
  m_navigator.ShowFile(m_navigator.CurrentFile(), ImageControlEx2::kModePlain);
  ApplyPreviewAdjust(m_nLastProperty.load());
}

void CHueContrastWindow::SyncValueLabels() {
  const std::pair<const char16_t*, std::atomic<int>*> labels[] = {
      {u"sliderContrast", &m_nContrast}, {u"sliderBright", &m_nBrightness}, {u"sliderAcutance", &m_nSharpness}};
  for (const auto& [name, step] : labels) {
    if (dui::CControlUI* label = m_pm.FindControl(QString::fromUtf16(name))) {
      // The step is read back from the label after this, so the text must be one that toInt can
      // parse, sign included. Where a label is missing, its step is left alone.
      label->SetText(StepText(step->load()));
      *step = label->GetText().toInt();
    }
  }
}

void CHueContrastWindow::ApplyPreviewAdjust(int property) {
  SyncValueLabels();
  // Stored before Parameters is called, because that reads it as the order. It is also stored
  // ahead of the preview check, so a step taken with no image shown still counts for the run.
  m_nLastProperty = property;
  ImageControlEx2* preview = m_navigator.Preview();
  if (preview == nullptr || preview->GetImageFile().empty()) return;
  const HueContrastParameters parameters = Parameters();
  preview->ImgPropertyAdjust(parameters.stroke, parameters.contrast, parameters.sharpen, parameters.order, 0);
  if (m_nContrast == 0 && m_nSharpness == 0 && m_nBrightness == 0) preview->Invalidate();
}

void CHueContrastWindow::OnClick(const QString& name) {
  // The navigator sees the click first, and one it handles goes no further.
  if (m_navigator.OnClick(name)) return;
  const auto step = [this](std::atomic<int>& value, int delta, int property) {
    // Clamping keeps the step within -5 to 5, but the property is still recorded: a click on
    // sliderContrastR at 5 leaves 5 and makes contrast the last-changed property.
    value = std::clamp(value.load() + delta, -kStepLimit, kStepLimit);
    ApplyPreviewAdjust(property);
  };
  if (name == u"sliderContrastL") step(m_nContrast, -1, kPropertyContrast);
  if (name == u"sliderContrastR") step(m_nContrast, 1, kPropertyContrast);
  // At its limit the sharpness changes nothing, not even the last-changed property.
  if (name == u"sliderAcutanceL" && m_nSharpness > -kStepLimit) step(m_nSharpness, -1, kPropertySharpness);
  if (name == u"sliderAcutanceR" && m_nSharpness < kStepLimit) step(m_nSharpness, 1, kPropertySharpness);
  if (name == u"sliderBrightL") step(m_nBrightness, -1, kPropertyBrightness);
  if (name == u"sliderBrightR") {
    // At the upper limit only the labels are refreshed, so the last-changed property stays as it
    // was.
    if (m_nBrightness < kStepLimit) {
      step(m_nBrightness, 1, kPropertyBrightness);
    } else {
      SyncValueLabels();
    }
  }
  if (name == u"ScanCheckButton") OnStart();
  if (name == u"closebtn") Close(2);
}

void CHueContrastWindow::OnOtherNotify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS) && msg.pSender != nullptr) {
    m_navigator.OnKillFocus(msg.pSender->GetName());
  }
}

void CHueContrastWindow::EnableInput(bool enabled) {
  for (const char16_t* name : {u"sliderContrastL", u"sliderContrastR", u"sliderAcutanceL", u"sliderAcutanceR",
                               u"sliderBrightL", u"sliderBrightR", u"ScanCheckButton", u"closebtn"}) {
    SetControlEnabled(name, enabled);
  }
  SetControlShown(u"MProgress", !enabled);
  SetControlShown(u"Status", !enabled);
  SetControlShown(u"MProgressCtrl", !enabled);
}

void CHueContrastWindow::OnStart() {
  if (IsRunActive()) return;
  // The parameters are copied here, so later clicks do not alter a run under way.
  StartTickedPageRun([parameters = Parameters()](const IMG_INDEX_PATH& page) -> PageResult {
    const std::filesystem::path path(page.path);
    // This precedes the test for unchanged values, so a page that is not a JPEG is reported even
    // when there is nothing to apply.
    if (const FileProblem problem = JpegFileProblem(path); problem != FileProblem::kNone) {
      g_logger.LogError("[%s--%d]File [%s] is not JPG File", "CHueContrastWindow::ChangeHueContrast", __LINE__,
                        path.c_str());
      return problem;
    }
    // With no value changed the operation writes nothing; the page still counts.
    if (parameters.order == 0) return PageOutcome::kCounted;
    return RewritePageFiles(page, [&](const std::filesystem::path& file, const std::filesystem::path& temporary) {
      return ImageControlEx2::BatchImgPropertyAdjust(file.u16string(), temporary.u16string(), parameters.stroke,
                                                     parameters.contrast, parameters.sharpen, parameters.order)
                 ? FileProblem::kNone
                 : FileProblem::kNotProcessed;
    });
  });
}
