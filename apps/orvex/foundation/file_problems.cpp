// The texts of the file problems.
#include "foundation/file_problems.h"

#include <cerrno>
#include <filesystem>

#include "foundation/text_lookup.h"

// Carries a file failure from the system's error number to the text a user reads. WriteProblemOf
// reduces errno to a FileProblem, which can be stored in a PageFailure and passed on without any
// text. FileProblemText later turns it into a translated sentence, and FailureLines joins such
// sentences into a list for several files.
FileProblem WriteProblemOf(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    // A used-up quota and a file past the size limit are told as a full disk too.
    case EFBIG: return FileProblem::kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS: return FileProblem::kNoPermission;
    case ENOENT:
    case ENOTDIR: return FileProblem::kFolderMissing;
    // Any other number, 0 included, ends here, so call this only after a failed write.
    default: return FileProblem::kNotWritten;
  }
}

QString FileProblemText(FileProblem problem) {
  const char* key = "";
  // There is no default case, so a new enumerator needs its own sentence here.
  switch (problem) {
    case FileProblem::kNone: return {};
    case FileProblem::kDiskFull: key = "磁盘空间不足。"; break;
    case FileProblem::kNoPermission: key = "没有写入该位置的权限。"; break;
    case FileProblem::kFolderMissing: key = "文件所在的文件夹不存在。"; break;
    case FileProblem::kNotWritten: key = "文件无法写入。"; break;
    case FileProblem::kNotEncoded: key = "图片无法编码。"; break;
    case FileProblem::kNotImageType: key = "无法保存为这种文件类型，请选择BMP、JPEG、PNG或TIFF。"; break;
    case FileProblem::kMissing: key = "文件不存在。"; break;
    case FileProblem::kNotRegularFile: key = "不是普通文件。"; break;
    case FileProblem::kEmpty: key = "文件为空（0 字节）。"; break;
    case FileProblem::kNotPicture: key = "不是JPG图片。"; break;
    case FileProblem::kPngNamedJpeg: key = "这是以.jpg命名的PNG图片。"; break;
    case FileProblem::kCutShort: key = "图片文件不完整。"; break;
    case FileProblem::kTooLarge: key = "图片超过10M。"; break;
    case FileProblem::kPictureTooLarge: key = "图片尺寸过大，无法打开。"; break;
    case FileProblem::kDamaged: key = "图片已损坏，无法读取。"; break;
    case FileProblem::kNotProcessed: key = "图片处理失败。"; break;
    case FileProblem::kNotStarted: key = "未处理：任务已停止。"; break;
    case FileProblem::kAlreadyListed: key = "文件已在列表中。"; break;
    case FileProblem::kPastImportLimit: key = "超出一次导入的文件数量上限。"; break;
    case FileProblem::kCopyFailed: key = "文件复制失败。"; break;
  }
  // The Chinese sentence itself is what TranslateText receives, so rewording one changes the text
  // that is looked up.
  return TranslateText(QString::fromUtf8(key));
}

QString FailureLines(const std::vector<PageFailure>& failures, std::size_t shown) {
  QString text;
  for (std::size_t i = 0; i < failures.size() && i < shown; ++i) {
    if (!text.isEmpty()) text += u'\n';
    // Only the last part of the path is shown: "/a/b.jpg" starts its line with "b.jpg: ".
    text += QString::fromStdU16String(std::filesystem::path(failures[i].path).filename().u16string()) +
            QStringLiteral(": ") + FileProblemText(failures[i].problem);
  }
  // With 5 failures and shown at 3, three lines are followed by a fourth holding just the
  // ellipsis.
  if (failures.size() > shown) text += QStringLiteral("\n…");
  return text;
}

QString NothingOpenedText(const std::u16string& what) {
  return TranslateText(QStringLiteral("无法打开：")) + u'\n' + QString::fromStdU16String(what) + u'\n' +
         TranslateText(QStringLiteral("系统中没有能打开它的程序（xdg-open 失败），请安装文件管理器或网页浏览器。"));
}
