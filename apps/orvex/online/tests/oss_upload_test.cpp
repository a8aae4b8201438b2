// The cloud-storage upload against the scripted server acting as scanner service and storage:
// token replies, signed puts checked by the server, failures, and a log without credentials.
#include "online/oss_upload.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

#include "foundation/logger.h"
#include "test_server.h"

namespace {

namespace fs = std::filesystem;

// Runs the upload code against one local server that plays both the token service and the storage.
// A test calls use_settings to write a program.ini and name it in the environment; the upload then
// fetches a token, signs a put with it and sends the file. The address picks the server's
// behaviour: the word after token/ chooses the token reply, and the number after oss/ the status
// of the put. Server, certificates, folder and log are shared by the whole suite, so tests use
// object names of their own or compare counts before and after.
constexpr const char* kClientId = "0E93C6B2-5D07-4A19-8C3E-F2A6D40B9157";
// What the server's token replies hand out.
constexpr const char* kKeyId = "STS.TestKeyId";
// Must equal what the server's token replies contain. It holds a slash, a plus and an equals sign,
// so a reply wrongly decoded as form data, where a plus becomes a space, would fail the
// comparison.
constexpr const char* kKeySecret = "Test/Key+Secret=";
constexpr const char* kToken = "TestSecurityToken";

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so a check on an
// empty file has to ask for its existence instead.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream closes at the end of the statement, so the file is complete before the next
// call reads it.
void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Shares one server and one folder among the tests, because they are made once per suite and not
// for each test. The static pointers are valid only between SetUpTestSuite and TearDownTestSuite.
class OssUploadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process number keeps test programs running at the same time out of each other's folders.
    folder_ = new fs::path(fs::temp_directory_path() / ("orvex-oss-upload-" + std::to_string(::getpid())));
    // Made before the server, which is given a reference to them.
    certificates_ = new http::test::TestCertificates(*folder_);
    server_ = new http::test::TestServer(*certificates_, "good");
    fs::create_directories(*folder_ / "log");
    g_logger.Open((folder_->string() + "/log/").c_str());
  }
  static void TearDownTestSuite() {
    // The log is closed before its folder is removed. The server goes before the certificates it
    // refers to, and folder_ last, since remove_all still needs the path.
    g_logger.Close();
    delete server_;
    delete certificates_;
    fs::remove_all(*folder_);
    delete folder_;
    ::unsetenv("ORVEX_PROGRAM_INI");
  }

  // Points program.ini at the server: the token reply kind and the storage endpoint's scheme.
  static void use_settings(const std::string& scanner_service, const std::string& endpoint) {
    // Gives each call an ini file of its own, so earlier settings are never overwritten in place.
    static int count = 0;
    const fs::path ini = *folder_ / ("program-" + std::to_string(++count) + ".ini");
    // CaFile names the test authority, so that the https client can verify the local server's
    // certificate.
    write_file(ini, "[Services]\nScannerService = " + scanner_service + "\nStorageEndpoint = " + endpoint +
                        "\n[Identity]\nStorageClientId = " + kClientId +
                        "\n[Tls]\nCaFile = " + certificates_->ca().string() + "\n");
    ::setenv("ORVEX_PROGRAM_INI", ini.c_str(), 1);
  }
  // Ends in a slash because kOssTokenPath is appended directly.
  static std::string token_base(const std::string& kind) { return server_->base() + "/token/" + kind + "/"; }
  // The storage has a host name of its own, though the same server answers for it.
  static std::string storage() { return server_->base("halvet-resource.localhost"); }

  // Joins every file in the log folder, so the log's file name does not matter. The order of the
  // files is not fixed: search the result for single fragments, not for a sequence.
  static std::string log_text() {
    std::string text;
    for (const auto& entry : fs::directory_iterator(*folder_ / "log")) text += read_file(entry.path());
    return text;
  }

  // A binary archive of size bytes.
  static fs::path archive(std::size_t size) {
    // Seeded with the size, so the same size always gives the same bytes and the same path, and a
    // second call just writes the same file again.
    std::mt19937 random(static_cast<unsigned>(size));
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    const fs::path path = *folder_ / ("archive-" + std::to_string(size) + ".zip");
    write_file(path, bytes);
    return path;
  }

  static fs::path* folder_;
  static http::test::TestCertificates* certificates_;
  static http::test::TestServer* server_;
};

fs::path* OssUploadTest::folder_ = nullptr;
http::test::TestCertificates* OssUploadTest::certificates_ = nullptr;
http::test::TestServer* OssUploadTest::server_ = nullptr;

