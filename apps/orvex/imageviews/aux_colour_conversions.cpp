// The colour-mode conversions of the current page.
#include "imageviews/aux_colour_conversions.h"

#include <system_error>

#include "foundation/image_files.h"
#include "foundation/logger.h"
#include "foundation/page_list.h"
#include "foundation/replacing_write.h"
#include "foundation/startup.h"
#include "imageviews/aux_colour_modes.h"

namespace {

// Converts the selected page to another colour mode, or records a new intensity for the current
// one. ColourStep turns a dialog mode into a deferred call of Convert or ApplyIntensity. Convert
// reads the page's source file, writes the result over the shown file and only then updates the
// page record, the view, the colour state and the thumbnail. The host supplies the window's state
// and the page list the records; both are held by reference and must outlive the object.
constexpr int kBlueStamp = 2;
constexpr int kRedStamp = 1;
constexpr int kLeveledIntensity = 3;

bool TakesLevel(int mode) { return mode == JW_COLOR_SHADING || mode == JW_COLOR_SEAL || mode == JW_COLOR_BLACK_WHITE; }

// The file colour processing starts from: the base file, else an imported page's copy.
std::u16string SourceOf(const ImageUnitCells& page) {
  return page.basePath.empty() ? page.importBasePath : page.basePath;
}

}  // namespace

// Copies or converts source into a temporary file that WriteReplacing supplies for destination,
// and returns what WriteReplacing reports. The step returns false on a failed copy or conversion,
// and param is used only when converting.
bool WriteColourMode(const std::filesystem::path& source, const std::filesystem::path& destination, int mode,
                     const IMG_PROCESS_PARAM& param) {
  int dpi = 0;
  // Zero stands for an unknown resolution, and the write further down is then skipped.
  if (!GetMyExifInfo(source, &dpi)) dpi = 0;
  int result = JW_OK;
  return WriteReplacing(destination, [&](const std::filesystem::path& temporary) {
    if (mode == JW_COLOR_UNCHANGED) {
      std::error_code error;
      // Without the overwrite option the copy would fail if the temporary file already exists.
      std::filesystem::copy_file(source, temporary, std::filesystem::copy_options::overwrite_existing, error);
      if (error) {
        g_logger.LogError("[%s--%d]Copy failed (%s)---FileName=%s", "MainWindow::AuxConvertUnchanged", __LINE__,
                          error.message().c_str(), source.c_str());
        return false;
      }
    } else {
      result = JW_ColorConvert(source.u16string().c_str(), temporary.u16string().c_str(), &param);
      if (result != JW_OK) {
        g_logger.LogError("[%s--%d]JW_ColorConvert failed (%d)---FileName=%s", "MainWindow::AuxConvert", __LINE__,
                          result, source.c_str());
        return false;
      }
    }
    // A picture without a JFIF header (a PNG page) takes no resolution; its pixels still count.
    if (dpi >= 1 && !SetMyExifInfo(temporary, dpi)) {
      g_logger.LogInfo("[%s--%d]No resolution written---FileName=%s", "MainWindow::AuxConvert", __LINE__,
                       destination.c_str());
    }
    return true;
  });
}

AuxColourProcessing::AuxColourProcessing(IAuxColourHost& host, PageList& pages) : m_host(host), m_pages(pages) {}

// With a colour state set, only a page already in the wanted mode is skipped. With state 0, a page
// that has a mode is converted even to that same mode, and an unconverted one is skipped when its
// pixels already match, as with gray and pixel kind 1.
bool AuxColourProcessing::Skipped(int mode, int pageMode, int pixelKind) {
  if (m_host.AuxColourState() != 0) return pageMode == mode;
  if (pageMode != JW_COLOR_UNCHANGED) return false;
  // An unconverted page already is colour or gray by its pixels.
  return (mode == JW_COLOR_COLOUR && pixelKind == 2) || (mode == JW_COLOR_GRAY && pixelKind == 1);
}

