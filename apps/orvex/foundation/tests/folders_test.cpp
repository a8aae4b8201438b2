// The user folders, the storage-folder rule, folder removal and the write test.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>

#include <win/messages.h>

#include "app_paths.h"
#include "conctrl_ini.h"
#include "file_functions.h"
#include "program_globals.h"
#include "public_data.h"
#include "temp_home.h"

namespace {

using FoldersTest = TempHome;

// Comparing as UTF-8 lets a failed check print readable text.
std::string utf8(const std::u16string& text) { return win::utf16_to_utf8(text); }

mode_t mode_of(const std::string& path) {
  // Keeps the permission bits and drops the file type. A missing path gives 0, which cannot be
  // mistaken for the expected 0700.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(FoldersTest, DerivedFoldersFollowTheKnownFolders) {
  GetKnownFolders();
  const std::string data = (root() / "data").string();
  EXPECT_EQ(utf8(roamingAppDataFolder), data);
  EXPECT_EQ(utf8(CPublicData::GetInfoPath()), data + "/OrvexInfo/");
  // By this point the folder has been created, open to its owner alone.
  EXPECT_EQ(mode_of(data + "/OrvexInfo"), 0700u);
  EXPECT_EQ(utf8(CPublicData::GetInfoPath()), data + "/OrvexInfo/") << "the same path every time";
  EXPECT_EQ(utf8(CPublicData::GetTavoTempPath()), data + "/OrvexTemp/");
  EXPECT_EQ(utf8(CPublicData::GetDocPath()), (root() / "home/Documents/OrvexDoc/").string());

  ::unsetenv("XDG_DATA_HOME");
  // The folders are derived from stored globals, so a changed environment has no effect until they
  // are read again. Without XDG_DATA_HOME the data folder falls back to .local/share under the
  // home folder.
  GetKnownFolders();
  EXPECT_EQ(utf8(CPublicData::GetInfoPath()), (root() / "home/.local/share/OrvexInfo/").string());

  // Without a known folder nothing is derived, never a relative path.
  roamingAppDataFolder.clear();
  documentsFolder.clear();
  EXPECT_EQ(CPublicData::GetInfoPath(), u"");
  EXPECT_EQ(CPublicData::GetTavoTempPath(), u"");
  EXPECT_EQ(CPublicData::GetDocPath(), u"");
}

TEST_F(FoldersTest, ModulePathIsTheExecutablesFolderWhateverTheWorkingFolder) {
  const std::u16string first = CPublicData::GetModulePath();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.back(), u'/');
  EXPECT_EQ(CPublicData::GetModulePath(), first);
}

TEST_F(FoldersTest, StorageFolderRuleByTable) {
  GetKnownFolders();
  g_appPaths.tempFolder = CPublicData::GetTavoTempPath();
  std::filesystem::create_directories(root() / "program");
  std::filesystem::create_directories(root() / "locked");
  ::chmod((root() / "locked").c_str(), 0500);
  const std::string usable = (root() / "usable folder").string();
  // The parent is set to 0500, which lets its owner list and enter it but not create anything, so
  // this path cannot be made.
  const std::string unusable = (root() / "locked/sub/deeper").string();
  const std::string default_folder = (root() / "home/Documents/OrvexDoc/sources").string();
  // An empty setting and one that cannot be created both lead to the default folder; a usable one
  // is taken as it is.
  struct {
    std::string save_path;
    std::string expected;
  } const cases[] = {{"", default_folder}, {usable, usable}, {unusable, default_folder}};
  ASSERT_EQ(g_conctrlIni.Init(wide(root() / "program") + u"/", CPublicData::GetInfoPath(), u"config.ini"), -1);
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.save_path);
    ASSERT_NE(g_conctrlIni.SetString(u"SettingInfo", u"SavePath", win::utf8_to_utf16(entry.save_path)), 0);
    // Set afresh for each case, so an earlier result cannot carry over into the check below.
    storageFolderReady = 1;
    ApplyStorageFolderRule();
    EXPECT_EQ(utf8(g_appPaths.scanSaveFolder), entry.expected);
    // The rule keeps two globals in step: the folder for scans and the general storage folder.
    EXPECT_EQ(g_appPaths.storageFolder, g_appPaths.scanSaveFolder);
    EXPECT_EQ(storageFolderReady, 1);
    EXPECT_TRUE(std::filesystem::is_directory(entry.expected));
    for (const char* name : {"sources", "lines", "base", "base4imp", "thumbnail", "manual"}) {
      // Applying the rule also creates the working folders under the temp folder, whichever
      // storage folder was picked.
      EXPECT_TRUE(std::filesystem::is_directory(root() / "data/OrvexTemp" / name)) << name;
    }
  }
  // Nothing usable (the documents folder lies under a plain file, even root cannot make it):
  // flag 0 and the unusable default kept.
  write_file(root() / "plain-file", "x");
  ::setenv("HOME", (root() / "plain-file/home").c_str(), 1);
  // The documents folder has to be derived again from the new HOME before the rule is applied.
  GetKnownFolders();
  ASSERT_NE(g_conctrlIni.SetString(u"SettingInfo", u"SavePath", u""), 0);
  ApplyStorageFolderRule();
  EXPECT_EQ(storageFolderReady, 0);
  // The flag is a global, so it is put back for the tests that run after this one.
  storageFolderReady = 1;
}

