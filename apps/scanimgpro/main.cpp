// The image-processing server program: one instance, its pipe and its log.
#include "foundation/logger.h"
#include "page_operations.h"
#include "server.h"

#include <jwapp/jwapp.h>
#include <win/folders.h>

#include <malloc.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace {

constexpr int kHeapArenas = 4;

// The program that started the server names itself as the first argument: one killed before
// the server ran this far has already handed it to another parent. Started by hand, the
// parent is the starter.
pid_t starting_program(int argc, char** argv) {
  if (argc < 2) return ::getppid();
  const std::string_view text(argv[1]);
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
  return error == std::errc() && end == text.data() + text.size() && pid > 0 ? pid : ::getppid();
}

// The server belongs to the program that started it: once that program has ended, even
// killed, the server is handed to another parent and ends too instead of lingering.
void end_with_the_starting_program(pid_t parent) {
  std::thread([parent] {
    while (::getppid() == parent) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    std::_Exit(0);
  }).detach();
}

}  // namespace

// Built once per instance: ORVEX_SERVER_INSTANCE is 1 or 2.
int main(int argc, char** argv) {
  // Every request runs on a thread of its own, and the heap gives each new thread an arena of
  // its own, up to eight per processor: the pictures of a page freed there stay resident for
  // good (100 pages in a row held 1.2 GB idle). A few arenas shared by all workers are reused
  // page after page instead.
  mallopt(M_ARENA_MAX, kHeapArenas);
  end_with_the_starting_program(starting_program(argc, argv));
  const std::string log_folder = (win::data_home_folder() / "OrvexInfo" / "QJ_log").string() + "/";
  JW_AppInitialize(log_folder.c_str(), "model/");

  CLogger logger("%d-%d-%d_ImgPro.log", CLogger::kErrorMessageSize);
  logger.Open(log_folder.c_str());
  logger.LogInfo("[%s--%d]--ImgPro Pipe Start", "wmain", __LINE__);

  scanimgpro::PipeServer server(scanimgpro::server_names(ORVEX_SERVER_INSTANCE), logger, scanimgpro::page_library());
  // A server that cannot start says so to whoever started it: its log, and its exit code.
  if (server.RunNamedPipe() == scanimgpro::ServerEnd::cannot_start) {
    std::fprintf(stderr, "The image-processing server cannot start; see its log in %s\n", log_folder.c_str());
    return 1;
  }
  return 0;
}