void AuxColourProcessing::RunExtraStep(int mode) {
  // Selects the level that Convert stores for this mode, kLeveledIntensity.
  if (mode == JW_COLOR_BLACK_WHITE) m_host.SetOptionSelected(u"PicIntensity3", true);
  if (mode == JW_COLOR_UNCHANGED) {
    m_host.SetControlVisible(u"PicIntensityLayout", false);
    m_host.SetOptionSelected(u"PicIntensity3", false);
  }
}

void AuxColourProcessing::Convert(int mode) {
  const int index = m_host.SelectedPageIndex();
  m_host.SetCurrentPage(index);
  // A negative index means no selection; it must stop here, since the cast below would turn it
  // into a huge position.
  if (index < 0) return;
  // Work goes on with a copy, so the list's record stays untouched until the conversion has
  // succeeded.
  std::optional<ImageUnitCells> page = m_pages.copy(static_cast<std::size_t>(index));
  if (!page || Skipped(mode, page->colorMode, page->imageKind)) return;
  RunExtraStep(mode);
  const std::u16string source = SourceOf(*page);
  if (source.empty()) return;
  m_host.ResetViewEdits();
  const std::u16string destination = m_host.ShownFile();
  std::error_code error;
  if (std::filesystem::exists(source, error)) {
    // Starting from the page's own parameters keeps the settings that are not set below; for the
    // unchanged mode they are stored back as they were.
    IMG_PROCESS_PARAM param = page->procParam;
    if (mode != JW_COLOR_UNCHANGED) {
      param.ColorMode = mode;
      // Modes that take no level get 0, so a level left from an earlier mode does not carry over.
      param.nIntensity = TakesLevel(mode) ? kLeveledIntensity : 0;
      if (mode == JW_COLOR_SEAL) {
        param.nStampColor = g_bOverseasDevice != 0 ? kBlueStamp : kRedStamp;
        if (g_bOverseasDevice != 0) g_logger.LogInfo("Image process stamp type is blue");
      }
    }
    // A failed conversion leaves the file, the page's mode and the state as they were.
    if (!WriteColourMode(source, destination, mode, param)) return;
    // The index is looked up again here, and the record changes only after the new file is in
    // place.
    m_pages.edit(static_cast<std::size_t>(index), [&](ImageUnitCells& record) {
      record.procParam = param;
      record.colorMode = mode;
    });
    m_host.ReloadView();
  } else {
    // Nothing was converted, so the page keeps its mode.
    m_host.EmptyView();
  }
  m_host.SetAuxColourState(mode);
  m_host.ReloadThumbnail(index);
}

// Converts no file itself: it has the host show the file again, then stores the level and the
// colour state in the page's record. A state and level that AuxIntensityAllowed refuses change
// nothing.
void AuxColourProcessing::ApplyIntensity() {
  const int state = m_host.AuxColourState();
  const int level = m_host.AuxIntensityLevel();
  if (!AuxIntensityAllowed(state, level)) return;
  const int index = m_host.CurrentPage();
  if (index < 0) return;
  const std::optional<ImageUnitCells> page = m_pages.copy(static_cast<std::size_t>(index));
  if (!page) return;
  const std::u16string source = SourceOf(*page);
  if (source.empty()) return;
  m_host.ResetViewEdits();
  std::error_code error;
  if (std::filesystem::exists(source, error)) {
    m_host.ShowFileAgain();
  } else {
    m_host.EmptyView();
  }
  m_pages.edit(static_cast<std::size_t>(index), [&](ImageUnitCells& record) {
    record.colorMode = state;
    record.procParam.nIntensity = level;
  });
  m_host.ReloadThumbnail(index);
  // Comes last, after the view, the record and the thumbnail have been brought up to date.
  m_host.GrabSelectionAgain();
}

// The returned function holds this object's address, so it must not be called after the object is
// gone.
std::function<void()> AuxColourProcessing::ColourStep(int dialogMode) {
  if (dialogMode == kAuxIntensityDialogMode) return [this] { ApplyIntensity(); };
  const std::optional<int> mode = AuxColourModeOfDialogMode(dialogMode);
  // An empty function marks a dialog mode without a colour step; callers must test for it, as
  // calling it throws.
  if (!mode) return {};
  // The mode is captured by value because the local optional is gone by the time the step runs.
  return [this, target = *mode] { Convert(target); };
}
