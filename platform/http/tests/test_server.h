// The scripted test server (test_server.py) over HTTPS with a certificate of a CA made for the
// test run, or over plain HTTP. Usable by every test that talks to a web service.
#pragma once

#include <rapidjson/document.h>

#include <filesystem>
#include <string>
#include <vector>

namespace http::test {

// Certificates made with openssl in a folder: ca.pem, and server certificates for the names
// localhost, 127.0.0.1 and halvet-resource.localhost ("good"), an expired one ("expired"), one for
// another name ("wrongname") and one from an authority nobody trusts ("untrusted").
class TestCertificates {
 public:
  explicit TestCertificates(std::filesystem::path folder);
  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path ca() const { return folder_ / "ca.pem"; }
  std::filesystem::path certificate(const std::string& kind) const { return folder_ / (kind + ".pem"); }
  std::filesystem::path key(const std::string& kind) const { return folder_ / (kind + ".key"); }

 private:
  std::filesystem::path folder_;
};

class TestServer {
 public:
  // certificate kind "" serves plain HTTP.
  TestServer(const TestCertificates& certificates, const std::string& kind);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int port() const { return port_; }
  // "https://localhost:<port>" (or http), without a trailing "/".
  std::string base(const std::string& host = "localhost") const;
  // Where the server keeps its log and the objects it stored.
  const std::filesystem::path& folder() const { return folder_; }
  // The request log, one JSON line per request.
  std::string log() const;
  // The logged requests whose path contains path_part, parsed, in order.
  std::vector<rapidjson::Document> requests(const std::string& path_part) const;
  void stop();

 private:
  std::filesystem::path folder_;
  bool is_secure_;
  int pid_ = -1;
  int port_ = 0;
};

// A loopback port nothing listens on, for refused-connection cases.
int closed_port();

}  // namespace http::test
