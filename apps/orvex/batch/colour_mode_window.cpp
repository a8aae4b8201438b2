// The colour-mode window.
#include "batch/colour_mode_window.h"

#include <array>
#include <cerrno>
#include <filesystem>

#include <dui/basic_controls.h>
#include <dui/find_control.h>
#include <dui/runtime.h>

#include "batch/batch_tool_owner.h"
#include "batch/page_rewrite.h"
#include "foundation/app_paths.h"
#include "foundation/image_files.h"
#include "foundation/logger.h"
#include "foundation/page_list.h"
#include "foundation/replacing_write.h"
#include "foundation/startup.h"
#include "foundation/text_lookup.h"

namespace {

// Converts the ticked pages to a chosen colour mode, after letting the user try that mode on the
// page in view. A mode button stores its mode and option and runs a preview on the wait dialog's
// worker, which writes a temporary file and leaves the page alone. Starting the batch turns the
// ticked pages into items that a pool thread converts one by one, recording an outcome in each.
// The item messages then bring these outcomes back to the dialog, which updates the page list and
// gathers failures until the pool finishes and the dialog closes.
struct ColourOption {
  const char16_t* name;
  int mode;
  int option;
};
// One row per mode button, read both to enable the buttons and to turn a click into a choice:
// BatchSeal stores mode 3 with option 3, BatchGray mode 4 with option 0.
constexpr std::array<ColourOption, 7> kOptions = {{
    {u"BatchCol", 1, 0},
    {u"BatchShading", 2, 3},
    {u"BatchSeal", 3, 3},
    {u"BatchGray", 4, 0},
    {u"BatchBW", 5, 3},
    {u"BatchAuto", 7, 0},
    {u"BatchUnchanged", 0, 0},
}};

// Pages whose scanStyle has this value keep their recorded colour mode and option after a
// conversion; see OnPoolItemDone.
constexpr int kKeepColourModeKind = 4;
constexpr int kDefaultConvertQuality = 70;
constexpr std::int32_t kBatchConversion = 2;
constexpr char16_t kPreviewFile[] = u"ModalPreView.jpg";

// Only for these modes does the option reach nIntensity; ColourConvertParameters passes 0 for the
// others.
bool TakesOption(int mode) { return mode == JW_COLOR_SHADING || mode == JW_COLOR_SEAL || mode == JW_COLOR_BLACK_WHITE; }

// The image the conversion reads: the third path, else the base image.
std::u16string ConversionSource(const ImageUnitCells& page) {
  return page.importBasePath.empty() ? page.basePath : page.importBasePath;
}

}  // namespace

// Shared by preview and batch, so both convert with the same settings except param.mode. A page
// quality of 0 counts as unset and becomes 70, while 85 passes through unchanged. The stamp colour
// is filled in for the seal mode alone; elsewhere it stays 0 from the value initialisation.
IMG_PROCESS_PARAM ColourConvertParameters(int mode, int option, int quality, bool regionFlag, bool batch) {
  IMG_PROCESS_PARAM param{};
  param.ColorMode = mode;
  param.nIntensity = TakesOption(mode) ? option : 0;
  if (mode == JW_COLOR_SEAL) param.nStampColor = regionFlag ? 2 : 1;
  param.quality = quality == 0 ? kDefaultConvertQuality : quality;
  param.mode = batch ? kBatchConversion : 0;
  return param;
}

