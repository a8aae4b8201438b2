// Starting the scripted server and making its certificates.
#include "test_server.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Provides the counterpart the HTTP tests talk to: a Python server run as a child process, and
// throwaway certificates made with the openssl command. The certificates have to exist first,
// because a secure server is started with the files of its kind. The server reports back through
// its own folder: a port file, awaited during construction, and a request log that is read afresh
// at each query. Failures while setting up are thrown as exceptions, and the child process is
// ended by stop() or the destructor.
extern char** environ;

namespace http::test {

namespace {

// The command's output is discarded, so the exception's text is all that tells which step failed.
void run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// Appended piece by piece: GCC 12's optimiser warns falsely about "'" + string.
std::string quoted(const std::filesystem::path& path) {
  // Single quotes keep a path with spaces one word for the shell. The path must not contain a
  // single quote itself.
  std::string text = "'";
  text += path.string();
  text += '\'';
  return text;
}

// Leaves a self-signed name.pem and its name.key, valid for two days. The key is unencrypted
// (-nodes), so openssl asks for no passphrase here or when signing.
void make_authority(const std::filesystem::path& folder, const std::string& name) {
  run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Orvex Test " + name + "' -keyout " +
      quoted(folder / (name + ".key")) + " -out " + quoted(folder / (name + ".pem")));
}

// A server certificate signed by the authority; an expired one ended a day ago.
void make_server(const std::filesystem::path& folder, const std::string& kind, const std::string& authority,
                 const std::string& names, bool is_expired) {
  const auto key = folder / (kind + ".key");
  const auto request = folder / (kind + ".csr");
  const auto extensions = folder / (kind + ".ext");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // openssl reads it.
  std::ofstream(extensions) << "subjectAltName=" << names << "\nbasicConstraints=CA:FALSE\n";
  run("openssl req -newkey rsa:2048 -nodes -subj '/CN=" + kind + "' -keyout " + quoted(key) + " -out " +
      quoted(request));
  const std::string dates = is_expired ? " -days -1" : " -days 2";
  // The host names reach the certificate through -extfile; the signing request carries only the
  // common name.
  run("openssl x509 -req -in " + quoted(request) + " -CA " + quoted(folder / (authority + ".pem")) + " -CAkey " +
      quoted(folder / (authority + ".key")) + " -CAcreateserial -out " + quoted(folder / (kind + ".pem")) +
      " -extfile " + quoted(extensions) + dates);
}

}  // namespace

TestCertificates::TestCertificates(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::filesystem::create_directories(folder_);
  // Both authorities come before the server certificates, which are signed with their files.
  make_authority(folder_, "ca");
  make_authority(folder_, "stranger");
  const std::string names = "DNS:localhost,IP:127.0.0.1,DNS:halvet-resource.localhost";
  // Each bad certificate differs from the good one in a single property (dates, names or signer),
  // so a refusal can be put down to that property.
  make_server(folder_, "good", "ca", names, false);
  make_server(folder_, "expired", "ca", names, true);
  make_server(folder_, "wrongname", "ca", "DNS:elsewhere.example", false);
  make_server(folder_, "untrusted", "stranger", names, false);
}

TestServer::TestServer(const TestCertificates& certificates, const std::string& kind)
    : folder_(certificates.folder() / ("server-" + (kind.empty() ? std::string("plain") : kind) + "-" +
                                       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))),
      is_secure_(!kind.empty()) {
  std::filesystem::create_directories(folder_);
  const char* source = std::getenv("ORVEX_SOURCE_DIR");
  const std::string script =
      std::string(source != nullptr ? source : ORVEX_DEFAULT_SOURCE_DIR) + "/platform/http/tests/test_server.py";
  std::vector<std::string> arguments = {
      "python3", script, "--port-file", (folder_ / "port").string(), "--log", (folder_ / "requests.log").string()};
  if (is_secure_) {
    arguments.insert(arguments.end(),
                     {"--cert", certificates.certificate(kind).string(), "--key", certificates.key(kind).string()});
  }
  // The pointers refer to the strings in arguments, which must not change or go away until the
  // process is spawned.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  if (::posix_spawnp(&pid_, "python3", nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start the test server");
  }
  // Waits up to 10 s (1000 times 10 ms) for the server to write its port.
  for (int i = 0; i < 1000 && !std::filesystem::exists(folder_ / "port"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // If the file is missing the read fails and port_ stays 0, which the next line turns into an
  // exception.
  std::ifstream(folder_ / "port") >> port_;
  if (port_ == 0) throw std::runtime_error("the test server did not start");
}

TestServer::~TestServer() { stop(); }

// Returns only after the child has exited and been reaped. port_ is kept, so base() still names
// the old address afterwards.
void TestServer::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
  // Makes a second call, such as the destructor's after an explicit stop(), do nothing.
  pid_ = -1;
}

std::string TestServer::base(const std::string& host) const {
  return (is_secure_ ? "https://" : "http://") + host + ":" + std::to_string(port_);
}

// Gives an empty string when there is no log file.
std::string TestServer::log() const {
  std::ifstream in(folder_ / "requests.log");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<rapidjson::Document> TestServer::requests(const std::string& path_part) const {
  std::vector<rapidjson::Document> found;
  std::stringstream lines(log());
  for (std::string line; std::getline(lines, line);) {
    rapidjson::Document request;
    request.Parse(line.c_str());
    // The match is by substring: "/bytes/10" also finds "/bytes/100000". Lines that do not parse
    // or have no path are skipped.
    if (!request.HasParseError() && request.HasMember("path") &&
        std::string(request["path"].GetString()).find(path_part) != std::string::npos)
      found.push_back(std::move(request));
  }
  return found;
}

int closed_port() {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, which lets the system choose a free one at bind; getsockname then tells
  // which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(socket);
  return ntohs(address.sin_port);
}

}  // namespace http::test
