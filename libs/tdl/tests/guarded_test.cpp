// The one error path of the exports: codes, log lines and escaping exceptions.
#include "handle.h"

#include <gtest/gtest.h>
#include <test_support/files.h>
#include <test_support/temporary_folder.h>
#include <tul/tul.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace tdl {
namespace {

// Checks how guarded turns the outcome of an export's body into a return code and a log line. A
// table of bodies returns, raises or throws, and each runs against a fresh log file that is read
// back afterwards. Line counts are compared as well as text, so a failure logged twice is caught.
// A last test covers the same path with no handle, where there is no log to write to.
size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

struct GuardedCase {
  const char* name;
  // Bodies that leave by an exception need the explicit int return type, as they have no return
  // statement to deduce it from.
  std::function<int()> body;
  int code;
  const char* line;  // the one line the failure leaves, or nullptr for none
};

TEST(TdlGuarded, EveryFailureGivesItsCodeAndAtMostOneLine) {
  const GuardedCase cases[] = {
      {"success", [] { return 0; }, TDL_ERROR_NONE, nullptr},
      {"raised with a line", []() -> int { fail(TDL_ERROR_RUN, "TDL::StartPreview::Run() error: 0x%0x", 5); },
       TDL_ERROR_RUN, "] TDL::StartPreview::Run() error: 0x5\r\n"},
      {"argument check", []() -> int { fail(TDL_ERROR_NULL_POINTER); }, TDL_ERROR_NULL_POINTER, nullptr},
      {"fault of an operation", []() -> int { fail_fault("GetDeviceModel", 22); }, TDL_ERROR_GENERAL,
       "] TDL::GetDeviceModel() Exception: 0x16\r\n"},
      // A step that logged its own failure hands back its code; no second line follows.
      {"code of a logging step", [] { return int(TDL_ERROR_PROPERTY); }, TDL_ERROR_PROPERTY, nullptr},
      {"memory", []() -> int { throw std::bad_alloc(); }, TDL_ERROR_GENERAL, "] out of memory\r\n"},
      {"library exception", []() -> int { throw std::runtime_error("decoder gave up"); }, TDL_ERROR_GENERAL,
       "] decoder gave up\r\n"},
      {"anything else", []() -> int { throw 42; }, TDL_ERROR_GENERAL, "] unknown exception\r\n"},
  };
  for (const GuardedCase& item : cases) {
    SCOPED_TRACE(item.name);
    test_support::TemporaryFolder folder;
    const std::string path = (folder / "tdl.log").string();
    // Widens the path character by character, which is correct for plain ASCII paths.
    CLog* log = TUL_Log_Create(std::u16string(path.begin(), path.end()).c_str());
    ASSERT_NE(log, nullptr);
    CTDL handle;
    handle.log = log;
    EXPECT_EQ(guarded(&handle, item.body), item.code);
    // The log is deleted before the file is read, so that its lines are complete on disk.
    TUL_Log_Delete(log);
    const std::string text = test_support::read_file(folder / "tdl.log");
    if (item.line) {
      // The expected text starts at the bracket that closes the line's prefix, which leaves the
      // varying part out. The second count, of line ends, proves that no other line was written.
      // Numbers appear in hexadecimal: fault 22 reads 0x16.
      EXPECT_EQ(count_of(text, item.line), 1u) << text;
      EXPECT_EQ(count_of(text, "\r\n"), 1u) << text;
    } else {
      EXPECT_EQ(count_of(text, "\r\n"), 0u) << text;
    }
  }
}

TEST(TdlGuarded, AMissingHandleGivesItsCodeWithoutALog) {
  // This body returns nothing, so guarded has to accept such bodies too. The code comes from
  // checked, and neither call may reach for a log through the null handle.
  EXPECT_EQ(guarded(nullptr, [] { checked(nullptr); }), TDL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(guarded(nullptr, []() -> int { throw std::bad_alloc(); }), TDL_ERROR_GENERAL);
}

}  // namespace
}  // namespace tdl