// Runs on a pool thread and reports through the item's outcome and problem, which OnPoolItemDone
// reads later. A stop is looked at only on entry, so a conversion already begun is carried through
// and the remaining items come out as kStopped.
void ChangeModelCallBack(__process_date* item, const std::atomic<bool>& stop, bool regionFlag) {
  if (stop.load()) {
    item->outcome = __process_date::kStopped;
    return;
  }
  // Set before the first check so that every early return below counts as a failure; only the last
  // lines turn it into kConverted.
  item->outcome = __process_date::kFailed;
  const std::filesystem::path source(item->sourcePath);
  item->problem = JpegFileProblem(source);
  if (item->problem != FileProblem::kNone) {
    g_logger.LogError("[%s--%d]File [%s] is not JPG File", "CModalWindow::ChangeModelCallBack", __LINE__,
                      source.c_str());
    return;
  }
  int dpi = 0;
  if (!GetMyExifInfo(source, &dpi)) {
    g_logger.LogError("[%s--%d]GetMyExifInfo Failed---FileName=%s,GLE = %d", "CModalWindow::ChangeModelCallBack",
                      __LINE__, source.c_str(), errno);
    item->problem = FileProblem::kNotProcessed;
    return;
  }
  const IMG_PROCESS_PARAM param = ColourConvertParameters(item->mode, item->option, item->quality, regionFlag, true);
  // Kept outside the callback because WriteReplacing gives back just true or false; the
  // converter's own code is needed afterwards to tell its failure from a failed write.
  int result = JW_OK;
  errno = 0;
  const bool written =
      WriteReplacing(std::filesystem::path(item->outputPath), [&](const std::filesystem::path& temporary) {
        result = JW_ColorConvert(item->sourcePath.c_str(), temporary.u16string().c_str(), &param);
        if (result != JW_OK) return false;
        // The resolution is put on the temporary file, so a page that cannot take it fails as a
        // whole. A source giving 0 has nothing to carry over and skips the step.
        return dpi < 1 || SetMyExifInfo(temporary, dpi);
      });
  if (!written) {
    item->problem = result != JW_OK ? FileProblem::kNotProcessed : WriteProblemOf(errno);
    g_logger.LogError("[%s--%d]JW_ColorConvert failed (%d)---FileName=%s", "CModalWindow::ChangeModelCallBack",
                      __LINE__, result, source.c_str());
    return;
  }
  IMAGE_FILE_INFO info;
  GetImageInfo(&info, std::filesystem::path(item->outputPath), 1);
  // The size is read from the finished file, not taken from the source, so the page record matches
  // what was written.
  UpdatePageSize(IMG_INDEX_PATH{item->outputPath, item->index}, info.width, info.height);
  item->outcome = __process_date::kConverted;
  item->problem = FileProblem::kNone;
}

CModalWindow::CModalWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks)
    : CPoolBatchDialog(std::move(skinFile), owner, std::move(hooks)), m_navigator(m_pm, QStringLiteral("Modal_")) {}

QString CModalWindow::GetWindowClassName() const { return QStringLiteral("UISkinPickerDialog"); }

void CModalWindow::OnWindowInit() {
  EnableInput(true);
  // A mode must be chosen first.
  SetControlEnabled(u"ScanCheckButton", false);
  // The preview walks the ticked JPEG pages as they were when the window opened; OnStart asks the
  // owner again for the pages to convert.
  std::vector<std::u16string> files;
  if (Owner() != nullptr) Owner()->GetCheckedFiles(files, false);
  m_navigator.Init(
      std::move(files), PreviewOwner{PreviewOwnerKind::kModal, nullptr}, [this] { ShowCurrentPage(); }, false);
}

void CModalWindow::SetOptionsEnabled(bool enabled) {
  for (const ColourOption& option : kOptions) SetControlEnabled(option.name, enabled);
}

void CModalWindow::ShowCurrentPage() {
  const std::u16string current = m_navigator.CurrentFile();
  // A file that has left the page list is shown as an empty preview, and no conversion is tried
  // for it.
  if (current.empty() || g_vecImageUnits.find_file(current) < 0) {
    m_navigator.ShowFile(std::u16string(), ImageControlEx2::kModePlain);
    return;
  }
  m_navigator.ShowFile(current, ImageControlEx2::kModePlain);
  SetOptionsEnabled(!m_pool.IsRunning());
  // True once a mode has been clicked; from then on each page turned to is previewed in that mode
  // without another click.
  if (m_bPreview) {
    RunPreviewWaitDialog(GetHWND(), this, kPreviewMode, QStringLiteral("ColorConvertProcess"));
    m_navigator.UpdateLayout();
  }
}

