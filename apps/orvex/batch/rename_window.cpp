// The batch rename window.
#include "batch/rename_window.h"

#include <filesystem>

#include <win/text.h>

#include "batch/batch_tool_owner.h"
#include "foundation/image_files.h"
#include "foundation/logger.h"
#include "foundation/replacing_write.h"
#include "foundation/text_lookup.h"

namespace {

// Reads the name fields, keeps an example of the result up to date and copies the ticked JPEG
// pages under numbered names. Each text change runs ReadFields, which writes corrections back into
// the number fields, and then renews the example. OnStart asks all its questions before it
// disables the input, so a refusal leaves the window ready for another try. The run works on its
// own copies of the sources, folder and numbers and counts finished copies in g_renameCopyCount.
std::u16string field_text(dui::CPaintManagerUI& pm, const QString& name) {
  const dui::CControlUI* field = pm.FindControl(name);
  return field == nullptr ? std::u16string() : field->GetText().toStdU16String();
}

void set_field_text(dui::CPaintManagerUI& pm, const QString& name, const std::u16string& text) {
  dui::CControlUI* field = pm.FindControl(name);
  // Writing only on a difference matters because text changes lead back here through ShowPreview:
  // a field that already holds its corrected text is left alone, which ends the circle.
  if (field != nullptr && field->GetText().toStdU16String() != text) field->SetText(QString::fromStdU16String(text));
}

bool copy_whole(const std::filesystem::path& source, const std::filesystem::path& target) {
  return WriteReplacing(target, [&](const std::filesystem::path& temporary) {
    std::error_code error;
    // The error_code form reports a failed copy as false instead of throwing, and
    // overwrite_existing lets the copy succeed when the temporary file is already there.
    return std::filesystem::copy_file(source, temporary, std::filesystem::copy_options::overwrite_existing, error);
  });
}

}  // namespace

CRenameWindow::CRenameWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks)
    : CBatchDialog(std::move(skinFile), owner, std::move(hooks), Completion::kTimer) {}

QString CRenameWindow::GetWindowClassName() const { return QStringLiteral("UIRenameDialog"); }

void CRenameWindow::OnWindowInit() {
  m_sources.clear();
  std::vector<std::u16string> ticked;
  if (Owner() != nullptr) Owner()->GetCheckedFiles(ticked, false);
  for (const std::u16string& path : ticked) {
    // Other file types are dropped before numbering, so they leave no gap in the numbers.
    if (IsJPGFile(std::filesystem::path(path))) m_sources.push_back(path);
  }
  EnableInput(true);
  ShowPreview();
}

void CRenameWindow::OnClick(const QString& name) {
  if (name == u"RenameCheckButton") OnStart();
  if (name == u"closebtn") Close(2);
}

void CRenameWindow::OnOtherNotify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_TEXTCHANGED)) ShowPreview();
}

void CRenameWindow::EnableInput(bool enabled) {
  // The close button stays usable during a run: a close stops after the file in hand.
  SetControlEnabled(u"RenameCheckButton", enabled);
  SetControlShown(u"MProgressCtrl", !enabled);
  SetControlShown(u"MProgress", !enabled);
}

RenameFields CRenameWindow::ReadFields() {
  const RenameFields typed{
      field_text(m_pm, QStringLiteral("Rename_Name")), field_text(m_pm, QStringLiteral("Rename_Digit")),
      field_text(m_pm, QStringLiteral("Rename_Start")), field_text(m_pm, QStringLiteral("Rename_Step"))};
  // The prefix passes through unchanged and is judged only in OnStart, so a name may end in a
  // digit while it is being typed.
  const RenameFields corrected = ReadRenameFields(typed).corrected;
  set_field_text(m_pm, QStringLiteral("Rename_Digit"), corrected.digits);
  set_field_text(m_pm, QStringLiteral("Rename_Start"), corrected.start);
  set_field_text(m_pm, QStringLiteral("Rename_Step"), corrected.step);
  return corrected;
}

void CRenameWindow::ShowPreview() {
  const std::u16string text = MakePreviewText(ReadFields(), m_sources);
  if (dui::CControlUI* label = m_pm.FindControl(QStringLiteral("Rename_pic_lable"))) {
    label->SetText(QString::fromStdU16String(text));
  }
}

void CRenameWindow::OnStart() {
  if (IsRunActive()) return;
  const RenameFields fields = ReadFields();
  if (!IsValidPrefix(fields.prefix)) {
    Hooks().messageBox(TranslateText(QStringLiteral("前缀最长40个字符，可以为空，不能以数字或空格结尾！")), false);
    if (dui::CControlUI* prefix = m_pm.FindControl(QStringLiteral("Rename_Name"))) prefix->SetFocus();
    return;
  }
  if (m_sources.empty()) {
    ShowMissingSelection();
    return;
  }
  std::u16string folder;
  if (!ChooseDestinationFolder(folder)) return;
  if (AnySourceIn(m_sources, folder)) {
    Hooks().messageBox(TranslateText(QStringLiteral("存储位置不允许与当前文件相同！")), true);
    return;
  }
  const RenameNumbers numbers = ReadRenameFields(fields);
  // Only the answer 1 goes on to overwrite; any other answer ends the start with nothing changed.
  if (HasNameConflicts(BuildTargetNames(m_sources, folder, fields.prefix, numbers)) &&
      Hooks().messageBox(TranslateText(QStringLiteral("该文件夹下存在同名文件，是否覆盖？")), true) != 1) {
    return;
  }
  EnableInput(false);
  // Reset before StartRun, because the run begins adding to it; a later reset could lose copies
  // already counted.
  g_renameCopyCount = 0;
  StartRun(static_cast<int>(m_sources.size()), [sources = m_sources, folder = std::filesystem::path(folder), fields,
                                                numbers](BatchRun& run) {
    const std::vector<std::filesystem::path> targets = BuildTargetNames(sources, folder, fields.prefix, numbers);
    // The stop request is looked at between files, so a copy that has begun is finished.
    for (std::size_t i = 0; i < sources.size() && !run.StopRequested(); ++i) {
      if (targets[i].empty()) {
        g_logger.LogError("[%s--%d]File [%s] is invalid path", "CRenameWindow::BatchRenameThread", __LINE__,
                          win::utf16_to_utf8(sources[i]).c_str());
        // A skipped source reports no progress of its own; the next file makes up for it, since
        // the report is the position in the list: with the second of three missing, 1 and then 3.
        continue;
      }
      // A failed copy is left out of the count, yet the run goes on and progress still moves.
      if (copy_whole(std::filesystem::path(sources[i]), targets[i])) ++g_renameCopyCount;
      run.ReportProgress(static_cast<int>(i) + 1);
    }
  });
}
