// The BMP conversion window.
#include "batch/bmp_window.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "batch/batch_tool_owner.h"
#include "batch/page_rewrite.h"
#include "export/export_names.h"
#include "foundation/image_files.h"
#include "foundation/replacing_write.h"
#include "foundation/text_lookup.h"

namespace {

// The BMP writer takes no compression.
constexpr int kBmpCompression = 0;

}  // namespace

// Completion::kTimer makes the base class find the end of the run by polling, not from the
// worker's done message.
CBMPWindow::CBMPWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks)
    : CBatchDialog(std::move(skinFile), owner, std::move(hooks), Completion::kTimer) {}

QString CBMPWindow::GetWindowClassName() const { return QStringLiteral("UI_BMP_Dialog"); }

void CBMPWindow::OnWindowInit() { EnableInput(true); }

void CBMPWindow::OnClick(const QString& name) {
  if (name == u"ButtonOK") OnStart();
  if (name == u"closebtn") Close(2);
}

void CBMPWindow::EnableInput(bool enabled) {
  SetControlEnabled(u"closebtn", enabled);
  SetControlEnabled(u"ButtonOK", enabled);
  SetControlShown(u"MProgress", !enabled);
  SetControlShown(u"Status", !enabled);
}

void CBMPWindow::OnStart() {
  if (IsRunActive()) return;
  std::vector<std::u16string> sources;
  // False leaves out ticked pages that are not JPEG, so a selection of only such pages ends in the
  // missing-selection text.
  if (Owner() != nullptr) Owner()->GetCheckedFiles(sources, false);
  if (sources.empty()) {
    ShowMissingSelection();
    return;
  }
  std::u16string folder;
  if (!ChooseDestinationFolder(folder)) return;
  if (IsSameFolder(std::filesystem::path(folder), std::filesystem::path(sources.front()).parent_path())) {
    Hooks().messageBox(TranslateText(QStringLiteral("存储位置不允许与当前文件相同！")), false);
    return;
  }
  // Worked out once and handed to the worker, so the names checked for existing files are the
  // names written; targets[i] belongs to sources[i].
  const std::vector<std::filesystem::path> targets = OutputPathsByTitle(sources, folder, ".bmp");
  const bool any_exists = std::any_of(targets.begin(), targets.end(), [](const std::filesystem::path& target) {
    return std::filesystem::exists(target);
  });
  // One question covers the whole batch and comes before anything is disabled or written. Any
  // answer but 1 leaves the dialog ready for another try.
  if (any_exists &&
      Hooks().messageBox(TranslateText(QStringLiteral("该文件夹下存在同名文件，是否覆盖？")), true) != 1) {
    return;
  }
  EnableInput(false);
  // EnableInput has just made Status visible, so red text left by an earlier click without a
  // selection would show again.
  if (dui::CControlUI* status = m_pm.FindControl(QStringLiteral("Status"))) status->SetText(QString());
  // Both lists are captured by copy because the worker goes on after OnStart has returned and its
  // locals are gone.
  StartRun(static_cast<int>(sources.size()), [sources, targets](BatchRun& run) {
    for (std::size_t i = 0; i < sources.size() && !run.StopRequested(); ++i) {
      const std::filesystem::path source(sources[i]);
      FileProblem problem = JpegFileProblem(source);
      // Cleared for each page so that WriteProblemOf cannot blame this page for an error left by
      // an earlier one.
      errno = 0;
      if (problem == FileProblem::kNone && !WriteReplacing(targets[i], [&](const std::filesystem::path& temporary) {
            return ConvertImageToPng(source, temporary, kBmpCompression) == 0;
          })) {
        problem = WriteProblemOf(errno);
      }
      if (problem != FileProblem::kNone) run.ReportFailure(sources[i], problem);
      // Failed pages count too: with 5 pages and 1 failure the progress still reaches 5.
      run.ReportProgress(static_cast<int>(i) + 1);
    }
  });
}
