// Starting and stopping the test's own CUPS scheduler, and the folder where cups-pdf puts what it prints.
#include "private_cupsd.h"

#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "export_fixtures.h"
#include "window_test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCupsd[] = "/usr/sbin/cupsd";
constexpr char kBackend[] = "/usr/lib/cups/backend/cups-pdf";
constexpr char kPpd[] = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

}  // namespace

PrivateCupsd::PrivateCupsd() { Start(); }

// Each failure stores its reason in m_error and returns; Running() is true only while that text is
// empty.
void PrivateCupsd::Start() {
  if (geteuid() != 0) {
    m_error = "cups-pdf runs as root only, and the test does not";
    return;
  }
  for (const char* needed : {kCupsd, kBackend, kPpd}) {
    if (!fs::exists(needed)) {
      m_error = std::string(needed) + " is not installed (packages cups and printer-driver-cups-pdf)";
      return;
    }
  }
  const fs::path root = m_folder.path();
  for (const char* sub : {"spool", "tmp", "cache", "state", "log"}) fs::create_directories(root / sub);
  // The temporary stream is closed at the end of the statement, so the file is complete before
  // cupsd reads it.
  std::ofstream(root / "cupsd.conf") << "Listen " << Socket() << "\nBrowsing No\nWebInterface No\n"
                                     << "DefaultAuthType None\nLogLevel warn\n"
                                     << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                     << "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n"
                                     << "  </Limit>\n</Policy>\n";
  std::ofstream(root / "cups-files.conf")
      << "ServerRoot " << root.string() << "\nRequestRoot " << (root / "spool").string() << "\nTempDir "
      << (root / "tmp").string() << "\nCacheDir " << (root / "cache").string() << "\nStateDir "
      << (root / "state").string() << "\nErrorLog " << (root / "log/error_log").string() << "\nAccessLog "
      << (root / "log/access_log").string() << "\nPageLog " << (root / "log/page_log").string()
      << "\nUser lp\nGroup lp\nSystemGroup root\n";
  // Built before the fork, so the child has nothing left to do but exec.
  const std::string conf = (root / "cupsd.conf").string();
  const std::string files = (root / "cups-files.conf").string();
  m_pid = fork();
  if (m_pid == 0) {
    // -f keeps cupsd in the foreground, so m_pid remains the scheduler's own process, which the
    // destructor can signal and wait for.
    execl(kCupsd, kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
    // Reached only if exec fails; _exit skips the exit handlers and buffers inherited from the
    // test.
    _exit(127);
  }
  // On a timeout m_pid stays set, so the destructor still ends the child.
  if (m_pid < 0 || !startup_test::WaitUntil([&] { return fs::exists(Socket()); }, 10000)) {
    m_error = "cupsd did not open its socket";
    return;
  }
  // "added" is printed only when lpadmin succeeds; otherwise its error text goes into m_error.
  const std::string added = export_test::run("lpadmin -h " + export_test::quoted(Socket()) + " -p " + kQueue +
                                             " -E -v cups-pdf:/ -P " + kPpd + " 2>&1 && echo added");
  if (added.find("added") == std::string::npos) m_error = "lpadmin could not add the queue: " + added;
}

PrivateCupsd::~PrivateCupsd() {
  // Also essential because kill() with -1 would signal every process it may reach.
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  // Waiting reaps the child and lets cupsd finish before m_folder is destroyed.
  waitpid(m_pid, nullptr, 0);
}

fs::path PrivateCupsd::OutputFolder() {
  const passwd* user = getpwuid(geteuid());
  return fs::path(user != nullptr ? user->pw_dir : "/root") / "PDF";
}
