// Requests and downloads against the scripted server: verified TLS, time-outs, progress, stops.
#include <http/http.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include <unistd.h>

#include "test_server.h"

namespace {

// Runs the HTTP client's two entry points, perform for replies held in memory and download for
// replies written to a file, against a scripted server started inside the tests. The suite makes
// one set of certificates in a temporary folder and shares it, while the tests start their own
// servers, so one test's request log never mixes with another's. A test takes a ready-made request
// from the fixture, changes the one setting it is about, and checks the outcome, the elapsed time
// or the files left behind. Download targets live in the shared folder, which is removed once the
// last test has ended.
class HttpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps the folders of test runs going on at the same time apart.
    folder_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                        ("orvex-http-" + std::to_string(::getpid())));
    certificates_ = new http::test::TestCertificates(*folder_ / "certificates");
  }
  static void TearDownTestSuite() {
    delete certificates_;
    // The folder goes while folder_ still holds its path; the path object itself is deleted last.
    std::filesystem::remove_all(*folder_);
    delete folder_;
  }
  // Trusts only the run's own authority and sets short time-outs, so that a hanging server fails a
  // test within seconds. Tests that measure time override these values.
  http::Request request(const http::test::TestServer& server, const std::string& path) const {
    http::Request request;
    request.url = server.base() + path;
    request.ca_file = certificates_->ca().string();
    request.connect_timeout_ms = 3000;
    request.receive_timeout_ms = 5000;
    return request;
  }
  // A missing file reads as an empty string, so the size checks fail on it without a separate test
  // for existence.
  static std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static inline std::filesystem::path* folder_ = nullptr;
  static inline http::test::TestCertificates* certificates_ = nullptr;
};

TEST_F(HttpTest, RequestsCarryVerbHeadersAndBody) {
  http::test::TestServer server(*certificates_, "good");
  http::Request post = request(server, "/echo");
  post.verb = "POST";
  // The list is untidy on purpose: a blank line stands in the middle and the last line ends in a
  // bare line feed. X-Two must still arrive as a header and not be cut off at the blank line.
  post.headers = "X-One: 1\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\nX-Two: two\n";
  post.body = "a=1&b=%E4";
  const http::Response response = http::perform(post);
  ASSERT_TRUE(response.ok()) << response.error_text;
  EXPECT_EQ(response.status, 200);
  EXPECT_NE(response.body.find("\"method\": \"POST\""), std::string::npos);
  EXPECT_NE(response.body.find("\"X-One\": \"1\""), std::string::npos);
  EXPECT_NE(response.body.find("\"X-Two\": \"two\""), std::string::npos);
  EXPECT_NE(response.body.find("\"body\": \"a=1&b=%E4\""), std::string::npos);
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // headers begin with the status line.
  EXPECT_EQ(response.headers.rfind("HTTP/1.", 0), 0u);

  const http::Response missing = http::perform(request(server, "/status/404"));
  EXPECT_TRUE(missing.ok()) << "a reply is a working transfer, whatever its status";
  EXPECT_EQ(missing.status, 404);
  // The storage bucket's host name resolves to this machine, and the certificate names it.
  http::Request bucket = request(server, "/bytes/10");
  bucket.url = server.base("halvet-resource.localhost") + "/bytes/10";
  EXPECT_EQ(http::perform(bucket).body, "0123456789");
}

TEST_F(HttpTest, UntrustedExpiredAndMisnamedCertificatesAreRefused) {
  for (const std::string kind : {"untrusted", "expired", "wrongname"}) {
    SCOPED_TRACE(kind);
    http::test::TestServer server(*certificates_, kind);
    const http::Response response = http::perform(request(server, "/bytes/10"));
    EXPECT_FALSE(response.ok());
    // The certificate is checked during the TLS handshake, before any HTTP is sent, and such a
    // failure is reported as one of connecting.
    EXPECT_EQ(response.failed_at, http::Stage::connect);
    EXPECT_TRUE(response.body.empty());
    EXPECT_EQ(server.log(), "") << "no request reached the server";
  }
  http::test::TestServer server(*certificates_, "good");
  http::Request system_store = request(server, "/bytes/10");
  // The server's certificate is good here; only the trust setting changes. With no CA file the
  // request must fall back to verifying against the system's authorities, not to skipping
  // verification.
  system_store.ca_file.clear();
  EXPECT_FALSE(http::perform(system_store).ok()) << "the test authority is not in the system store";
}

