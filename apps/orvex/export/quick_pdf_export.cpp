// The quick PDF window's exports: one file on a thread of its own, or one file per image on the
// batch pool; what failed stays in the window's red status line instead of a close with 1.
#include "export/quick_pdf_window.h"

#include <algorithm>
#include <cstring>

#include <dui/basic_controls.h>
#include <dui/find_control.h>
#include <win/messages.h>

#include "export/export_names.h"
#include "foundation/export_window_owner.h"
#include "foundation/program_messages.h"
#include "foundation/text_lookup.h"

namespace {

namespace fs = std::filesystem;

// Runs an export from the OK button to its start, and shows progress or failure afterwards.
// OnStart locks the inputs and branches on m_nExportMode: mode 1 asks for a folder and gives m_run
// one item per image, any other mode asks for one file name and gives a writer thread its own
// copies of the settings. Both ask before overwriting. The window closes with 1 when no source
// file exists and with 2 when the user backs out.
constexpr std::uint8_t kPdfShares = 3;

// The error_code overload does not throw: a path that cannot be queried counts as missing.
bool file_exists(const std::u16string& path) {
  std::error_code error;
  return fs::exists(fs::path(path), error);
}

PDF_CREATE_DATA make_item(const std::u16string& source, int quality, SIZE paper, bool pdfa) {
  PDF_CREATE_DATA item;
  // Zeroing the whole struct also ends the path copied below, which is written without a
  // terminator.
  std::memset(&item, 0, sizeof item);
  // One element is held back for the terminating zero, so a path longer than the array is cut
  // rather than left unterminated.
  const std::size_t length = std::min(source.size(), std::size(item.imagePath) - 1);
  std::copy_n(source.begin(), length, item.imagePath);
  item.quality = static_cast<float>(quality);
  item.pageWidth = paper.cx;
  item.pageHeight = paper.cy;
  item.pdfa = pdfa ? 1 : 0;
  return item;
}

}  // namespace

void CQuickPdfWindow::OnStart() {
  EnableInput(0);
  EnableOptionGroups(false);
  // none_of is also true for an empty list, so a window without pages closes here as well.
  if (std::none_of(m_files.begin(), m_files.end(), file_exists)) {
    Close(1);
    return;
  }
  if (m_nExportMode == 1) {
    ExportEachToPdf();
    return;
  }
  // The missing files must go before the count is taken: m_nPageCount is both the bar's maximum
  // and the total in the progress label.
  std::erase_if(m_files, [](const std::u16string& file) { return !file_exists(file); });
  m_nPageCount = static_cast<int>(m_files.size());
  ExportToOnePdf();
}

void CQuickPdfWindow::ExportToOnePdf() {
  std::u16string path;
  const int chosen =
      WithKeyboardHookReleased(m_pOwner, [&] { return m_hooks.chooseSaveFile(path, u"pdf(*.pdf)|*.pdf||"); });
  if (chosen != 0 || path.empty()) {
    Close(2);
    return;
  }
  if (file_exists(path) &&
      m_hooks.messageBox(TranslateText(QStringLiteral("该文件夹下存在同名文件，是否覆盖？")), true) != 1) {
    Close(2);
    return;
  }
  m_sOutputPath = path;
  if (auto* bar = dui::FindControlAs<dui::CProgressUI>(m_pm, u"MProgressCtrl")) bar->SetMaxValue(m_nPageCount);
  m_nProgress = 0;
  SetProgress(0);
  StartWriteThread();
}

// The settings are taken here, on the UI thread: the writer never reads a control.
void CQuickPdfWindow::StartWriteThread() {
  PdfPageOptions options;
  options.quality = SelectedCompression();
  options.pageWidth = m_szPaperMm.cx;
  options.pageHeight = m_szPaperMm.cy;
  options.pdfa = IsPdfA();
  const HWND main_window = m_pOwner != nullptr ? m_pOwner->GetOwnerWindow() : nullptr;
  // The lambda owns copies of the list and the path, so the thread does not touch the window's
  // members; mutable lets it erase from its own list.
  StartWriter([main_window, options, files = m_files, path = m_sOutputPath](const ExportProgress& progress,
                                                                            const std::atomic<bool>& stop) mutable {
    // Checked again because a file can disappear between OnStart's check and the moment the thread
    // gets here.
    std::erase_if(files, [](const std::u16string& file) { return !file_exists(file); });
    // Posted, not sent: the UI thread may be waiting for this thread in the destructor.
    if (main_window != nullptr) win::post_message(main_window, kMsgRemoveKeyboardHook, 0, 0);
    const PdfExportResult result = WritePdfFile(files, "", "", path, options, progress, stop);
    if (main_window != nullptr) win::post_message(main_window, kMsgInstallKeyboardHook, 0, 0);
    return ExportOutcome{result.written, false, result.failedPages};
  });
}

void CQuickPdfWindow::ExportEachToPdf() {
  std::u16string folder;
  std::vector<fs::path> targets;
  // Refusing to overwrite leads back to the folder chooser with the inputs enabled; only a
  // cancelled choice closes the window. The single-file export differs: a refusal there closes it.
  for (;;) {
    const int chosen = WithKeyboardHookReleased(m_pOwner, [&] { return m_hooks.chooseFolder(folder); });
    // Zero means cancelled here, the reverse of chooseSaveFile, where zero means a name was
    // chosen.
    if (chosen == 0 || folder.empty()) {
      EnableInput(1);
      Close(2);
      return;
    }
    std::error_code error;
    fs::create_directories(fs::path(folder), error);
    targets = OutputPathsByTitle(m_files, fs::path(folder), ".pdf");
    for (const char16_t* name : {u"MProgressCtrl", u"Label_progress2"}) {
      if (dui::CControlUI* control = m_pm.FindControl(QString::fromUtf16(name))) {
        control->SetVisible(true);
        control->SetEnabled(true);
      }
    }
    if (!AnyFileExists(targets) ||
        m_hooks.messageBox(TranslateText(QStringLiteral("该文件夹下存在同名文件，是否覆盖？")), true) == 1) {
      break;
    }
    EnableInput(1);
  }
  EnableInput(0);
  g_pdfOutputFolder = folder;
  const int quality = SelectedCompression();
  // The items live in a member because OnItemDone passes the same list to m_run after this method
  // has returned. They are built in the order of m_files, the list the targets came from.
  m_items.clear();
  for (const std::u16string& file : m_files) m_items.push_back(make_item(file, quality, m_szPaperMm, IsPdfA()));
  m_nProgress = 0;
  SetProgress(0);
  const bool started = m_run.Start<PDF_CREATE_DATA>(
      m_items, std::move(targets), kPdfShares, GetHWND(),
      [](PDF_CREATE_DATA& item, const std::u16string& target) { return CreateSinglePagePdf(&item, target); });
  if (!started) FinishEachExport();
}

// Progress counts finished items and ignores which one finished, so the bar moves up by one even
// when the items end out of order.
void CQuickPdfWindow::OnItemDone(WPARAM item) {
  m_run.ItemDone(m_items, item);
  SetProgress(++m_nProgress);
}

// Undoes both locks set by OnStart, so another export can be started from the same window.
void CQuickPdfWindow::ShowFailure(const QString& text) {
  EnableInput(1);
  EnableOptionGroups(true);
  ShowRedStatus(m_pm, QStringLiteral("Status"), text);
}