// Hands the wait dialog the work to run. Any other dialog or mode gets an empty function, which
// callers can test for.
std::function<void()> CModalWindow::GetAuxProcessStep(Dialog dialog, int mode) {
  if (dialog != Dialog::save || mode != kPreviewMode) return {};
  return [this] { PreviewCurrentImage(); };
}

// On the wait dialog's worker; the controls are reached on the UI thread.
void CModalWindow::PreviewCurrentImage() {
  std::u16string current;
  int mode = 0;
  int option = 0;
  // The controls and the chosen mode belong to the UI thread, so they are copied into locals here,
  // and the conversion below works from those copies. The call must finish before the locals are
  // read.
  dui::RunOnUiThread([&] {
    current = m_navigator.CurrentFile();
    mode = m_nMode;
    option = m_nOption;
  });
  const int index = current.empty() ? -1 : g_vecImageUnits.find_file(current);
  // A copy of the record is taken, so the list can change during the conversion without affecting
  // it.
  const std::optional<ImageUnitCells> page =
      index < 0 ? std::nullopt : g_vecImageUnits.copy(static_cast<std::size_t>(index));
  if (!page) return;
  const std::u16string source = ConversionSource(*page);
  if (source.empty()) return;
  if (!std::filesystem::exists(std::filesystem::path(source))) {
    dui::RunOnUiThread([&] {
      m_navigator.ShowFile(std::u16string(), ImageControlEx2::kModePlain);
      if (dui::CContainerUI* panel = m_navigator.Panel()) {
        panel->SetText(TranslateText(QStringLiteral("导入图片不支持模式切换")));
      }
    });
    return;
  }
  // Every preview writes to this one file in the temp folder; the page's own file is not touched
  // until the batch runs.
  const std::u16string output = g_appPaths.tempFolder + kPreviewFile;
  const IMG_PROCESS_PARAM param =
      ColourConvertParameters(mode, option, page->procParam.quality, g_bOverseasDevice != 0, false);
  const int result = JW_ColorConvert(source.c_str(), output.c_str(), &param);
  if (result != JW_OK) {
    g_logger.LogError("[%s--%d]JW_ColorConvert failed (%d)", "CModalWindow::PreviewCurrentImage", __LINE__, result);
    return;
  }
  // The panel text is cleared because an earlier page without a source image may have left its
  // message there.
  dui::RunOnUiThread([&] {
    if (dui::CContainerUI* panel = m_navigator.Panel()) panel->SetText(QString());
    m_navigator.ShowFile(current, ImageControlEx2::kModeColourPreview);
    m_navigator.UpdateLayout();
  });
}

void CModalWindow::OnClick(const QString& name) {
  // The navigator sees the click first; a name it handles never reaches the mode buttons.
  if (m_navigator.OnClick(name)) return;
  for (const ColourOption& option : kOptions) {
    if (name != option.name) continue;
    // Paging stays off while the wait dialog runs, so the current page cannot change under its
    // worker; it is switched on again below.
    m_navigator.SetPagingEnabled(false);
    // Mode and option must be stored before the wait dialog opens, since PreviewCurrentImage reads
    // them from its worker.
    m_nMode = option.mode;
    m_nOption = option.option;
    m_bPreview = true;
    RunPreviewWaitDialog(GetHWND(), this, kPreviewMode, QStringLiteral("ColorConvertProcess"));
    if (m_navigator.Preview() != nullptr) m_navigator.Preview()->Invalidate();
    SetControlEnabled(u"ScanCheckButton", true);
    m_navigator.SetPagingEnabled(true);
    return;
  }
  if (name == u"ScanCheckButton") OnStart();
  if (name == u"closebtn") Close(2);
}

void CModalWindow::OnOtherNotify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS) && msg.pSender != nullptr) {
    m_navigator.OnKillFocus(msg.pSender->GetName());
  }
}

// Enabling also turns on ScanCheckButton, which is why OnWindowInit disables it again right after
// this call.
void CModalWindow::EnableInput(bool enabled) {
  SetOptionsEnabled(enabled);
  SetControlEnabled(u"ScanCheckButton", enabled);
  SetControlEnabled(u"closebtn", enabled);
  SetControlShown(u"MProgress", !enabled);
  SetControlShown(u"Status", !enabled);
  SetControlShown(u"MProgressCtrl", !enabled);
}