TEST_F(HttpTest, AStalledServerEndsAtTheTimeOut) {
  http::test::TestServer server(*certificates_, "good");
  http::Request stalled = request(server, "/stall/10000");
  stalled.receive_timeout_ms = 700;
  const auto start = std::chrono::steady_clock::now();
  const http::Response response = http::perform(stalled);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(response.ok());
  EXPECT_EQ(response.failed_at, http::Stage::receive);
  // The lower limit shows that the transfer really waited for its time-out instead of failing
  // early for another reason.
  EXPECT_GE(took, std::chrono::milliseconds(700));
  EXPECT_LT(took, std::chrono::milliseconds(5000));

  // The bound on the whole exchange ends it with no receive time-out set; without it the
  // server's cut reply would end it later, as a partial transfer.
  http::Request bounded = request(server, "/stall/10000");
  // Well below the 5000 ms receive time-out that request() fills in, so the total bound runs out
  // first.
  bounded.total_timeout_ms = 500;
  const http::Response late = http::perform(bounded);
  EXPECT_EQ(late.error, 28) << late.error_text;  // CURLE_OPERATION_TIMEDOUT

  http::test::TestServer gone(*certificates_, "good");
  const std::string url = gone.base() + "/bytes/1";
  // stop() waits for the process to exit, so nothing listens on the port when the request is made.
  gone.stop();
  // The server argument supplies only a URL that is replaced on the next line; the CA file and
  // time-outs are what is wanted from request().
  http::Request refused = request(server, "/");
  refused.url = url;
  EXPECT_EQ(http::perform(refused).failed_at, http::Stage::connect);
}

TEST_F(HttpTest, DownloadReportsBlocksAndPlacesTheFileWhenWhole) {
  http::test::TestServer server(*certificates_, "good");
  // Neither nested folder exists yet, so the download has to create them.
  const std::filesystem::path target = *folder_ / "nested/deeper/file.bin";
  std::vector<long long> progress;
  // -1 stands for an unknown length, so -2 shows that on_head was never called.
  long long announced = -2;
  http::DownloadCallbacks callbacks;
  callbacks.on_head = [&](const http::Response& head, long long length) {
    announced = length;
    return head.status == 200;
  };
  callbacks.on_progress = [&](long long received) { progress.push_back(received); };
  const http::DownloadResult result = http::download(request(server, "/bytes/100000"), target, callbacks);
  ASSERT_TRUE(result.is_complete) << result.response.error_text;
  EXPECT_EQ(announced, 100000);
  EXPECT_EQ(read_file(target).size(), 100000u);
  EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100000);
  // Reports are running totals that must grow by 1 to 4096 bytes each. For 100000 bytes that makes
  // at least 25 calls, as 24 blocks cover only 98304.
  for (std::size_t i = 0; i < progress.size(); ++i) {
    const long long previous = i == 0 ? 0 : progress[i - 1];
    EXPECT_GT(progress[i], previous);
    EXPECT_LE(progress[i] - previous, 4096);
  }

  // A chunked reply carries no length, so completeness has to come from the end of the chunks, and
  // the length stays -1.
  const http::DownloadResult chunked = http::download(request(server, "/chunked/5000"), *folder_ / "chunked.bin");
  EXPECT_TRUE(chunked.is_complete);
  EXPECT_EQ(chunked.content_length, -1);
  EXPECT_EQ(read_file(*folder_ / "chunked.bin").size(), 5000u);
}

TEST_F(HttpTest, AStoppedOrRefusedDownloadLeavesNoFile) {
  http::test::TestServer server(*certificates_, "good");
  std::atomic<bool> stop{false};
  http::DownloadCallbacks callbacks;
  callbacks.stop = &stop;
  // The stop is raised from inside the transfer, at a tenth of the body, so the download is
  // certain to be under way and to have received data by then.
  callbacks.on_progress = [&](long long received) {
    if (received >= 40000) stop = true;
  };
  const std::filesystem::path target = *folder_ / "stopped.bin";
  const http::DownloadResult stopped = http::download(request(server, "/slow/400000"), target, callbacks);
  EXPECT_TRUE(stopped.is_stopped);
  EXPECT_FALSE(stopped.is_complete);
  EXPECT_LT(stopped.received, 400000);
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));

  http::DownloadCallbacks refuse;
  // A 404 is a working transfer to the client, so it is this callback's false that refuses the
  // error page as a file.
  refuse.on_head = [](const http::Response& head, long long) { return head.status == 200; };
  const http::DownloadResult missing = http::download(request(server, "/status/404"), target, refuse);
  EXPECT_FALSE(missing.is_complete);
  EXPECT_FALSE(std::filesystem::exists(target));

  http::Request stalled = request(server, "/stall/10000");
  stalled.receive_timeout_ms = 500;
  EXPECT_FALSE(http::download(stalled, target).is_complete) << "100 bytes announced, 10 sent";
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(HttpTest, RepliesOverTheSizeBoundFailAndKeepNothing) {
  http::test::TestServer server(*certificates_, "good");
  const struct {
    const char* path;
    const char* what;
  } cases[] = {
      {"/endless", "a body without end and without a length"},
      {"/huge/1000000000000", "a length of 10^12 announced"},
      {"/headers", "header lines without end"},
      {"/bytes/70000", "a length just over the bound"},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.what);
    http::Request bounded = request(server, one.path);
    // 65536 bytes. The last case exceeds it by 4464 and announces its length; the endless body can
    // be caught only by counting what arrives.
    bounded.max_reply_bytes = 64 * 1024;
    const auto start = std::chrono::steady_clock::now();
    const http::Response response = http::perform(bounded);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_FALSE(response.ok()) << "a cut reply is no success";
    EXPECT_TRUE(response.is_too_large);
    EXPECT_TRUE(response.body.empty());
    EXPECT_LE(response.headers.size(), http::kMaxHeaderBytes);

    const std::filesystem::path target = *folder_ / "bounded.bin";
    // Stays 0 when the reply is refused before any of its body is reported, which also satisfies
    // the limit below.
    long long written = 0;
    http::DownloadCallbacks callbacks;
    callbacks.on_progress = [&](long long received) { written = received; };
    const http::DownloadResult download = http::download(bounded, target, callbacks);
    EXPECT_FALSE(download.is_complete);
    EXPECT_TRUE(download.response.is_too_large);
    EXPECT_LE(written, 64 * 1024);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));
  }
  // Together with the 70000-byte case this fixes the comparison: exactly 65536 bytes pass, more do
  // not.
  http::Request exact = request(server, "/bytes/65536");
  exact.max_reply_bytes = 65536;
  EXPECT_EQ(http::perform(exact).body.size(), 65536u) << "the bound itself is allowed";
}