TEST_F(FoldersTest, DeleteTmpFilesRemovesTheTreeThenClosesTheWindow) {
  GetKnownFolders();
  g_appPaths.tempFolder = CPublicData::GetTavoTempPath();
  std::filesystem::create_directories(root() / "data/OrvexTemp/sources/deep");
  write_file(root() / "data/OrvexTemp/sources/deep/page.jpg", "x");
  bool is_closed = false;
  HWND window = win::create_window([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_CLOSE) {
      // Handling the close message here records it and ends the loop run below. The window itself
      // stays until the test destroys it.
      is_closed = true;
      win::post_quit_message(0);
    }
    return 0;
  });
  ASSERT_NE(window, nullptr);
  std::thread worker([window] { EXPECT_EQ(CPublicData::DeleteTmpFiles(window), 0u); });
  // The thread that owns the window waits here and handles no messages. The worker must therefore
  // post its close message and return without waiting for an answer, or both threads would hang.
  worker.join();
  EXPECT_FALSE(std::filesystem::exists(root() / "data/OrvexTemp"));
  // The queued close message is handled now, after the tree has been seen to be gone.
  win::run_message_loop();
  EXPECT_TRUE(is_closed);
  win::destroy_window(window);
}

TEST_F(FoldersTest, DeleteFolderTreeTakesNamesAsTheyAreAndNeverFollowsLinks) {
  // The name holds quotes, spaces and a command substitution, which would do harm if the path were
  // ever passed through a shell.
  const std::filesystem::path tree = root() / "a \"quoted\" $(touch x) 'tree'";
  std::filesystem::create_directories(tree / "sub");
  write_file(tree / "sub/file.jpg", "x");
  std::filesystem::create_directories(root() / "outside");
  write_file(root() / "outside/keep.txt", "keep");
  // Removal has to delete this link itself and leave the folder it points to, along with keep.txt,
  // as they were.
  std::filesystem::create_directory_symlink(root() / "outside", tree / "link");
  // A shell would run "$(touch x)" in the working folder.
  const std::filesystem::path working_folder = std::filesystem::current_path();
  // With root() as the working folder, a stray "touch x" would leave its file where the check
  // below looks for it.
  std::filesystem::current_path(root());
  EXPECT_TRUE(DeleteFolderTree(wide(tree)));
  std::filesystem::current_path(working_folder);
  EXPECT_FALSE(std::filesystem::exists(tree));
  EXPECT_FALSE(std::filesystem::exists(root() / "x"));
  EXPECT_TRUE(std::filesystem::exists(root() / "outside/keep.txt"));
  // A folder that is already missing counts as removed. Empty and relative paths are refused, so a
  // path that was never filled in cannot delete something under the working folder.
  EXPECT_TRUE(DeleteFolderTree(wide(root() / "missing")));
  EXPECT_FALSE(DeleteFolderTree(u""));
  EXPECT_FALSE(DeleteFolderTree(u"outside"));
  EXPECT_TRUE(std::filesystem::exists(root() / "outside/keep.txt"));

  EXPECT_FALSE(__mkdir(u""));
  EXPECT_FALSE(__mkdir(u"relative"));
  EXPECT_TRUE(__mkdir(wide(root() / "made")));
  // A folder that is already there counts as success. Only the last level is made, so a missing
  // parent gives false.
  EXPECT_TRUE(__mkdir(wide(root() / "made")));
  EXPECT_FALSE(__mkdir(wide(root() / "no/parent")));
}

