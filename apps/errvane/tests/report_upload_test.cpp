// The report archive against the scripted server acting as scanner service and storage: packed
// in order and stored under the report's key, and four refused puts leave nothing stored.
#include <online/failure_report.h>
#include <report_upload.h>
#include <test_server.h>
#include <test_support/files.h>
#include <test_support/temporary_folder.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::u16;
using test_support::write_file;

namespace {

// Returns what the command wrote to standard output, with any zero bytes kept because each block
// is appended by length. The exit status is dropped, so a caller who needs it must have the
// command print something on success. If the pipe cannot be opened the result is empty.
std::string run(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  char buffer[4096];
  for (std::size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) output.append(buffer, n);
  return output;
}

// Single quotes keep spaces and shell characters in the path literal; the path itself must not
// contain a single quote.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Calls the packing and storing code directly, with no window. The same server acts as scanner
// service and storage, and files_ holds a main log, a JWApp log and a dump in the order the
// archive should keep.
class ReportUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    certificates_ = std::make_unique<http::test::TestCertificates>(folder_ / "certificates");
    server_ = std::make_unique<http::test::TestServer>(*certificates_, "good");
    const fs::path ini = folder_ / "program.ini";
    ASSERT_TRUE(write_file(ini, "[Services]\nScannerService = " + server_->base() +
                                    "/token/ok/\nStorageEndpoint = " + server_->base("halvet-resource.localhost") +
                                    "\n[Identity]\nStorageClientId = errvane-test\n[Tls]\nCaFile = " +
                                    certificates_->ca().string() + "\n"));
    ::setenv("ORVEX_PROGRAM_INI", ini.c_str(), 1);
    // The dump's text contains a zero byte, so its length is given: four letters and four more
    // bytes make 8. Without it the string would end at the zero byte, and the test would miss a
    // packer that stops there too.
    for (const auto& [name, text] : {std::pair<std::string, std::string>{"2026-12-18.log", "main log\n"},
                                     {"2026-12-18_JWApp.log", "jwapp log\n"},
                                     {"crash.dmp", std::string("MDMP\0\x01\x02\xff", 8)}}) {
      ASSERT_TRUE(write_file(folder_ / name, text));
      files_.push_back(u16(folder_ / name));
    }
  }
  void TearDown() override {
    ::unsetenv("ORVEX_PROGRAM_INI");
    server_.reset();
  }

  fs::path stored(const std::string& key) const { return server_->folder() / "objects" / key; }
  // Counts over the server's whole life, so a test that sends more than once compares the values
  // before and after.
  std::size_t puts() const {
    const std::string log = server_->log();
    std::size_t count = 0;
    // Stepping one past each match keeps find from returning the same place forever.
    for (std::size_t at = 0; (at = log.find("\"method\": \"PUT\"", at)) != std::string::npos; ++at) ++count;
    return count;
  }

  // Must stay the first member: members are destroyed in reverse order, so the folder goes only
  // after the server and certificates.
  test_support::TemporaryFolder folder_;
  std::unique_ptr<http::test::TestCertificates> certificates_;
  std::unique_ptr<http::test::TestServer> server_;
  std::vector<std::u16string> files_;
};

// The month is counted from 0 in std::tm, so 0 becomes 1 in the key, and no part is padded:
// 07:03:09 on 5 January gives 2026-1-5-7-3-9.
TEST(ReportObjectKeyTest, SerialAndPlainDecimalTime) {
  std::tm sent{};
  sent.tm_year = 2026 - 1900;
  sent.tm_mon = 0;
  sent.tm_mday = 5;
  sent.tm_hour = 7;
  sent.tm_min = 3;
  sent.tm_sec = 9;
  EXPECT_EQ(ReportObjectKey(u"KW12345678", sent),
            "client-failure-file/KW12345678/2026-1-5-7-3-9/ProcessingErrorFile.zip");
}

TEST_F(ReportUpload, TheArchiveHoldsTheFilesInOrderAndIsStoredThenRemoved) {
  const fs::path archive = folder_ / "DumpReportFile.zip";
  // A file that is no zip already sits at the archive's path. It has to be replaced, not added to,
  // and the exact list of three names below shows that nothing of it remains.
  ASSERT_TRUE(write_file(archive, "an old archive"));
  const std::string key = "client-failure-file/KW1/2026-12-18-1-2-3/ProcessingErrorFile.zip";
  ASSERT_TRUE(PackAndStoreReport(u16(archive), files_, key));
  EXPECT_FALSE(fs::exists(archive));
  const fs::path object = stored(key);
  ASSERT_TRUE(fs::exists(object));
  // unzip -t checks each entry against its stored checksum. Its output is thrown away, so "ok"
  // appears only when it exits with success.
  EXPECT_EQ(run("unzip -t " + quoted(object) + " >/dev/null 2>&1 && echo ok"), "ok\n");
  EXPECT_EQ(run("zipinfo -1 " + quoted(object)), "2026-12-18.log\n2026-12-18_JWApp.log\ncrash.dmp\n");
  const std::string listing = run("unzip -l " + quoted(object));
  EXPECT_NE(listing.find("crash.dmp"), std::string::npos) << listing;
  // Each entry is unpacked and compared byte for byte with its source, including the dump with its
  // zero byte.
  for (const char* name : {"2026-12-18.log", "2026-12-18_JWApp.log", "crash.dmp"})
    EXPECT_EQ(run("unzip -p " + quoted(object) + " " + name), read_file(folder_ / name)) << name;
  EXPECT_EQ(puts(), 1u);
}

TEST_F(ReportUpload, RefusedPutsAreRetriedUpToFourTimes) {
  // One attempt and three retries are the limit. After 3 refusals the fourth put succeeds; after 4
  // the call gives up, having also sent four.
  const struct {
    int refusals;
    bool stored;
    std::size_t puts;
  } cases[] = {{3, true, 4}, {4, false, 4}};
  for (const auto& one : cases) {
    SCOPED_TRACE(one.refusals);
    // Both cases share one server, whose log keeps growing, so only the difference counts.
    const std::size_t before = puts();
    ASSERT_TRUE(write_file(server_->folder() / "refuse-puts", std::to_string(one.refusals)));
    // A key for each case, so the object stored by the first cannot pass for a result of the
    // second.
    const std::string key =
        "client-failure-file/KW1/refused-" + std::to_string(one.refusals) + "/ProcessingErrorFile.zip";
    const fs::path archive = folder_ / "DumpReportFile.zip";
    EXPECT_EQ(PackAndStoreReport(u16(archive), files_, key), one.stored);
    EXPECT_EQ(fs::exists(stored(key)), one.stored);
    EXPECT_EQ(puts() - before, one.puts);
  }
}

// An empty list and a list whose only file is missing both fail before any put is sent.
TEST_F(ReportUpload, NothingToPackSendsNothing) {
  EXPECT_FALSE(PackAndStoreReport(u16(folder_ / "DumpReportFile.zip"), {}, "client-failure-file/x/y/z.zip"));
  EXPECT_FALSE(PackAndStoreReport(u16(folder_ / "DumpReportFile.zip"), {u16(folder_ / "missing.log")},
                                  "client-failure-file/x/y/z.zip"));
  EXPECT_EQ(puts(), 0u);
}

}  // namespace
