// A CUPS scheduler of the test's own, on a socket in a temporary folder, with one cups-pdf queue;
// it needs root (cups-pdf runs as root), cupsd and cups-pdf, and says why when it cannot start.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include <test_support/temporary_folder.h>

class PrivateCupsd {
 public:
  static constexpr char kQueue[] = "OrvexCupsPdf";

  // Starts the scheduler and adds the queue; on failure Error() says why.
  PrivateCupsd();
  ~PrivateCupsd();
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;

  bool Running() const { return m_error.empty(); }
  const std::string& Error() const { return m_error; }
  // The value of CUPS_SERVER that reaches it.
  std::string Socket() const { return (m_folder.path() / "cups.sock").string(); }
  // Where cups-pdf puts the jobs of the user running the test.
  static std::filesystem::path OutputFolder();

 private:
  void Start();

  test_support::TemporaryFolder m_folder;
  pid_t m_pid = -1;
  std::string m_error;
};
