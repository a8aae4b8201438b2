// Qt's own file dialogs with the program's rules: write test, no drive roots, 2,000 files.
#include "file_dialogs.h"

#include <QFileDialog>
#include <QRegularExpression>
#include <QStringList>

#include <sys/stat.h>

#include <win/text.h>

#include "file_functions.h"
#include "logger.h"
#include "message_box.h"
#include "program_globals.h"
#include "public_data.h"
#include "text_lookup.h"

namespace {

// Asks the user for a folder, a save name or files to open, and checks the answer before the
// caller gets to use it. Filters arrive as text separated by bars and are rewritten for Qt by the
// helpers at the top. The folder and open dialogs start in g_appPaths.storageFolder, which a
// successful folder choice replaces. Return codes differ: the folder and open functions give 1 for
// success and 0 for none, while SelectFileToSave gives 0 for success.
constexpr std::size_t kMaxOpenedFiles = 2000;
constexpr char16_t kPicturesOnlyFilter[] = u"jpg (*.jpg)|*.jpg||";

// A description that names its patterns itself, "tiff(*.tif)", without them: Qt shows the patterns
// after it. One that is nothing but its patterns, "(*.tif)", is empty.
QString bare_description(const QString& description) {
  const QString trimmed = description.trimmed();
  // The last bracket is taken so that earlier ones survive: "Scan (A4) (*.tif)" becomes "Scan
  // (A4)".
  const qsizetype open = trimmed.lastIndexOf(u'(');
  if (!trimmed.endsWith(u')') || open < 0) return trimmed;
  return trimmed.left(open).trimmed();
}

// "description|patterns|..." as Qt's "description (patterns)" list; "; " between patterns becomes " ".
QStringList name_filters(const std::u16string& filter) {
  const QStringList parts = QString::fromStdU16String(filter).split(u'|');
  QStringList filters;
  // Parts are taken in pairs. "jpg (*.jpg)|*.jpg||" splits into four parts: the first pair gives
  // "jpg (*.jpg)", and the empty description of the second ends the loop.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QString patterns = parts[i + 1];
    patterns.replace(u';', u' ');
    const QString description = bare_description(parts[i]);
    filters << (description.isEmpty() ? patterns.simplified()
                                      : description + QStringLiteral(" (") + patterns.simplified() + u')');
  }
  return filters;
}

// "png" of "PNG (*.png)" or "*.png"; empty for a filter of every file or of several kinds.
QString suffix_of(const QString& filter) {
  static const QRegularExpression kPattern(QStringLiteral("\\*\\.([^\\s()]+)"));
  QStringList suffixes;
  for (QRegularExpressionMatchIterator it = kPattern.globalMatch(filter); it.hasNext();)
    suffixes << it.next().captured(1);
  // "*.*" is captured as "*" and counts as every file. Two patterns give two captures, and neither
  // is preferred.
  return suffixes.size() == 1 && suffixes.front() != u"*" ? suffixes.front() : QString();
}

QString start_folder() { return QString::fromStdU16String(g_appPaths.storageFolder); }

void say_unusable(HWND owner) {
  DuiMessageBox(owner, TranslateText(QStringLiteral("当前路径不可用，请重新选择！")), QString(), 0, 0, 0);
}

}  // namespace

// True for the root itself and for a mount point, recognised by a device number that differs from
// its parent folder's. An empty path, or one that cannot be examined, gives false.
bool IsDriveRoot(const std::u16string& folder) {
  const std::filesystem::path path = win::utf16_to_utf8(folder);
  if (path.empty()) return false;
  const std::filesystem::path normal = path.lexically_normal();
  if (normal == normal.root_path()) return true;
  struct stat self {};
  struct stat parent {};
  // A path with a trailing slash has no file name, so one extra step up is needed: "/mnt/usb/" and
  // "/mnt/usb" both lead to "/mnt".
  const std::filesystem::path parent_path = (normal.has_filename() ? normal : normal.parent_path()).parent_path();
  return ::stat(normal.c_str(), &self) == 0 && ::stat(parent_path.c_str(), &parent) == 0 &&
         self.st_dev != parent.st_dev;
}