TEST_F(HttpTest, ATricklingReplyEndsAtTheTotalBound) {
  http::test::TestServer server(*certificates_, "good");
  // A byte every 10 s never trips the receive time-out of 15 s.
  http::Request trickle = request(server, "/trickle/10000");
  trickle.receive_timeout_ms = 15000;
  trickle.total_timeout_ms = 1500;
  const auto start = std::chrono::steady_clock::now();
  const http::Response response = http::perform(trickle);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(response.error, 28) << response.error_text;  // CURLE_OPERATION_TIMEDOUT
  EXPECT_TRUE(response.body.empty());
  EXPECT_GE(took, std::chrono::milliseconds(1500));
  // Ten seconds is less than the 15 s receive time-out, so that one cannot be what ended the
  // transfer.
  EXPECT_LT(took, std::chrono::seconds(10));

  http::Request unbounded = request(server, "/bytes/10");
  // Each pair sets one bound to zero and leaves the other valid, so each zero must be refused by
  // itself. Zero does not mean unlimited.
  for (const auto& [total, size] : {std::pair<long, long long>{0, 1000}, {1000, 0}}) {
    unbounded.total_timeout_ms = total;
    unbounded.max_reply_bytes = size;
    const http::Response refused = http::perform(unbounded);
    EXPECT_EQ(refused.failed_at, http::Stage::setup) << total << " ms, " << size << " bytes";
    // The refusal comes before anything is sent, so the server has logged no such request.
    EXPECT_EQ(server.requests("/bytes/10").size(), 0u);
  }
}

TEST_F(HttpTest, ACancelEndsATransferWithinAFractionOfASecond) {
  http::test::TestServer server(*certificates_, "good");
  for (const char* path : {"/trickle/10000", "/stall/30000"}) {
    SCOPED_TRACE(path);
    std::atomic<bool> cancel{false};
    http::Request waiting = request(server, path);
    // Both time-outs are a minute, far beyond the limits checked below, which leaves the flag as
    // the only thing that can end the transfer in time.
    waiting.receive_timeout_ms = 60000;
    waiting.total_timeout_ms = 60000;
    waiting.cancel = &cancel;
    std::chrono::steady_clock::time_point cancelled_at;
    std::thread canceller([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      // Taken before the flag is set, so the measured time covers the whole reaction.
      cancelled_at = std::chrono::steady_clock::now();
      cancel = true;
    });
    const http::Response response = http::perform(waiting);
    const auto ended_at = std::chrono::steady_clock::now();
    // The join must come before cancelled_at is read: it is a plain variable written by the other
    // thread. It also has to happen before the thread object is destroyed.
    canceller.join();
    EXPECT_TRUE(response.is_cancelled);
    EXPECT_FALSE(response.ok());
    EXPECT_LT(ended_at - cancelled_at, std::chrono::milliseconds(1000));

    const std::filesystem::path target = *folder_ / "cancelled.bin";
    // The request still points to cancel, which nobody has reset.
    const http::DownloadResult download = http::download(waiting, target);
    EXPECT_TRUE(download.response.is_cancelled) << "a flag already set ends the next transfer at once";
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));
  }
}

TEST_F(HttpTest, PlainHttpWorks) {
  http::test::TestServer plain(*certificates_, "");
  // Built without request(), so this also shows that a request's default bounds are accepted,
  // although explicit zeros are refused at setup.
  http::Request request_plain;
  request_plain.url = plain.base() + "/bytes/20";
  EXPECT_EQ(http::perform(request_plain).body, "01234567890123456789");
}

}  // namespace
