// Moving files to the Trash through Qt's freedesktop Trash support.
#include <shell/trash.h>

#include <QFile>
#include <QString>

namespace shell {

bool MoveToTrash(std::u16string_view path) {
  if (path.empty()) return false;
  const QString name = QString::fromUtf16(path.data(), static_cast<qsizetype>(path.size()));
  return QFile::moveToTrash(name);
}

}  // namespace shell
