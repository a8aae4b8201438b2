// The program's HTTP client against the scripted server: progress into a window, stops,
// failure texts, and the network probe.
#include "http_connect.h"

#include <gtest/gtest.h>

#include <thread>

#include <win/messages.h>

#include "system_functions.h"
#include "temp_home.h"
#include "test_server.h"

namespace {

// The window procedure tells progress from the end of the download by number alone, so this must
// stay different from kDone, which is WM_USER + 111.
constexpr UINT kProgressMessage = WM_USER + 110;

// The certificates are made once for the suite, while each test gets its own server and settings
// file. The client finds the server's authority through ORVEX_PROGRAM_INI, which must be set
// before a test makes its first request.
class HttpConnectTest : public TempHome {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps two runs of the test program at the same time out of each other's
    // folder.
    folder_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                        ("orvex-http-connect-" + std::to_string(::getpid())));
    certificates_ = new http::test::TestCertificates(*folder_);
  }
  static void TearDownTestSuite() {
    // The folder's path object goes last, because remove_all still reads it.
    delete certificates_;
    std::filesystem::remove_all(*folder_);
    delete folder_;
  }
  void SetUp() override {
    TempHome::SetUp();
    // Comes before the settings are written, since they contain the address that base() returns.
    server_ = std::make_unique<http::test::TestServer>(*certificates_, "good");
    // The installation's settings point at the test server and trust its authority.
    write_file(root() / "program.ini", "[Services]\nProbeAddress = " + server_->base() +
                                           "/status/204\n[Tls]\nCaFile = " + certificates_->ca().string() + "\n");
    saved_program_ini_ = std::getenv("ORVEX_PROGRAM_INI");
    ::setenv("ORVEX_PROGRAM_INI", (root() / "program.ini").c_str(), 1);
  }
  void TearDown() override {
    ::setenv("ORVEX_PROGRAM_INI", saved_program_ini_.c_str(), 1);
    // Ends the server before the base class tears down; the certificates it was built from belong
    // to the suite and outlive it.
    server_.reset();
    TempHome::TearDown();
  }
  std::u16string url(const std::string& path) const { return win::utf8_to_utf16(server_->base() + path); }

  // Downloads on a worker while this thread's window collects the progress messages.
  bool download_into_window(IHttpInterface& client, const std::u16string& from, const std::u16string& to,
                            std::vector<std::pair<WPARAM, LPARAM>>& messages,
                            const std::function<void(WPARAM, LPARAM)>& on_message = {}) {
    // Posted by the worker once Download has returned, whether it succeeded or failed, so the
    // message loop ends in both cases.
    constexpr UINT kDone = WM_USER + 111;
    // Runs on the test's own thread from within the message loop, so messages and on_message need
    // no lock.
    HWND window = win::create_window([&](HWND, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
      if (message == kProgressMessage) {
        messages.emplace_back(wparam, lparam);
        if (on_message) on_message(wparam, lparam);
      } else if (message == kDone) {
        win::post_quit_message(0);
      }
      return 0;
    });
    client.SetNotifyWindow(window);
    client.SetNotifyMessage(kProgressMessage);
    // Written by the worker and read only after join, which makes a plain bool enough.
    bool result = false;
    std::thread worker([&] {
      result = client.Download(from, to);
      win::post_message(window, kDone, 0, 0);
    });
    // Has to run before join. Joining first would hold back the progress messages until the
    // download was over, and a callback meant to stop it half way would come too late.
    win::run_message_loop();
    worker.join();
    // Follows join, so the worker can no longer post to a window that is gone.
    win::destroy_window(window);
    return result;
  }

  static inline std::filesystem::path* folder_ = nullptr;
  static inline http::test::TestCertificates* certificates_ = nullptr;
  std::unique_ptr<http::test::TestServer> server_;
  std::string saved_program_ini_;
};

