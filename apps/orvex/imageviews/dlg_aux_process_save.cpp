// The preview and save dialogs: their steps by process mode, the wait tip and the progress text.
#include "imageviews/dlg_aux_process_save.h"

#include <dui/find_control.h>
#include <win/text.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "image_files.h"
#include "logger.h"
#include "page_list.h"
#include "program_messages.h"
#include "text_lookup.h"

using namespace std::chrono_literals;

namespace {

// Chooses by process mode the step that each dialog hands to its worker, and updates the preview
// dialog's tip from window messages. The owner supplies the step; an empty one starts no worker
// and leaves the dialog open. For the save dialog's colour conversions the step is wrapped, so
// that the source's density is read before the conversion and written after it. The mode must be
// set before the window-init notification, which asks for the step.
constexpr auto kSavePause = 500ms;
constexpr auto kSaveConstructorPause = 500ms;

// Mode 12 is left out although it is a colour step too, so it runs without the density wrapper.
bool is_colour_conversion(int mode) { return (mode >= 3 && mode <= 7) || mode == 10; }

// Modes 1 and 2 close at once; every other mode with a step waits before closing.
bool has_save_step(int mode) {
  return mode == 1 || mode == 2 || is_colour_conversion(mode) || mode == 8 || mode == 9 || mode == 11 || mode == 12 ||
         mode == 15;
}

// A colour conversion that keeps the source's resolution in the converted page file. It holds
// nothing of the dialog, which may be closing while it runs.
void AuxProcessSave3(IAuxProcessOwner* owner, const std::function<void()>& conversion) {
  const int index = owner->GetSelectedPageIndex();
  std::optional<ImageUnitCells> page = index < 0 ? std::nullopt : g_vecImageUnits.copy(static_cast<std::size_t>(index));
  if (!page) return;
  // The imported base file stands in when the page has no base file of its own; with neither, the
  // conversion does not run.
  const std::u16string& source = page->basePath.empty() ? page->importBasePath : page->basePath;
  if (source.empty()) return;
  int dpi = 0;
  // Read first, so that an unreadable source ends the step before the conversion has changed
  // anything.
  if (!GetMyExifInfo(std::filesystem::path(source), &dpi)) {
    g_logger.LogError("[%s--%d]GetMyExifInfo Failed---FileName=%s,GLE = %d", "CDlgAuxProcessSave::AuxProcessSave3",
                      __LINE__, win::utf16_to_utf8(source).c_str(), errno);
    return;
  }
  conversion();
  // The density goes into the file the conversion wrote, the page's displayed file.
  const auto converted = g_vecImageUnits.copy(static_cast<std::size_t>(index));
  // The record is copied afresh because the conversion may have changed filePath, and the earlier
  // copy would still hold the old name. Nothing is written if the page has left the list
  // meanwhile.
  if (converted) SetMyExifInfo(std::filesystem::path(converted->filePath), dpi);
}

}  // namespace

CDlgAuxProcessPreview::CDlgAuxProcessPreview(QString skinFile, IAuxProcessOwner* owner)
    : AuxProgressDialog(std::move(skinFile), owner, 0ms) {}

AuxProgressDialog::Step CDlgAuxProcessPreview::StepOfMode() {
  if ((m_mode != 1 && m_mode != 2) || owner() == nullptr) return {};
  return {owner()->GetAuxProcessStep(IAuxProcessOwner::Dialog::preview, m_mode), 0ms};
}

LRESULT CDlgAuxProcessPreview::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  const LRESULT result = AuxProgressDialog::OnCreate(uMsg, wParam, lParam, bHandled);
  if (result == 0) ShowWaitTip();
  return result;
}

void CDlgAuxProcessPreview::OnWindowInit() {
  m_ring = dui::FindControlAs<dui::CGifAnimUI>(m_pm, u"ring");
  if (m_ring && !m_ringVisible) m_ring->SetVisible(false);
}

void CDlgAuxProcessPreview::ShowWaitTip() {
  if (m_mode != kOwnerWorksMode) return;
  if (auto* tip = dui::FindControlAs<dui::CLabelUI>(m_pm, u"process_tip"))
    tip->SetText(TranslateText(QStringLiteral("请稍候...")));
  if (auto* panel = dui::FindControlAs<dui::CControlUI>(m_pm, u"Change_One")) panel->SetVisible(true);
}

void CDlgAuxProcessPreview::ShowProgress(unsigned total, unsigned done) {
  auto* tip = dui::FindControlAs<dui::CLabelUI>(m_pm, u"process_tip");
  if (!tip) return;
  // With a total of 20, 5 done shows "5/20"; 20 done, or a total of 0, shows the waiting text
  // instead.
  tip->SetText(done < total ? QStringLiteral("%1/%2").arg(done).arg(total)
                            : TranslateText(QStringLiteral("导入中，请稍候...")));
  tip->Invalidate();
}

LRESULT CDlgAuxProcessPreview::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if (uMsg == kMsgProgress) {
    ShowProgress(static_cast<unsigned>(wParam), static_cast<unsigned>(lParam));
    bHandled = true;
    return 0;
  }
  // Only the animation is stopped here; bHandled stays false so that the close message goes on to
  // its normal handling.
  if (uMsg == WM_CLOSE && m_ring) m_ring->StopGif();
  bHandled = false;
  return 0;
}

CDlgAuxProcessSave::CDlgAuxProcessSave(QString skinFile, IAuxProcessOwner* owner)
    : AuxProgressDialog(std::move(skinFile), owner, kSaveConstructorPause) {}

AuxProgressDialog::Step CDlgAuxProcessSave::StepOfMode() {
  if (!has_save_step(m_mode) || owner() == nullptr) return {};
  auto step = owner()->GetAuxProcessStep(IAuxProcessOwner::Dialog::save, m_mode);
  if (!step) return {};
  const auto pause = (m_mode == 1 || m_mode == 2) ? 0ms : kSavePause;
  if (!is_colour_conversion(m_mode)) return {std::move(step), pause};
  return {[owner = owner(), conversion = std::move(step)] { AuxProcessSave3(owner, conversion); }, pause};
}