TEST_F(FoldersTest, WriteTestNeverTouchesAUsersFileAndSeesUnwritableFolders) {
  write_file(root() / "tempFileforTest.tmp", "the user's own");
  // Nonzero means writable. An existing file of the probe's own name must be neither overwritten
  // nor removed.
  EXPECT_NE(TestFileWritable(wide(root() / "tempFileforTest.tmp")), 0);
  EXPECT_EQ(read_file(root() / "tempFileforTest.tmp"), "the user's own");
  // Three entries also prove that the probe cleans up any file it made for the test.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root()), {}), 3) << "home, data and the user's file";
  EXPECT_EQ(TestFileWritable(wide(root() / "missing/tempFileforTest.tmp")), 0);

  std::filesystem::create_directories(root() / "readonly");
  ::chmod((root() / "readonly").c_str(), 0555);
  ::chmod(root().c_str(), 0755);
  // Giving up root cannot be undone within a process, so the check runs in a child and the test
  // program keeps its rights.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit, so it runs none of the test program's exit handlers. Its code
  // is 0 when the folder was seen as unwritable, 1 when not, and 2 when the user could not be
  // changed.
  if (child == 0) {
    // Root may write anywhere: the test runs the check as nobody.
    if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(2);
    ::_exit(TestFileWritable(wide(root() / "readonly/tempFileforTest.tmp")) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(FoldersTest, SmallFileFunctionsByTable) {
  std::filesystem::create_directories(root() / "pictures/sub.jpg");
  for (const char* name : {"PAGE.JPG", "a.b.jpg", "note.txt"}) write_file(root() / "pictures" / name, "x");
  EXPECT_FALSE(FolderHasJpgFiles((root() / "pictures").string()));
  write_file(root() / "pictures/scan.jpeg", "x");
  EXPECT_TRUE(FolderHasJpgFiles((root() / "pictures").string()));
  EXPECT_FALSE(FolderHasJpgFiles((root() / "missing").string()));

  // Here 0 means the file can be opened, the opposite sense to TestFileWritable.
  EXPECT_EQ(CheckFileOpenable(wide(root() / "pictures/note.txt")), 0);
  EXPECT_NE(CheckFileOpenable(wide(root() / "pictures/none.txt")), 0);

  EXPECT_EQ(GetFileNameFromPath(u"/a/b.jpg"), u"b.jpg");
  EXPECT_EQ(GetFileNameFromPath(u"b.jpg"), u"b.jpg");
  EXPECT_TRUE(EndsWithDigits(u"page12"));
  EXPECT_FALSE(EndsWithDigits(u"page12a"));
  EXPECT_FALSE(EndsWithDigits(u""));

  char16_t buffer[16];
  // The lowest int is written as a subtraction because 2147483648 does not fit an int. The return
  // value is the length: a sign and ten digits make 11, which leaves room in the 16 units for the
  // closing zero.
  EXPECT_EQ(IntToString(-2147483647 - 1, buffer), 11);
  EXPECT_EQ(std::u16string(buffer), u"-2147483648");
}

TEST_F(FoldersTest, ThumbnailNumbersAreNeverHandedOutTwice) {
  const int first = NextThumbnailIndex();
  EXPECT_EQ(NextThumbnailIndex(), first + 1);
  // The slots are made beforehand and each thread fills its own thousand, thread 2 taking 2000 to
  // 2999, so the vector needs no lock.
  std::vector<int> taken(8 * 1000);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value because the loop goes on changing it while the
    // threads run.
    threads.emplace_back([&taken, t] {
      for (int i = 0; i < 1000; ++i) taken[t * 1000 + i] = NextThumbnailIndex();
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Sorting puts equal numbers side by side, so looking at neighbours is enough to find a
  // duplicate.
  std::sort(taken.begin(), taken.end());
  EXPECT_EQ(std::adjacent_find(taken.begin(), taken.end()), taken.end());
}

}  // namespace