TEST_F(HttpConnectTest, DownloadSendsTheLengthThenEachBlockToTheWindow) {
  IHttpInterface* client = CreateHttpInstance();
  std::vector<std::pair<WPARAM, LPARAM>> messages;
  // The test creates neither "new" nor "nested", so the download has to make the missing folders.
  const std::filesystem::path target = root() / "new/nested/package.bin";
  ASSERT_TRUE(download_into_window(*client, url("/bytes/50000"), wide(target), messages))
      << win::utf16_to_utf8(client->GetLastErrorInfo());
  EXPECT_EQ(std::filesystem::file_size(target), 50000u);
  ASSERT_GE(messages.size(), 2u);
  // The first message carries the total length with kind 4; the ones after it carry the bytes
  // received so far with kind 1.
  EXPECT_EQ(messages[0], (std::pair<WPARAM, LPARAM>{50000, 4}));
  WPARAM previous = 0;
  // Blocks of at most 4096 bytes mean at least 13 progress messages for 50000 bytes: twelve full
  // ones make 49152 and 848 remain. The strict comparison also rules out a repeated total.
  for (std::size_t i = 1; i < messages.size(); ++i) {
    EXPECT_EQ(messages[i].second, 1);
    EXPECT_GT(messages[i].first, previous);
    EXPECT_LE(messages[i].first - previous, 4096u);
    previous = messages[i].first;
  }
  EXPECT_EQ(previous, 50000u);
  client->Release();
}

TEST_F(HttpConnectTest, StoppingMidWayLeavesNoFile) {
  IHttpInterface* client = CreateHttpInstance();
  std::vector<std::pair<WPARAM, LPARAM>> messages;
  const std::filesystem::path target = root() / "package.bin";
  const bool is_done =
      download_into_window(*client, url("/slow/400000"), wide(target), messages, [](WPARAM received, LPARAM kind) {
        // The kind must be tested as well: the opening length message carries 400000, which would
        // pass the 20000 limit before any data had arrived.
        if (kind == 1 && received >= 20000) g_bAllowDownload = 0;
      });
  EXPECT_FALSE(is_done);
  EXPECT_EQ(client->GetLastErrorInfo(), u"已中断下载！,系统错误码：0");
  EXPECT_FALSE(std::filesystem::exists(target));
  // The partial file beside the target has to go too, not just the final name.
  EXPECT_FALSE(std::filesystem::exists(root() / "package.bin.part"));
  client->Release();
  // The stop flag is global and stays 0 until a client is created, so this also leaves downloads
  // allowed for later tests.
  client = CreateHttpInstance();
  EXPECT_EQ(g_bAllowDownload, 1) << "a new client lets downloads run again";
  client->Release();
}

TEST_F(HttpConnectTest, FailureTextsByTable) {
  // The number at the end of a text is the HTTP status if the server answered, or libcurl's own
  // code, as with 63. Status 200 alone is not success: the last two rows fail with it.
  struct {
    std::string path;
    bool is_done;
    std::u16string text;
  } const cases[] = {
      {"/status/404", false, u"请求文件不存在!,系统错误码：404"},
      // An error page is never saved as the file.
      {"/status/500", false, u"下载文件失败，请检查网络设置,系统错误码：500"},
      {"/status/403", false, u"下载文件失败，请检查网络设置,系统错误码：403"},
      {"/status/204", false, u"下载文件失败，请检查网络设置,系统错误码：204"},
      // A length no update archive has is refused before a byte is written (CURLE_FILESIZE_EXCEEDED).
      {"/huge/1000000000000", false, u"下载文件失败，请检查网络设置,系统错误码：63"},
      {"/header404", true, u""},
      {"/nolength/300", false, u"查询HTTP返回头失败,系统错误码：200"},
      {"/chunked/300", false, u"查询HTTP返回头失败,系统错误码：200"},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.path);
    // A new client per row starts without an error text, which the successful row relies on when
    // it expects an empty one.
    CHttpConnect client;
    const std::filesystem::path target = root() / "file.bin";
    // Removes what an earlier row may have saved, so the existence check below speaks for this row
    // only.
    std::filesystem::remove(target);
    EXPECT_EQ(client.Download(url(entry.path), wide(target)), entry.is_done);
    EXPECT_EQ(client.GetLastErrorInfo(), entry.text);
    EXPECT_EQ(std::filesystem::exists(target), entry.is_done);
  }
  CHttpConnect client;
  EXPECT_FALSE(client.Download(u"", wide(root() / "x")));
  EXPECT_EQ(client.GetLastErrorInfo(), u"下载地址为空,系统错误码：0");
  const std::string refused = server_->base() + "/bytes/1";
  // The address was copied into refused beforehand; from here on connections to it fail.
  server_->stop();
  EXPECT_FALSE(client.DownloadA(refused, (root() / "x").string()));
  // rfind with position 0 is a prefix test; the code that follows the prefix is left open.
  EXPECT_EQ(client.GetLastErrorInfo().rfind(u"连接HTTP服务器失败,系统错误码：", 0), 0u);
}

