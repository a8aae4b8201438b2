// xdg-open and the FileManager1 interface.
#include <shell/open.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

#include <win/process.h>
#include <win/text.h>

namespace shell {

namespace {

// xdg-email ends once the mail program has the message, or fails at once without one; a mail
// program still running after this long has taken it.
constexpr std::uint32_t kMailTimeoutMs = 10000;

// A short wait: the file manager answers at once or is not there.
constexpr int kFileManagerTimeoutMs = 2000;

bool show_items(const QString& file) {
  // Qt's bus connection lives on a thread of the application object; without one, go by folder.
  if (QCoreApplication::instance() == nullptr) return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)} << QString();
  return bus.call(call, QDBus::Block, kFileManagerTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

bool OpenWithDefaultApplication(std::u16string_view pathOrLink) {
  const std::filesystem::path program = win::find_on_path("xdg-open");
  if (program.empty() || pathOrLink.empty()) return false;
  return win::Process::start(program, {win::utf16_to_utf8(pathOrLink)}).is_started();
}

bool ComposeEMail(std::u16string_view address) {
  const std::filesystem::path program = win::find_on_path("xdg-email");
  if (program.empty() || address.empty()) return false;
  win::Process mail = win::Process::start(program, {win::utf16_to_utf8(address)});
  if (!mail.is_started()) return false;
  const std::optional<int> code = mail.wait(kMailTimeoutMs);
  return !code || *code == 0;
}

bool ShowInFileManager(std::u16string_view filePath) {
  if (filePath.empty()) return false;
  const QString file = QString::fromStdU16String(std::u16string(filePath));
  if (show_items(file)) return true;
  const std::filesystem::path folder = std::filesystem::path(win::utf16_to_utf8(filePath)).parent_path();
  return OpenWithDefaultApplication(win::utf8_to_utf16(folder.empty() ? std::string(".") : folder.string()));
}

}  // namespace shell