// Each row asks for the token directly and expects the exact cause. The whole upload, run for the
// failing https rows, must give kOssTokenFailed whatever the cause was.
TEST_F(OssUploadTest, TokenRepliesGiveTheirCodesAndTheCallerSeesFourteen) {
  struct Case {
    std::string base;
    int code;
  };
  const std::vector<Case> cases = {
      {token_base("ok"), 0},
      {token_base("created"), 0},
      {token_base("code1001"), kOssLogicCodeFailed},
      {token_base("status403"), kOssAuthFailed},
      {token_base("notoken"), kOssMemberMissing},
      {token_base("notjson"), kOssJsonFailed},
      {token_base("500"), kOssStatusFailed},
      {token_base("deep"), kOssJsonFailed},
      {token_base("endless"), kOssPerformFailed},
      {"https://localhost:" + std::to_string(http::test::closed_port()) + "/", kOssPerformFailed},
      // Plain http is never used for credentials, even when the caller names it (the whole upload
      // turns the setting into its https form).
      {"http://localhost:" + std::to_string(server_->port()) + "/token/ok/", kOssPerformFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    use_settings(c.base, storage());
    std::string id, secret, token;
    // The three strings are compared only on success, since a failed call may have filled some of
    // them.
    EXPECT_EQ(get_sts_token4oss_putfile((c.base + kOssTokenPath).c_str(), id, secret, token), c.code);
    if (c.code == 0) {
      EXPECT_EQ(id, kKeyId);
      EXPECT_EQ(secret, kKeySecret);
      EXPECT_EQ(token, kToken);
    } else if (c.base.starts_with("https:")) {
      // The plain http row is left out: in its https form it would reach the working ok reply.
      const fs::path file = archive(100);
      EXPECT_EQ(tv_put_object_from_file("oss/200/never.zip", file.c_str()), kOssTokenFailed);
    }
  }
  // The server stores an object under the part of the key after the status, so oss/200/never.zip
  // would appear as never.zip. Status 200 would have stored it, so its absence shows that no put
  // was made.
  EXPECT_FALSE(fs::exists(server_->folder() / "objects" / "never.zip"));
}

// On failure the outputs are not left as they were: a caller has to go by the return code, not by
// whether the strings are filled.
TEST_F(OssUploadTest, AReplyWithoutTheTokenStillStoresTheOtherTwo) {
  use_settings(token_base("notoken"), storage());
  // Old values in all three make an overwritten string distinguishable from an untouched one.
  std::string id = "old id", secret = "old secret", token = "old token";
  EXPECT_EQ(get_sts_token4oss_putfile((token_base("notoken") + kOssTokenPath).c_str(), id, secret, token),
            kOssMemberMissing);
  EXPECT_EQ(id, kKeyId);
  EXPECT_EQ(secret, kKeySecret);
  EXPECT_EQ(token, "old token");
}

TEST_F(OssUploadTest, TheTokenRequestPostsTheClientIdentifier) {
  use_settings(token_base("ok"), storage());
  std::string id, secret, token;
  ASSERT_EQ(get_sts_token4oss_putfile((token_base("ok") + kOssTokenPath).c_str(), id, secret, token), 0);
  const std::string log = server_->log();
  // The search runs up to the closing quote, so a body with further fields after the identifier
  // would not match.
  EXPECT_NE(log.find(std::string("\"body\": \"clientId=") + kClientId + "\""), std::string::npos);
  EXPECT_NE(log.find("\"Content-Type\": \"application/x-www-form-urlencoded\""), std::string::npos);
}

TEST_F(OssUploadTest, PutsAreSignedAndStoredByteIdentical) {
  use_settings(token_base("ok"), storage());
  // 3,145,745 bytes: the odd 17 make sure that a last, partly filled block is sent as well.
  const fs::path file = archive(3 * 1024 * 1024 + 17);
  const std::string bytes = read_file(file);
  // The blank and the ampersand need encoding in an address. The put succeeds only if the
  // signature fits that key, and the stored path must show both characters again.
  EXPECT_EQ(tv_put_object_from_file("oss/200/report/2026 12/a&b.zip", file.c_str()), kOssStored);
  EXPECT_EQ(read_file(server_->folder() / "objects" / "report/2026 12/a&b.zip"), bytes);
  // Status 204 counts as stored just like 200, and a file of no bytes is a valid upload.
  EXPECT_EQ(tv_put_object_from_file("oss/204/empty.zip", archive(0).c_str()), kOssStored);
  EXPECT_TRUE(fs::exists(server_->folder() / "objects" / "empty.zip"));
}

TEST_F(OssUploadTest, RefusedOrUnreadablePutsGiveThirteen) {
  use_settings(token_base("ok"), storage());
  const fs::path file = archive(1000);
  // A redirect is a failure too; it does not count as stored.
  for (const char* key : {"oss/403/a.zip", "oss/301/a.zip"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(tv_put_object_from_file(key, file.c_str()), kOssPutFailed);
  }
  // A local file that cannot be read gives the same code as a refused put.
  EXPECT_EQ(tv_put_object_from_file("oss/200/missing.zip", (*folder_ / "no such file.zip").c_str()), kOssPutFailed);
  // The server checks the signature on its own: a wrong secret is refused.
  EXPECT_EQ(put_object_from_file_by_sts("oss/200/forged.zip", file.c_str(), kKeyId, "wrong secret", kToken),
            kOssPutFailed);
  EXPECT_FALSE(fs::exists(server_->folder() / "objects" / "forged.zip"));
  // The log keeps the storage's own error code, message and request number, which tell a bad
  // signature from a plain refusal although both are status 403.
  EXPECT_NE(log_text().find("code:403, error_code:SignatureDoesNotMatch"), std::string::npos);
  EXPECT_NE(log_text().find("code:403, error_code:AccessDenied, error_msg:Refused by script., "
                            "request_id:TestRequest1"),
            std::string::npos);
  // A plain-http endpoint is never used.
  use_settings(token_base("ok"), "http://halvet-resource.localhost:" + std::to_string(server_->port()));
  // The token still comes over https, so the code is that of the put and not of the token.
  EXPECT_EQ(tv_put_object_from_file("oss/200/plain.zip", file.c_str()), kOssPutFailed);
  EXPECT_FALSE(fs::exists(server_->folder() / "objects" / "plain.zip"));
}

TEST_F(OssUploadTest, AStallingServerIsAbandonedWithinTheSpeedLimit) {
  use_settings(token_base("ok"), storage());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(tv_put_object_from_file("stall/30000", archive(1000).c_str()), kOssPutFailed);
  // libcurl averages the speed over the last seconds: the abort comes some 10 seconds after the
  // last byte, long before the server would answer.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// Bytes keep arriving, so only a bound on the whole request can end it.
TEST_F(OssUploadTest, ATricklingTokenReplyEndsAtItsTimeBound) {
  // A byte every 10 s; the request once waited for ever.
  use_settings(token_base("trickle"), storage());
  std::string id, secret, token;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(get_sts_token4oss_putfile((token_base("trickle") + kOssTokenPath).c_str(), id, secret, token),
            kOssPerformFailed);
  // The bound is 15 s; the margin is for a loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(45));
}

TEST_F(OssUploadTest, EveryUploadFetchesFreshCredentials) {
  use_settings(token_base("ok"), storage());
  // Counts the token path in the server's log, which also holds the requests of earlier tests;
  // hence the comparison with the count taken before.
  const auto token_requests = [] {
    const std::string log = server_->log();
    std::size_t count = 0;
    for (std::size_t at = log.find(kOssTokenPath); at != std::string::npos; at = log.find(kOssTokenPath, at + 1)) {
      ++count;
    }
    return count;
  };
  const std::size_t before = token_requests();
  const fs::path file = archive(500);
  EXPECT_EQ(tv_put_object_from_file("oss/200/first.zip", file.c_str()), kOssStored);
  EXPECT_EQ(tv_put_object_from_file("oss/200/second.zip", file.c_str()), kOssStored);
  // Two uploads in a row add two requests: the first token is not used again, even at once.
  EXPECT_EQ(token_requests(), before + 2);
}

// Fails once at the put and once at the token, so the log lines of both paths are searched. The
// log also holds what earlier tests of the suite wrote.
TEST_F(OssUploadTest, TheLogCarriesNoCredential) {
  use_settings(token_base("ok"), storage());
  EXPECT_EQ(tv_put_object_from_file("oss/403/logged.zip", archive(10).c_str()), kOssPutFailed);
  use_settings(token_base("notoken"), storage());
  EXPECT_EQ(tv_put_object_from_file("oss/200/logged.zip", archive(10).c_str()), kOssTokenFailed);
  const std::string log = log_text();
  // These two finds prove that the failures were logged; without them an empty log would pass.
  EXPECT_NE(log.find("Post URL And Field:"), std::string::npos);
  EXPECT_NE(log.find("put object from file failed"), std::string::npos);
  // The fragments STS. and clientId also catch a shortened key or a posted field whose value was
  // masked.
  for (const char* secret : {kClientId, kKeyId, kKeySecret, kToken, "STS.", "clientId"}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
}

}  // namespace