TEST_F(HttpConnectTest, RequestsSendTheDefaultOrGivenHeaders) {
  CHttpConnect client;
  const std::string reply = client.Request(url("/echo"), 2, u"name=页", u"");
  EXPECT_NE(reply.find("\"method\": \"POST\""), std::string::npos);
  EXPECT_NE(reply.find("\"nReferer\": \"localhost:"), std::string::npos);
  EXPECT_NE(reply.find("\"Accept\": \"*/*\""), std::string::npos);
  EXPECT_NE(reply.find("\"body\": \"name=\\u9875\""), std::string::npos) << reply;
  // Headers given by the caller replace the default set, hence no nReferer in this reply.
  const std::string get = client.RequestA(server_->base() + "/echo", 1, "ignored", "X-Given: yes\r\n");
  EXPECT_NE(get.find("\"method\": \"GET\""), std::string::npos);
  EXPECT_NE(get.find("\"X-Given\": \"yes\""), std::string::npos);
  EXPECT_EQ(get.find("nReferer"), std::string::npos);
  EXPECT_EQ(client.Request(url("/status/404"), 1, u"", u""), "");
  EXPECT_EQ(client.GetLastErrorInfo(), u"请求页面不存在,系统错误码：404");
  EXPECT_EQ(client.Request(u"", 1, u"", u""), "");
  EXPECT_EQ(client.GetLastErrorInfo(), u"请求页面不存在,系统错误码：404") << "an empty URL records nothing";
}

TEST_F(HttpConnectTest, NetworkProbeWithTheServerUpAndDown) {
  EXPECT_EQ(QueryNetworkListState(), 0);
  EXPECT_TRUE(CheckNetworkConnectionStatus());
  EXPECT_EQ(g_bNetworkConnected, 1);
  // Rewrites the same settings file, so the cases below depend on each probe reading the settings
  // afresh.
  const auto probe_at = [&](const std::string& path) {
    write_file(root() / "program.ini", "[Services]\nProbeAddress = " + server_->base() + path +
                                           "\n[Tls]\nCaFile = " + certificates_->ca().string() + "\n");
  };
  // An answer larger than the probe reads is still an answer.
  probe_at("/endless");
  EXPECT_EQ(QueryNetworkListState(), 0);
  // A byte a second never trips the silence limit; the bound on the whole probe ends it.
  probe_at("/trickle/1000");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NE(QueryNetworkListState(), 0);
  // The bound is 6 s; the margin is for a loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  server_->stop();
  const int state = QueryNetworkListState();
  // Both failure states are accepted for a stopped server; only 0 would mean that the network was
  // reached.
  EXPECT_TRUE(state == 1 || state == 2) << state;
  EXPECT_FALSE(CheckNetworkConnectionStatus());
  EXPECT_EQ(g_bNetworkConnected, 0);
}

}  // namespace
