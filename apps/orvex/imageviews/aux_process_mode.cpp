// The auxiliary processing mode of the main window.
#include "imageviews/aux_process_mode.h"

#include <array>

#include "foundation/logger.h"
#include "foundation/page_list.h"
#include "imageviews/image_control_ex3.h"

namespace {

// Switches the main window between normal viewing and adjusting the edges or corners of one page,
// reaching controls through the host and drawing through the edge view. Entry checks a copy of the
// page record, shows the pane for a spread or a sheet and locks the tools; exit hides the panes
// and unlocks the tools. Whether the mode is on is read from the panes' visibility, not from a
// flag. Within a spread, the chosen part number links selecting a part with deleting it.
constexpr int kSpread = 1;
constexpr int kSheet = 2;

// Disabled while the mode is on: whatever could change the page list or the page.
constexpr std::array<const char16_t*, 43> kModeDisabled{u"auxProcess",
                                                        u"batch_modal",
                                                        u"batch_flip",
                                                        u"batch_procut",
                                                        u"batch_delete",
                                                        u"batch_standard",
                                                        u"batch_FillHole",
                                                        u"batch_rename",
                                                        u"batch_HueContrast",
                                                        u"batch_Print",
                                                        u"pdf_quick",
                                                        u"pdf_double",
                                                        u"batch_ocr",
                                                        u"batch_ocr_excel",
                                                        u"batch_EraseHandwritten",
                                                        u"batch_TIFF",
                                                        u"batch_PNG",
                                                        u"batch_BMP",
                                                        u"AddFile",
                                                        u"AddFileToList",
                                                        u"QuickOcr",
                                                        u"ProcessMode",
                                                        u"t4_lr",
                                                        u"t4_ud",
                                                        u"t4_121",
                                                        u"t2_rect",
                                                        u"t2_cut",
                                                        u"t2_Rotate",
                                                        u"t2_Formula",
                                                        u"t2_Parameter",
                                                        u"btnBarcode",
                                                        u"optBatchEdgeClipping",
                                                        u"t2_NoiseManual",
                                                        u"Toolbar_ColorMode",
                                                        u"ParameterReset",
                                                        u"Printer",
                                                        u"tool_fill",
                                                        u"tool_text",
                                                        u"tool_erase",
                                                        u"batch_watermark",
                                                        u"pic_shading",
                                                        u"pic_seal",
                                                        u"pic_throld"};

constexpr std::array<const char16_t*, 5> kIntensityOptions{u"PicIntensity1", u"PicIntensity2", u"PicIntensity3",
                                                           u"PicIntensity4", u"PicIntensity5"};

struct PartOption {
  std::u16string_view option;
  EdgePartOption part;
};

// Each part number is a single bit from 1 to 64, and the same number is handed to the edge view to
// select, clear or restore that part. Parts 2, 4, 32 and 64 can be deleted; choosing 1, 8 or 16
// disables the delete button.
constexpr std::array<PartOption, 7> kPartOptions{{
    {u"optLinemiddle", {1, false}},
    {u"optLineTopLeft", {2, true}},
    {u"optLineTopRight", {4, true}},
    {u"optLineleft", {8, false}},
    {u"optLineright", {16, false}},
    {u"optLineBottomLeft", {32, true}},
    {u"optLineBottomright", {64, true}},
}};

}  // namespace

std::optional<EdgePartOption> EdgePartOfOption(std::u16string_view option) {
  for (const PartOption& entry : kPartOptions) {
    if (entry.option == option) return entry.part;
  }
  return std::nullopt;
}

AuxProcessMode::AuxProcessMode(IAuxProcessHost& host, PageList& pages) : m_host(host), m_pages(pages) {}

bool AuxProcessMode::IsOn() {
  return m_host.IsVisible(u"ToolPane_AuxProcess") || m_host.IsVisible(u"ToolPane_AuxProcess2");
}

void AuxProcessMode::SetToolsEnabled(bool enabled) {
  for (const char16_t* name : kModeDisabled) m_host.SetEnabled(name, enabled);
}

