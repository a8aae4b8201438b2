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

// xdg-open hands the path to the desktop's opener and ends, or fails at once when nothing can
// open it; one still running after this long runs the application itself.
constexpr std::uint32_t kOpenerTimeoutMs = 2000;

// Whether a helper started, and either still runs after timeout_ms or ended without an error.
bool started_and_ran(win::Process helper, std::uint32_t timeout_ms) {
  if (!helper.is_started()) return false;
  const std::optional<int> code = helper.wait(timeout_ms);
  return !code || *code == 0;
}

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
  return started_and_ran(win::Process::start(program, {win::utf16_to_utf8(pathOrLink)}), kOpenerTimeoutMs);
}

bool ComposeEMail(std::u16string_view address) {
  const std::filesystem::path program = win::find_on_path("xdg-email");
  if (program.empty() || address.empty()) return false;
  return started_and_ran(win::Process::start(program, {win::utf16_to_utf8(address)}), kMailTimeoutMs);
}

bool ShowInFileManager(std::u16string_view filePath) {
  if (filePath.empty()) return false;
  const QString file = QString::fromStdU16String(std::u16string(filePath));
  if (show_items(file)) return true;
  const std::filesystem::path folder = std::filesystem::path(win::utf16_to_utf8(filePath)).parent_path();
  return OpenWithDefaultApplication(win::utf8_to_utf16(folder.empty() ? std::string(".") : folder.string()));
}

}  // namespace shell