// The mode changes only the title. The dialog returns until a folder passes both checks or the
// user gives up, and folder is written only on success.
int SelectStorageFolder(std::u16string& folder, HWND owner, int mode) {
  const QString title = TranslateText(mode == 2 ? QStringLiteral("导入该文件夹下全部jpg图片（不含子文件夹）")
                                      : mode == kTargetFolderMode ? QStringLiteral("选择目标文件夹")
                                                                  : QStringLiteral("设置文件存储位置"));
  for (;;) {
    QFileDialog dialog(nullptr, title, start_folder());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return 0;
    const std::u16string chosen = dialog.selectedFiles().front().toStdU16String();
    if (chosen.empty()) return 0;
    if (IsDriveRoot(chosen)) {
      const int answer = DuiMessageBox(
          owner, TranslateText(QStringLiteral("文件存储位置不允许使用磁盘根目录，请重新选择！")), QString(), 1, 1, 0);
      // Answer 1 opens the dialog again; any other answer counts as a cancel.
      if (answer != 1) return 0;
      continue;
    }
    // The test result 0 means the folder cannot be written to.
    if (TestFileWritable(chosen + u"/tempFileforTest.tmp") == 0) {
      say_unusable(nullptr);
      continue;
    }
    // Kept for every mode, so the next dialog that uses start_folder opens here.
    g_appPaths.storageFolder = chosen;
    folder = chosen;
    return 1;
  }
}

// Returns 0 for a usable path, 1 for a cancel and 3 when the folder fails the write test. With 3
// the path has already been overwritten, and the dialog is not shown again.
int SelectFileToSave(std::u16string& path, const std::u16string& filter, const std::u16string& title, HWND) {
  QFileDialog dialog(nullptr, QString::fromStdU16String(title));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(name_filters(filter));
  // A name typed without its kind gets the kind of file chosen in the list.
  dialog.setDefaultSuffix(suffix_of(dialog.selectedNameFilter()));
  // Keeps the suffix in step when the user picks another kind; a kind with several patterns clears
  // it.
  QObject::connect(&dialog, &QFileDialog::filterSelected,
                   [&dialog](const QString& chosen) { dialog.setDefaultSuffix(suffix_of(chosen)); });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return 1;
  path = dialog.selectedFiles().front().toStdU16String();
  if (TestFileWritable(CPublicData::GetFileDir(path) + u"tempFileforTest.tmp") == 0) {
    say_unusable(nullptr);
    return 3;
  }
  return 0;
}

int OpenImageFileFromFolder(std::vector<std::u16string>& files, bool picturesOnly, HWND,
                            std::vector<std::u16string>* beyondLimit) {
  QFileDialog dialog(nullptr, TranslateText(QStringLiteral("打开文件夹")), start_folder());
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(name_filters(picturesOnly ? kPicturesOnlyFilter : g_strMediaFileFilter));
  if (!picturesOnly) dialog.setDefaultSuffix(QStringLiteral("jpg"));
  // A cancel leaves the caller's list as it was and reports nothing chosen.
  if (dialog.exec() != QDialog::Accepted) return 0;
  std::vector<std::u16string> chosen;
  for (const QString& file : dialog.selectedFiles()) chosen.push_back(file.toStdU16String());
  return TakeOpenedFiles(chosen, files, beyondLimit);
}

// Replaces files with the first 2,000 chosen ones and returns 1; an empty choice returns 0 and
// leaves files as it was.
int TakeOpenedFiles(const std::vector<std::u16string>& chosen, std::vector<std::u16string>& files,
                    std::vector<std::u16string>* beyondLimit) {
  if (chosen.empty()) return 0;
  // chosen and files must be different vectors, or this would empty the input.
  files.clear();
  for (const std::u16string& file : chosen) {
    if (files.size() == kMaxOpenedFiles) {
      g_logger.LogInfo("[%s--%d]Number of Files Selected Reached The Max Limit--2000", "OpenImageFileFromFolder",
                       __LINE__);
      // Of 2,005 chosen files the last 5 go here. At 2,000 or fewer beyondLimit is not touched, so
      // old content stays in it.
      if (beyondLimit != nullptr)
        beyondLimit->assign(chosen.begin() + static_cast<std::ptrdiff_t>(files.size()), chosen.end());
      break;
    }
    files.push_back(file);
  }
  return files.empty() ? 0 : 1;
}
