// Uploads against a local server: form parts, replies, failures, URLs, proxies and deletion mid-transfer.
#include <tul/tul.h>

#include <gtest/gtest.h>
#include <test_support/bounded_run.h>
#include <test_support/files.h>
#include <test_support/temporary_folder.h>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "run_tool.h"

// POSIX leaves this declaration to the program. It hands the server script the environment of the
// test process.
extern char** environ;

namespace {

// Widens char by char without decoding, so it is for ASCII texts such as the URLs here.
std::u16string u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Copies the converted text and gives the library's block back through TUL_Free. The text must not
// be null, since null converts to null and a string cannot be built from that; the callback checks
// first.
std::string utf8_of(const char16_t* text) {
  char* utf8 = TUL_UNICODE_To_UTF8(text);
  std::string result(utf8);
  TUL_Free(utf8);
  return result;
}

// The test server script, run with python3; closing its stdin stops it.
class UploadServer {
 public:
  // Starts the script with its stdin and stdout on two pipes, then blocks until it has printed one
  // line with its port. Once the constructor returns, url() is usable.
  UploadServer() {
    int to_server[2], from_server[2];
    // Close-on-exec keeps these pipe ends out of child processes. A child that inherited the write
    // end of the server's stdin would hold it open, and the server would not see its input end.
    if (pipe2(to_server, O_CLOEXEC) != 0 || pipe2(from_server, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry the close-on-exec flag, so descriptors 0 and 1 stay
    // open in the script while the original ends close.
    posix_spawn_file_actions_adddup2(&actions, to_server[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_server[1], 1);
    const std::string script = TUL_TEST_SOURCE_DIR "/upload_server.py";
    char* argv[] = {const_cast<char*>("python3"), const_cast<char*>(script.c_str()), nullptr};
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ) != 0) {
      throw std::runtime_error("cannot start the test server");
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop the child's ends. With from_server[1] still open here, the read loop
    // below would wait forever if the script ended without printing a line.
    close(to_server[0]);
    close(from_server[1]);
    stdin_ = to_server[1];
    std::string line;
    char c;
    while (read(from_server[0], &c, 1) == 1 && c != '\n') {
      line += c;
    }
    close(from_server[0]);
    // If the script ended before naming a port, line is empty and stoi throws, so no test runs
    // against port 0.
    port_ = std::stoi(line);
  }
  ~UploadServer() {
    // The order matters: the end of its input is what stops the script, so waiting for it first
    // would hang. waitpid then also reaps the process.
    close(stdin_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
};

// What the callback received; it must run once, on the worker.
struct Outcome {
  // Guards the fields below while the worker may still run. Tests read them without it only after
  // waiting for the call or deleting the handle.
  std::mutex mutex;
  std::condition_variable changed;
  int calls = 0;
  int code = -1;
  std::optional<std::string> text;
  TUL_HTTP* handle = nullptr;
  std::thread::id thread;
  bool delete_inside = false;

  static void callback(TUL_HTTP* handle, int code, const char16_t* text, void* user) {
    // The address given to TUL_Http_Create as the user pointer comes back here, so the Outcome
    // must outlive the worker's call.
    auto* outcome = static_cast<Outcome*>(user);
    std::lock_guard lock(outcome->mutex);
    ++outcome->calls;
    outcome->code = code;
    // The text is copied, so later checks do not depend on how long the pointer stays valid. A
    // null text becomes nullopt, which keeps it apart from an empty one.
    outcome->text = text == nullptr ? std::nullopt : std::optional(utf8_of(text));
    outcome->handle = handle;
    outcome->thread = std::this_thread::get_id();
    if (outcome->delete_inside) {
      EXPECT_EQ(TUL_Http_Delete(handle), 0);
    }
    // Notified with the mutex still held: a waiter cannot return, and perhaps destroy this object,
    // before notify_all is done.
    outcome->changed.notify_all();
  }

  void wait_for_call() {
    std::unique_lock lock(mutex);
    // The condition covers a callback that ran before the wait began, as well as spurious wakeups.
    changed.wait(lock, [this] { return calls > 0; });
  }
};

class Upload : public ::testing::Test {
 protected:
  // One server process serves all tests of the suite, so starting Python is paid for once.
  static void SetUpTestSuite() { server_ = new UploadServer; }
  static void TearDownTestSuite() { delete server_; }

  // Uploads and waits until the worker ended (deleting waits for it).
  static std::unique_ptr<Outcome> upload(const std::string& url, const std::filesystem::path& file,
                                         const char16_t* proxy = nullptr, const char16_t* file_name = u"page.jpg") {
    // Kept on the heap because the worker holds its address, which must stay the same when the
    // result is handed to the caller.
    auto outcome = std::make_unique<Outcome>();
    const std::u16string wide_url = u16(url);
    const std::u16string wide_file = test_support::u16(file);
    TUL_HTTP* handle = TUL_Http_Create(wide_file.c_str(), wide_url.c_str(), proxy, u"upload_field", file_name,
                                       Outcome::callback, outcome.get());
    EXPECT_NE(handle, nullptr);
    outcome->wait_for_call();
    // Deleting comes before the checks: the worker has ended by then, so the fields can be read
    // without the lock and a second callback would already have been counted.
    EXPECT_EQ(TUL_Http_Delete(handle), 0);
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_EQ(outcome->handle, handle);
    EXPECT_NE(outcome->thread, std::this_thread::get_id());
    return outcome;
  }

  std::filesystem::path small_file() {
    const auto path = folder_ / "page.jpg";
    test_support::write_file(path, "JPEG bytes");
    return path;
  }

  static UploadServer* server_;
  test_support::TemporaryFolder folder_;
  // For tests that call TUL_Http_Create themselves; upload() makes an Outcome of its own.
  Outcome outcome_;
};
UploadServer* Upload::server_ = nullptr;

}  // namespace

TEST_F(Upload, SendsTheFileAsOneFormPartAndGetsTheWholeReply) {
  std::string content(300000, '\0');
  // The fixed seed sends the same bytes on each run. They take all values, zero included, so
  // handling the file as text would change the size or the digest.
  std::mt19937 generator(5);
  for (char& c : content) {
    c = static_cast<char>(generator());
  }
  const auto file = folder_ / "scan 1.jpg";
  test_support::write_file(file, content);
  // The quotes are needed because the file name contains a space.
  const std::string md5 = run_tool("md5sum '" + file.string() + "'").substr(0, 32);

  // The name sent differs from the name on disk, which shows that the form part takes its file
  // name from the argument and not from the path.
  const auto outcome = upload(server_->url("/upload"), file, nullptr, u"\u626B\u63CF.jpg");
  ASSERT_EQ(outcome->code, 0);
  ASSERT_TRUE(outcome->text.has_value());
  const std::string expected =
      "ok|Content-Disposition: form-data; name=\"upload_field\"; filename=\"\xE6\x89\xAB\xE6\x8F\x8F.jpg\""
      "|Content-Type: multipart/form-data|POST|300000|" +
      md5 + "|expect=None|accept=None|";
  EXPECT_EQ(outcome->text->substr(0, expected.size()), expected);
  // The reply came in many pieces and reaches the callback whole.
  EXPECT_EQ(*outcome->text, expected + std::string(200000, 'x'));
}

TEST_F(Upload, StatusCodesAndBodies) {
  // Success is reported as 0, other statuses as their own number together with the body. An empty
  // body arrives as a null text, hence nullopt.
  const struct {
    const char* path;
    int code;
    std::optional<std::string> text;
  } cases[] = {
      {"/empty", 0, std::nullopt},
      {"/missing", 404, "no such page \xC3\xA9"},
      {"/redirect", 302, "moved"},  // the new location is not fetched
  };
  const auto file = small_file();
  for (const auto& c : cases) {
    const auto outcome = upload(server_->url(c.path), file);
    EXPECT_EQ(outcome->code, c.code) << c.path;
    EXPECT_EQ(outcome->text, c.text) << c.path;
  }
}

TEST_F(Upload, FailuresReachTheCallback) {
  const auto missing = upload(server_->url("/upload"), folder_ / "no such file.jpg");
  EXPECT_EQ(missing->code, 9);
  EXPECT_FALSE(missing->text.has_value());

  // A port nobody listens on: take a free one and let it go.
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  // Port 0, from the zeroed structure, lets the system choose a free port. getsockname reads the
  // choice back, and closing the socket leaves that port without a listener.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size), 0);
  close(probe);
  const auto refused = upload("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/upload", small_file());
  EXPECT_EQ(refused->code, 13);
  ASSERT_TRUE(refused->text.has_value());
  EXPECT_FALSE(refused->text->empty());
}

// A FIFO as the local file is refused at once: the callback comes, and deleting returns.
TEST_F(Upload, SpecialFilesAreRefusedWithoutWaiting) {
  const auto fifo = folder_ / "fifo.jpg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The callback's code is passed out as the run's exit code. It is 10 for a FIFO, where a missing
  // file gives 9.
  const test_support::BoundedRun run = test_support::run_bounded(
      [&] { return upload(server_->url("/upload"), fifo)->code; }, 512, std::chrono::seconds(20));
  EXPECT_EQ(run.end, test_support::BoundedRun::End::exited);
  EXPECT_EQ(run.code, 10);
}

TEST_F(Upload, OnlyWebUrlsAreUsed) {
  // The URL names a file that exists, so the failure comes from the scheme and not from a missing
  // target.
  const auto outcome = upload("file://" + small_file().string(), small_file());
  EXPECT_EQ(outcome->code, 13);
  EXPECT_TRUE(outcome->text.has_value());
}

TEST_F(Upload, LongUrlIsCutTo1023Characters) {
  const std::string base = server_->url("/echo");
  const auto outcome = upload(base + std::string(2000, 'a'), small_file());
  ASSERT_EQ(outcome->code, 0);
  // The server answers with the length of the path it received. With a five-digit port the part
  // before the path has 22 characters, which leaves 1023 - 22 = 1001.
  const std::size_t path_length = 1023 - server_->url("").size();
  EXPECT_EQ(outcome->text, std::to_string(path_length));
}

TEST_F(Upload, ProxyCarriesTheRequest) {
  const std::u16string proxy = u16(server_->url(""));
  // Names under .example are reserved and belong to no real host, so this answer can only have
  // come by way of the proxy.
  const auto outcome = upload("http://upload.example/upload", small_file(), proxy.c_str());
  EXPECT_EQ(outcome->code, 0);
  EXPECT_EQ(outcome->text, "proxied http://upload.example/upload");
}

TEST_F(Upload, NoProxyMeansDirectEvenWhenTheEnvironmentNamesOne) {
  // Were this variable followed, the request would go to port 1 and miss the server. The expected
  // "5" is the length of "/echo".
  setenv("http_proxy", "http://127.0.0.1:1", 1);
  const auto outcome = upload(server_->url("/echo"), small_file());
  unsetenv("http_proxy");
  EXPECT_EQ(outcome->code, 0);
  EXPECT_EQ(outcome->text, "5");
}

TEST_F(Upload, DeletingDuringATransferAbortsIt) {
  const auto file = folder_ / "big.bin";
  {
    // The inner block closes the stream, so all 64 MiB are written out before the upload opens the
    // file.
    std::ofstream out(file, std::ios::binary);
    const std::string block(1 << 20, 'b');
    for (int i = 0; i < 64; ++i) {
      out << block;
    }
  }
  const std::u16string url = u16(server_->url("/slow"));
  const std::u16string local = test_support::u16(file);
  TUL_HTTP* handle = TUL_Http_Create(local.c_str(), url.c_str(), nullptr, u"f", u"n", Outcome::callback, &outcome_);
  ASSERT_NE(handle, nullptr);
  // Gives the worker time to get into the transfer. The next check confirms that it has not
  // finished, as otherwise the delete would have nothing to abort.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(outcome_.calls, 0);
  EXPECT_EQ(TUL_Http_Delete(handle), 0);
  // The callback ran, once and with the transfer failure, before the delete returned.
  EXPECT_EQ(outcome_.calls, 1);
  EXPECT_EQ(outcome_.code, 13);
}

TEST_F(Upload, CallbackMayDeleteItsOwnHandle) {
  // Must be set before the handle is created, because the callback may run at any time after that.
  outcome_.delete_inside = true;
  const std::u16string url = u16(server_->url("/empty"));
  const std::u16string local = test_support::u16(small_file());
  ASSERT_NE(TUL_Http_Create(local.c_str(), url.c_str(), nullptr, u"f", u"n", Outcome::callback, &outcome_), nullptr);
  outcome_.wait_for_call();
  EXPECT_EQ(outcome_.code, 0);
  // The worker frees the handle once the callback returns; the leak checker sees to it.
}

TEST(UploadArguments, MissingArgumentsGiveNoHandle) {
  // Each call below leaves out one required argument. The proxy and the user pointer are null
  // throughout, and a null proxy is allowed, as the uploads above show.
  const auto callback = [](TUL_HTTP*, int, const char16_t*, void*) { ADD_FAILURE() << "no worker may start"; };
  EXPECT_EQ(TUL_Http_Create(nullptr, u"http://x", nullptr, u"f", u"n", callback, nullptr), nullptr);
  EXPECT_EQ(TUL_Http_Create(u"/x", nullptr, nullptr, u"f", u"n", callback, nullptr), nullptr);
  EXPECT_EQ(TUL_Http_Create(u"/x", u"http://x", nullptr, nullptr, u"n", callback, nullptr), nullptr);
  EXPECT_EQ(TUL_Http_Create(u"/x", u"http://x", nullptr, u"f", nullptr, callback, nullptr), nullptr);
  EXPECT_EQ(TUL_Http_Create(u"/x", u"http://x", nullptr, u"f", u"n", nullptr, nullptr), nullptr);
  EXPECT_EQ(TUL_Http_Delete(nullptr), 1);
}
