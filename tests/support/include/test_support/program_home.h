// A private home for running the main program in a test: HOME and the runtime folder under a
// folder of the test, no XDG data or config override, Qt offscreen; and where the program keeps
// its info folder and today's log there.
#pragma once
#include <filesystem>

namespace test_support {

class ProgramHome {
 public:
  // Sets the environment of this process (children inherit it); root must exist.
  explicit ProgramHome(std::filesystem::path root);

  // The program's info folder: settings, device files and the log folder.
  std::filesystem::path info() const;
  std::filesystem::path todays_log() const;

 private:
  std::filesystem::path root_;
};

}  // namespace test_support
