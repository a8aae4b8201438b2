// The image-processing server's client: instances, start and stop, replies it refuses, and
// the page redone in process whenever the pipe fails.
#include <gtest/gtest.h>

#include <camvex/image_process_client.h>
#include <scanimgpro/pipe_records.h>
#include <test_support/temporary_folder.h>

#include <opencv2/imgcodecs.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <win/message_pipe.h>
#include <win/named_lock.h>
#include <win/process.h>

#include "engine_log.h"
#include "fixtures.h"

namespace camvex::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPipe = "TAVO_ORVEX_PIPE_IMG_PROCESS_01";
constexpr const char* kMutex = "MUTEX_TAVO_ORVEX_IMG_PROCESS_01";

// Locks, pipes and the server's own files live in this test's folder, apart from any
// other program on the machine; the engine log is read back at the end.
class PipeClient : public ::testing::Test {
 protected:
  PipeClient() {
    ::setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    fs::create_directories(folder / "data" / "OrvexInfo" / "QJ_log");
    log = TUL_Log_Create((folder / "engine.log").u16string().c_str());
    set_engine_log(log);
    // A fixed seed gives every run the same page at the same place.
    std::mt19937 random(3);
    const jwapp_test::Page page = jwapp_test::render_page({}, random);
    cv::imwrite(source_path().string(), jwapp_test::place_page(page.image, {}, random).picture);
  }
  ~PipeClient() override {
    // The engine lets go of the log before it is deleted, so it is never left with a dangling
    // pointer.
    set_engine_log(nullptr);
    TUL_Log_Delete(log);
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("XDG_DATA_HOME");
  }

