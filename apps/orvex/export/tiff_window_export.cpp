// The TIFF window's exports: one multi-page file on a thread of its own, or one file per image
// on the batch pool; what failed stays in the red status line instead of a close with success.
#include "export/tiff_window.h"

#include <dui/basic_controls.h>
#include <dui/find_control.h>

#include "export/export_names.h"
#include "foundation/export_window_owner.h"
#include "foundation/text_lookup.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kTiffShares = 3;

}  // namespace

void CTiffWindow::OnStart() {
  m_sources.clear();
  m_nFileCount = m_pOwner != nullptr ? m_pOwner->GetCheckedFiles(m_sources, false) : 0;
  if (auto* bar = dui::FindControlAs<dui::CProgressUI>(m_pm, u"MProgressCtrl")) bar->SetMaxValue(m_nFileCount);
  SetProgress(0);
  if (m_sources.empty()) {
    ShowRedStatus(m_pm, QStringLiteral("Status"), TranslateText(QStringLiteral("请先在右侧列表中选取目标文件！")));
    return;
  }
  EnableInput(0);
  if (dui::CControlUI* status = m_pm.FindControl(QStringLiteral("Status"))) status->SetText(QString());
  if (m_nLayoutMode == 1) {
    ExportToOneTiff();
  } else {
    ExportEachToTiff();
  }
}

void CTiffWindow::ExportToOneTiff() {
  std::u16string path;
  const int chosen =
      WithKeyboardHookReleased(m_pOwner, [&] { return m_hooks.chooseSaveFile(path, u"tiff(*.tif)|*.tif||"); });
  if (chosen != 0 || path.empty()) {
    EnableInput(1);
    return;
  }
  if (AnyFileExists({fs::path(path)}) &&
      m_hooks.messageBox(TranslateText(QStringLiteral("该文件夹下存在同名文件，是否覆盖？")), true) != 1) {
    EnableInput(1);
    return;
  }
  m_sOutputPath = path;
  EnableInput(0);
  // The settings are read here, on the UI thread, and handed over.
  StartWriter([files = m_sources, path, grey = g_tiffColorMode - 1, compression = g_tiffCompression,
               limit = m_nSizeLimit](const ExportProgress& progress, const std::atomic<bool>& stop) {
    const TiffExportResult result = WriteTiffFile(files, path, grey, compression, progress, stop, limit);
    return ExportOutcome{result.written, result.sizeExceeded, result.failedPages};
  });
}

void CTiffWindow::OnWriterDone(const ExportOutcome& outcome) {
  if (outcome.sizeExceeded) {
    // The pages before the limit stay in the file; the opener says why the rest is missing.
    m_bSizeExceeded = true;
    Close(0);
    return;
  }
  ReportWriterOutcome(outcome, 0);
}

void CTiffWindow::ExportEachToTiff() {
  std::u16string folder;
  const int chosen = WithKeyboardHookReleased(m_pOwner, [&] { return m_hooks.chooseFolder(folder); });
  if (chosen == 0 || folder.empty()) {
    EnableInput(1);
    return;
  }
  std::error_code error;
  fs::create_directories(fs::path(folder), error);
  std::vector<fs::path> targets = OutputPathsByTitle(m_sources, fs::path(folder), ".tif");
  if (AnyFileExists(targets) &&
      m_hooks.messageBox(TranslateText(QStringLiteral("该文件夹下存在同名文件，是否覆盖？")), true) != 1) {
    EnableInput(1);
    return;
  }
  g_tiffOutputFolder = folder;
  const bool started = m_run.Start<std::u16string>(
      m_sources, std::move(targets), kTiffShares, GetHWND(),
      [](std::u16string& source, const std::u16string& target) { return WriteSingleTiff(source, target); });
  if (!started) FinishEachExport();
}

void CTiffWindow::OnItemDone(WPARAM item) {
  m_run.ItemDone(m_sources, item);
  SetProgress(m_nProgress + 1);
}

void CTiffWindow::ShowFailure(const QString& text) {
  EnableInput(1);
  ShowRedStatus(m_pm, QStringLiteral("Status"), text);
}
