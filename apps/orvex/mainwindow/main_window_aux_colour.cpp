// The program's colour conversions of the shown page.
#include "main_window_aux_colour.h"

#include <dui/runtime.h>

#include "foundation/controls/file_list.h"
#include "foundation/page_list.h"
#include "imageviews/image_control_ex.h"
#include "main_window.h"

namespace {

constexpr int kCropFrameMode = 1;

// Runs the work through RunOnUiThread and hands its answer back to the calling thread. The answer
// is written by reference into a local of this function, so the call must not return before the
// work is done. Result must be default constructible, as the local starts value-initialised: 0 for
// an int, empty for a string.
template <class Result>
Result OnUiThread(const std::function<Result()>& work) {
  Result result{};
  dui::RunOnUiThread([&] { result = work(); });
  return result;
}

}  // namespace

// The conversions get this object as their host while it is still being built, when m_window is
// still null; they need SetWindow before the first step runs.
ProgramAuxColour::ProgramAuxColour() : m_processing(*this, g_vecImageUnits) {}

std::function<void()> ProgramAuxColour::ColourStep(int mode) {
  // The one place that tests the window: the host methods below use m_window unchecked. The empty
  // function makes MainWindow::RunColourSave return false without showing a dialog.
  if (!m_window) return {};
  return m_processing.ColourStep(mode);
}

int ProgramAuxColour::SelectedPageIndex() {
  return OnUiThread<int>([this] { return m_window->GetSelectedPageIndex(); });
}

int ProgramAuxColour::CurrentPage() {
  return OnUiThread<int>([this] { return m_window->GetCurrentPage(); });
}

void ProgramAuxColour::SetCurrentPage(int index) {
  dui::RunOnUiThread([this, index] { m_window->SetCurrentPage(index); });
}

int ProgramAuxColour::AuxColourState() {
  return OnUiThread<int>([this] { return m_window->GetShownColorMode(); });
}

void ProgramAuxColour::SetAuxColourState(int mode) {
  dui::RunOnUiThread([this, mode] { m_window->SetAppliedColourKind(mode); });
}

int ProgramAuxColour::AuxIntensityLevel() {
  return OnUiThread<int>([this] { return m_window->GetAuxIntensity(); });
}

std::u16string ProgramAuxColour::ShownFile() {
  return OnUiThread<std::u16string>([this] {
    ImageControlEx* view = m_window->GetImageView();
    return view ? view->GetImageFile() : std::u16string();
  });
}

void ProgramAuxColour::ResetViewEdits() {
  dui::RunOnUiThread([this] {
    if (ImageControlEx* view = m_window->GetImageView()) view->SetModified(0);
    m_window->ResetImageAdjustLevels(true, true, true);
  });
}

void ProgramAuxColour::ReloadView() {
  dui::RunOnUiThread([this] {
    if (ImageControlEx* view = m_window->GetImageView()) {
      view->ReloadImage();
      view->ReloadShowImage();
    }
    m_window->RefreshImageLayout(false);
  });
}

void ProgramAuxColour::ShowFileAgain() {
  dui::RunOnUiThread([this] {
    if (ImageControlEx* view = m_window->GetImageView()) view->SetImageFile(view->GetImageFile());
  });
}

void ProgramAuxColour::EmptyView() {
  dui::RunOnUiThread([this] {
    if (ImageControlEx* view = m_window->GetImageView()) view->LoadImageFile(std::u16string());
    m_window->RefreshImageLayout(true);
  });
}

void ProgramAuxColour::ReloadThumbnail(int index) {
  dui::RunOnUiThread([this, index] {
    // A negative index stands for no page, as GetSelectedPageIndex gives -1 without a list.
    if (CMyDuiListviewUI* list = m_window->GetFileList(); list && index >= 0) list->LoadItemThumbnail(index, true);
  });
}

void ProgramAuxColour::SetOptionSelected(const char16_t* name, bool selected) {
  // Only the pointer to the name is captured, so the caller's text must stay alive until the work
  // has run.
  dui::RunOnUiThread([this, name, selected] {
    // The cast gives null both for a missing control and for one that is not an option; either is
    // passed over.
    auto* option = dynamic_cast<dui::COptionUI*>(m_window->GetPaintManager().FindControl(QString::fromUtf16(name)));
    if (option) option->Selected(selected);
  });
}

void ProgramAuxColour::SetControlVisible(const char16_t* name, bool visible) {
  dui::RunOnUiThread([this, name, visible] {
    if (dui::CControlUI* control = m_window->GetPaintManager().FindControl(QString::fromUtf16(name))) {
      control->SetVisible(visible);
    }
  });
}

void ProgramAuxColour::GrabSelectionAgain() {
  dui::RunOnUiThread([this] {
    ImageControlEx* view = m_window->GetImageView();
    if (!view || view->GetMode() != kCropFrameMode || !view->GetRubberBand()) return;
    // The band's background picture is cleared before the selection is grabbed anew.
    view->GetRubberBand()->SetBkImageFile(QString());
    view->GrabSelection();
  });
}