  fs::path source_path() const { return folder / "source.jpg"; }
  std::u16string path(const char* name) const { return (folder / name).u16string(); }
  // The file is read from its start on each call, so the text covers the whole test so far. A
  // check that a line is absent must therefore come before the step that writes it.
  std::string log_text() {
    std::ifstream file(folder / "engine.log");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // A result of 0 means the page was cut, whether by the server or in process. Tests tell the two
  // apart by the "Redo By JWApp" line in the log. Callers that don't need the corners get a
  // throwaway struct passed for them.
  int cut(int instance, PageCorners* corners = nullptr) {
    IMG_PROCESS_PARAM param{};
    param.mode = 2;
    PageCorners unused{};
    return CutSinglePageWithFallback(&param, source_path().u16string().c_str(), path("base.jpg").c_str(),
                                     path("target.jpg").c_str(), corners ? corners : &unused, instance);
  }
  // Waits up to 400 * 25 ms = 10 s for the server's lock. It returns even when the lock was never
  // seen, so callers that need a running server must check the lock themselves. A server that ends
  // before a poll sees its lock costs the full 10 s.
  win::Process start_server(std::vector<std::string> arguments = {}) {
    const fs::path program = fs::path(std::getenv("ORVEX_PROGRAM_DIR")) / "TavoScanImgPro_ORVEX01";
    win::Process server = win::Process::start(program, arguments);
    EXPECT_TRUE(server.is_started()) << server.error();
    // The server takes its lock just before it opens the pipe.
    for (int i = 0; i < 400 && !win::NamedLock::is_held_elsewhere(kMutex); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return server;
  }

  test_support::TemporaryFolder folder;
  CLog* log = nullptr;
};

TEST_F(PipeClient, UnknownInstanceFailsTheTransportAndTheCutIsDoneHere) {
  IMG_PROCESS_REQUEST request{};
  std::vector<std::byte> reply(scanimgpro::kMaxMessageSize);
  // Instance 3 has no server: the transport, the start and the plain cut each refuse it. Only the
  // cut with the fallback succeeds.
  EXPECT_FALSE(TransactImageProcessPipe(&request, 3236, reply.data(), 3));
  EXPECT_FALSE(StartImageProcessServer(3));
  EXPECT_EQ(PipeCutSinglePage(nullptr, u"a.jpg", u"b.jpg", u"c.jpg", nullptr, 3), kImageProcessPipeFailed);
  PageCorners corners{};
  EXPECT_EQ(cut(3, &corners), 0);
  EXPECT_TRUE(fs::exists(folder / "target.jpg"));
  // The corners start at zero, so a positive value shows that the in-process cut filled them in.
  EXPECT_GT(corners.Corners[2].x, 0);
  EXPECT_NE(log_text().find("Pipe Communication Failed, Redo By JWApp.Dll!"), std::string::npos);
}

TEST_F(PipeClient, NoServerToStopLogsNothingAndAMissingProgramIsReported) {
  StopImageProcessServer(1);
  // Stopping a server that isn't there is no error and must leave the log empty. The failed start
  // after it does write a line.
  EXPECT_EQ(log_text(), "");
  // The test's own folder holds no server program.
  EXPECT_FALSE(StartImageProcessServer(1));
  EXPECT_NE(log_text().find("Error File Path"), std::string::npos);
}

// A stand-in server that answers every request with the given tag and status.
class StandIn {
 public:
  // Holding the lock makes the client take the server for running, and the pipe then answers under
  // the server's name. The tag is kept as a pointer, so it must outlive the object; the tests pass
  // string literals.
  StandIn(const char* tag, int32_t status)
      : lock_(kMutex), server_(kPipe, [tag, status](win::PipeConnection& connection) {
          std::vector<std::byte> request;
          // A request that cannot be read gets no answer.
          if (!connection.read(request)) return;
          IMG_PROCESS_REPLY reply{};
          std::memcpy(reply.tag, tag, std::strlen(tag));
          reply.status = status;
          connection.write(&reply, sizeof reply);
        }) {}

 private:
  win::NamedLock lock_;
  win::MessagePipeServer server_;
};

TEST_F(PipeClient, RefusedRepliesCountAsPipeFailures) {
  struct Case {
    const char* tag;
    int32_t status;
  };
  // One reply has the tag [EX] with status 0, the other the tag [RE] with an error status. Either
  // one alone must be enough to refuse the reply.
  for (const Case& c : {Case{"[EX]", 0}, Case{"[RE]", scanimgpro::kStatusUnknownError}}) {
    SCOPED_TRACE(c.tag);
    // Lives for one round only, which frees the lock and the pipe name for the next.
    StandIn stand_in(c.tag, c.status);
    EXPECT_EQ(PipeCutSinglePage(nullptr, u"a.jpg", u"b.jpg", u"c.jpg", nullptr, 1), kImageProcessPipeFailed);
    // Without this, the file from the round before would satisfy the check below. In the first
    // round there is nothing to remove, which is no error.
    fs::remove(folder / "target.jpg");
    EXPECT_EQ(cut(1), 0) << "redone in process";
    EXPECT_TRUE(fs::exists(folder / "target.jpg"));
  }
  const std::string text = log_text();
  EXPECT_NE(text.find("Error header!"), std::string::npos);
  EXPECT_NE(text.find("Redo By JWApp"), std::string::npos);
}

TEST_F(PipeClient, RunningServerDoesTheCutUntilItIsGone) {
  win::Process server = start_server();
  // The ASSERT below leaves the test at once, so a server that never took its lock is ended first.
  if (!win::NamedLock::is_held_elsewhere(kMutex)) server.terminate();
  ASSERT_TRUE(win::NamedLock::is_held_elsewhere(kMutex));
  EXPECT_TRUE(StartImageProcessServer(1)) << "already running";
  EXPECT_EQ(log_text().find("Error File Path"), std::string::npos) << "no second copy was started";

  PageCorners corners{};
  EXPECT_EQ(cut(1, &corners), 0);
  EXPECT_GT(corners.Corners[2].x, 0);
  // The missing redo line is the proof that the server did this cut, since the in-process path
  // would also have returned 0.
  EXPECT_EQ(log_text().find("Redo By JWApp"), std::string::npos);

  server.terminate();
  // The server's own result is removed, so the file found next can only come from the in-process
  // cut.
  fs::remove(folder / "target.jpg");
  EXPECT_EQ(cut(1), 0);
  EXPECT_TRUE(fs::exists(folder / "target.jpg"));
  EXPECT_NE(log_text().find("Redo By JWApp"), std::string::npos);

  // The new server needs the same lock, so this also relies on the killed one having lost it.
  win::Process again = start_server();
  StopImageProcessServer(1);
  // The wait yields a value only if the process ended within 10 s. The terminate below is for the
  // failing case, so that no server outlives the test.
  EXPECT_TRUE(again.wait(10000).has_value()) << "the exit request ends the server";
  EXPECT_FALSE(win::NamedLock::is_held_elsewhere(kMutex));
  if (again.is_running()) again.terminate();
}

// A program killed right after starting the server has handed it to another parent before the
// server could look: named as the starter, the ended program still takes the server with it.
TEST_F(PipeClient, AServerWhoseStarterHasAlreadyEndedEndsToo) {
  win::Process starter = win::Process::start("/bin/true", {});
  const pid_t ended = starter.id();
  // The starter must have ended before the server is launched, because the case under test is a
  // server that never sees it alive.
  ASSERT_TRUE(starter.wait(10000).has_value());
  win::Process server = start_server({std::to_string(ended)});
  EXPECT_TRUE(server.wait(10000).has_value()) << "the server outlived its starter";
  if (server.is_running()) server.terminate();
}

}  // namespace
}  // namespace camvex::testing