void AuxProcessMode::Enter() {
  const int selected = m_host.SelectedPage();
  // The sign is tested before the cast, since -1 as an unsigned index would become a huge number.
  // An empty result therefore covers both no selection and an index the list cannot supply.
  const std::optional<ImageUnitCells> page =
      selected >= 0 ? m_pages.copy(static_cast<std::size_t>(selected)) : std::nullopt;
  if (!page) {
    g_logger.LogError("[%s--%d]EnterAuxProcess Exception---m_sDelSel = %d", "MainWindow::EnterAuxProcess", __LINE__,
                      selected);
    return;
  }
  // Entry needs a current page besides the selected one: Exit looks up the current page, not the
  // selected one, to restore the colour state.
  if (m_host.CurrentPage() < 0) {
    m_host.ShowMessage(u"您未选择需要处理的图片,请选择后重新操作。");
    return;
  }
  if (page->basePath.empty()) {
    m_host.ShowMessage(u"您当前的图片没有基础数据，不能进行辅助处理。");
    return;
  }
  // Every refusal returns above this point, so a rejected page leaves the panes and tools as they
  // were.
  m_host.PrepareEdgeView();
  ImageControlEx3* view = m_host.EdgeView();
  if (page->scanStyle == kSpread || page->scanStyle == kSheet) {
    const bool spread = page->scanStyle == kSpread;
    if (spread) {
      m_host.SetEnabled(u"AucProcessPreViewBtn", true);
      m_host.SetEnabled(u"AucProcessSaveBtn", true);
      // The host takes a null-terminated name, which data() gives here because each view in the
      // table covers a whole string literal. Resetting m_chosenPart as well keeps a part chosen on
      // an earlier spread from being deleted on this one.
      for (const PartOption& entry : kPartOptions) m_host.SetSelected(entry.option.data(), false);
      m_chosenPart = 0;
    }
    m_host.StartPanelTimer();
    m_host.ShowAuxPane(spread ? u"ToolPane_AuxProcess" : u"ToolPane_AuxProcess2");
    if (view) {
      // Drawing comes last, once the view has its edit mode, page number, image and page file, and
      // for a sheet its corners too.
      view->SetEditMode(spread ? ImageControlEx3::kEditEdges : ImageControlEx3::kEditCorners);
      view->BeginEditing();
      view->SetCurrentPage(selected);
      view->LoadPage(page->sourcePath);
      view->SetPageFile(page->filePath);
      if (spread) {
        view->DrawEdges();
      } else {
        view->LoadPageCorners();
        view->DrawCorners();
      }
    }
  }
  SetToolsEnabled(false);
  m_host.SetSelected(u"t2_arrow", true);
  m_host.SetEnabled(u"t2_arrow", false);
  m_host.EnableColorButtons(false);
  m_host.SetSelected(u"t2_arrow", false);
  for (const char16_t* option : kIntensityOptions) {
    m_host.SetEnabled(option, false);
    m_host.SetSelected(option, false);
  }
}

void AuxProcessMode::Exit() {
  if (ImageControlEx3* view = m_host.EdgeView()) view->ExitEditing();
  // This test has to precede HideAuxPanes: once the panes are hidden IsOn gives false, and the
  // tools below would never be enabled again.
  if (!IsOn()) return;
  m_host.HideAuxPanes();
  m_host.StartPanelTimer();
  const int current = m_host.CurrentPage();
  const std::optional<ImageUnitCells> page =
      current >= 0 ? m_pages.copy(static_cast<std::size_t>(current)) : std::nullopt;
  if (page) {
    m_host.SetAuxColourState(page->colorMode);
  } else {
    g_logger.LogError("[%s--%d]ExitAuxProcess Exception---m_sDelSel = %d", "MainWindow::ExitAuxProcess", __LINE__,
                      current);
  }
  // Reached even when the page lookup failed, so a page that has gone from the list costs only the
  // colour state and does not leave the tools locked.
  SetToolsEnabled(true);
  m_host.SetEnabled(u"t2_arrow", true);
  m_host.SetSelected(u"t2_arrow", true);
  m_host.ShowDisplayModeButton();
  for (const char16_t* option : kIntensityOptions) m_host.SetEnabled(option, true);
}

void AuxProcessMode::ChooseEdgePart(std::u16string_view option) {
  const std::optional<EdgePartOption> part = EdgePartOfOption(option);
  if (!part) return;
  m_chosenPart = part->part;
  m_host.SetSelected(u"optMovePt", true);
  // Set on each choice, so moving from part 2 to part 8 turns the button off and moving back turns
  // it on.
  m_host.SetEnabled(u"DeleteLineBtn", part->deletable);
  if (ImageControlEx3* view = m_host.EdgeView()) {
    view->SetSelectedPart(part->part);
    // At most one part stays marked for re-entry. If part 2 is marked and part 8 is chosen, part 2
    // gets its detected edges back and the mark is cleared; choosing part 2 again keeps it cleared
    // and waiting for re-entry. The redraw follows, so it shows the restored edges.
    const int deleted = view->GetReentryPart();
    if (deleted != 0 && deleted != part->part) {
      view->RestoreDetectedEdges(deleted);
      view->SetReentryPart(0);
    }
    view->DrawEdges();
  }
  m_host.SetEnabled(u"AucProcessPreViewBtn", true);
  m_host.SetEnabled(u"AucProcessSaveBtn", true);
}

void AuxProcessMode::DeleteChosenPart() {
  // 0 means that no part has been chosen since the spread was entered.
  if (m_chosenPart == 0) return;
  if (ImageControlEx3* view = m_host.EdgeView()) {
    view->ClearEdge(static_cast<unsigned>(m_chosenPart));
    view->DrawEdges();
  }
  // Previewing and saving stay off after a part is cleared, until ChooseEdgePart accepts a part,
  // the same one included, or a spread is entered anew.
  m_host.SetEnabled(u"AucProcessPreViewBtn", false);
  m_host.SetEnabled(u"AucProcessSaveBtn", false);
}