void CModalWindow::BuildProcessItems(const std::vector<IMG_INDEX_PATH>& pages) {
  m_items.clear();
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::optional<ImageUnitCells> page = PageRecordOf(pages[i]);
    auto item = std::make_shared<__process_date>();
    item->index = pages[i].index;
    item->mode = m_nMode;
    item->option = m_nOption;
    // Alternates by place in the ticked list, not by page index: the first item gets 1, the second
    // 2, the third 1 again.
    item->alternation = i % 2 == 0 ? 1 : 2;
    // The result goes to the page's listed file while the source comes from its record, so where
    // the two differ a second run starts from the base image and not from the last result.
    item->outputPath = pages[i].path;
    // A page with no record still gets an item, with an empty source path, so the number of items
    // equals the total set for the progress.
    if (page) {
      item->sourcePath = ConversionSource(*page);
      item->firstPath = page->sourcePath;
      item->pageKind = page->scanStyle;
      item->quality = page->procParam.quality;
    }
    m_items.push_back(std::move(item));
  }
}

void CModalWindow::OnStart() {
  if (m_pool.IsRunning()) return;
  std::vector<IMG_INDEX_PATH> pages;
  if (Owner() != nullptr) Owner()->GetCheckedPathIndexes(pages, false);
  if (pages.empty()) {
    ShowMissingSelection();
    return;
  }
  m_navigator.SetPagingEnabled(false);
  m_nDone = 0;
  SetControlShown(u"MProgressLayout", true);
  PrepareProgress(static_cast<int>(pages.size()));
  EnableInput(false);
  BuildProcessItems(pages);
  // Read once here and captured by value, so all items of a run use the same setting.
  const bool regionFlag = g_bOverseasDevice != 0;
  // With a share count of 1 all items sit in a single share.
  m_pool.Start<__process_date>(m_items, 1, GetHWND(),
                               [regionFlag](__process_date* item, const std::atomic<bool>& stop) {
                                 ChangeModelCallBack(item, stop, regionFlag);
                               });
}

void CModalWindow::OnPoolItemDone(void* done) {
  auto* item = static_cast<__process_date*>(done);
  // Counted before the outcome is looked at, so failed and stopped items move the progress as well
  // as converted ones.
  SetProgress(++m_nDone);
  if (item == nullptr) return;
  if (item->outcome == __process_date::kFailed) m_failures.push_back({item->outputPath, item->problem});
  if (item->outcome != __process_date::kConverted) return;
  m_bPagesChanged = true;
  g_vecImageUnits.edit(static_cast<std::size_t>(item->index), [&](ImageUnitCells& page) {
    // The list may have changed during the run; if another page now stands at this index, its
    // record is left alone.
    if (page.filePath != item->outputPath) return;
    if (page.scanStyle != kKeepColourModeKind) {
      page.colorMode = item->mode;
      page.recutMode = item->option;
    }
    // Copied from the page, not the item, so a page that kept its colour mode keeps it here too.
    page.procParam.ColorMode = page.colorMode;
    if (TakesOption(page.colorMode)) page.procParam.nIntensity = item->option;
  });
}

void CModalWindow::OnPoolFinished(bool stopped) {
  // Items of a share the pool could not start never ran.
  bool incomplete = stopped;
  for (const auto& item : m_items) {
    // Stopped items are kStopped, not kPending, so pages left out by the user's stop are not
    // listed as failures.
    if (item->outcome != __process_date::kPending) continue;
    m_failures.push_back({item->outputPath, FileProblem::kNotStarted});
    incomplete = true;
  }
  // Done is said only when every page was converted.
  incomplete = incomplete || !m_failures.empty();
  ShowFailureBox(m_failures);
  m_failures.clear();
  // Comes after the failure box, so the user reads it before the window goes. With 10 pages and 1
  // failure the result is 2, although 9 pages were converted.
  Close(incomplete ? 2 : 1);
}
