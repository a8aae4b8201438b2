// The settings store: defaults, the template, profile-style reads and writers that never lose keys.
#include "conctrl_ini.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <variant>
#include <vector>

#include <sys/wait.h>

#include "temp_home.h"

namespace {

struct KeyDefault {
  const char16_t* section;
  const char16_t* key;
  // The alternative held here picks the reader: an int is checked through GetInt, a text through
  // GetString.
  std::variant<int, const char16_t*> value;
};

// Every key of the settings table with a default the program reads.
const KeyDefault kDefaults[] = {
    {u"SettingInfo", u"AllowNetwork", 1},
    {u"SettingInfo", u"ShowAnimLayout", 1},
    {u"SettingInfo", u"PurchaseChannel", 0},
    {u"SettingInfo", u"UpdateTrainning", 0},
    {u"SettingInfo", u"TrainningEMail", u""},
    {u"SettingInfo", u"ShowProCutDetail", 1},
    {u"SettingInfo", u"ShowEdgeClippingDetail", 1},
    {u"SettingInfo", u"EdgeClippingMinLimit", 100},
    {u"SettingInfo", u"SavePath", u""},
    {u"SoftVersion", u"CurrentSoftVersion", u""},
    {u"LanguageType", u"LanguageTypeSelect", u""},
    {u"Extend", u"FRE_OCR_LOG", 0},
    {u"Extend", u"FRE_TEMP_PATH", u""},
    {u"Extend", u"GDI_MODE", 1},
    {u"Extend", u"IQ_LEVEL_SCANNER", 0},
    {u"Extend", u"IQ_LEVEL_VIDEO", 1},
    {u"ScanModel", u"ScanModel_Name", u"model_color"},
    {u"ScanStyle", u"ScanStyle_Name", u"style_singlePage"},
    {u"ScanParam", u"ScanParam_MulRemoveOrWearFinger", 1},
    {u"ScanParam", u"ScanParam_MultiTarget", 0},
    {u"ScanParam", u"ScanParam_ConnerMode", 0},
    {u"ScanParam", u"PageEdgeOptimization", 1},
    {u"ScanParam", u"ScanParam_RotateByOrientation", 0},
    {u"ScanParam", u"BuzzerSwitch", 0},
    {u"PageSmartCutPositiveOrReverse", u"Set_Page_Smart_Cut_PositiveOrReverse", 1},
    {u"PicStorageQuality", u"Set_System_PicStorageQuality", u"2"},
    {u"InitStoredInformation", u"StoredInfo_SavePath_ScanPath", u""},
    {u"InitStoredInformation", u"SeclectRectVec", u""},
    {u"InitPrinterInformation", u"Printer_SelectedItem", u""},
    {u"MessagePushWindow", u"MessagePushWindow_SV_State", u""},
    {u"MessagePushWindow", u"MessagePushWindow_FV_State", u""},
    {u"MessagePushWindow", u"MessagePushWindow_MG_State", u""},
    {u"UserInfo", u"IsLogin", u"false"},
    {u"UserInfo", u"ID", 0},
};

// The context is more than a label for failures: the exact text "no file" turns round what is
// expected of the int keys, so callers must pass it only for a store that has no file behind it.
void expect_defaults(CConctrlIni& ini, const char* context) {
  for (const KeyDefault& entry : kDefaults) {
    SCOPED_TRACE(std::string(context) + ": " + win::utf16_to_utf8(entry.key));
    if (std::holds_alternative<int>(entry.value)) {
      // The first read passes the table's value as the fallback, so it succeeds with or without
      // the key. The second passes -77, which no entry uses: without a file -77 must come back,
      // with the template it must not. AllowNetwork thus gives 1 and then -77 without a file, but
      // 1 both times from the template.
      EXPECT_EQ(ini.GetInt(entry.section, entry.key, std::get<int>(entry.value)), std::get<int>(entry.value));
      // The template holds the value itself, not only the reader's default.
      EXPECT_EQ(ini.GetInt(entry.section, entry.key, -77) == -77, std::string(context) == "no file");
    } else {
      const std::u16string expected = std::get<const char16_t*>(entry.value);
      EXPECT_EQ(ini.GetString(entry.section, entry.key, expected), expected);
    }
  }
}

// Gives each test two folders below the temporary home: program holds a copy of the template from
// the source tree, and info is where Init puts the settings file. Tests may change or delete the
// file in info without touching the template.
class SettingsStoreTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    std::filesystem::create_directories(program());
    std::filesystem::create_directories(info());
    std::filesystem::copy_file(source_folder() / "resources/config.ini", program() / "config.ini");
  }
  std::filesystem::path program() const { return root() / "program"; }
  std::filesystem::path info() const { return root() / "info"; }
  std::filesystem::path file() const { return info() / "config.ini"; }
  // Both folders are passed with a closing slash. A result of 0 means the store is ready; the
  // first test shows -1 for a program folder without a template.
  int init(CConctrlIni& ini) const { return ini.Init(wide(program()) + u"/", wide(info()) + u"/", u"config.ini"); }
};

TEST_F(SettingsStoreTest, EveryKeyHasItsDefaultWithoutFileAndFromTheTemplate) {
  CConctrlIni without_file;
  // The program folder named here does not exist, so there is no template to copy. Init reports
  // this with -1 and creates no file, yet the object can still be read and answers with the
  // caller's defaults.
  EXPECT_EQ(without_file.Init(wide(root() / "nowhere") + u"/", wide(info()) + u"/", u"config.ini"), -1);
  EXPECT_FALSE(std::filesystem::exists(file()));
  expect_defaults(without_file, "no file");

  CConctrlIni from_template;
  ASSERT_EQ(init(from_template), 0);
  ASSERT_TRUE(std::filesystem::exists(file()));
  expect_defaults(from_template, "template");
}

TEST_F(SettingsStoreTest, ReadsLikeTheProfileFunctions) {
  CConctrlIni ini;
  ASSERT_EQ(init(ini), 0);
  // The settings dialog writes this key as text, the scan window reads it as an int.
  ASSERT_NE(ini.SetString(u"PageSmartCutPositiveOrReverse", u"Set_Page_Smart_Cut_PositiveOrReverse", u"2"), 0);
  // The number was stored as text, and 2 differs from the fallback 1, so the result can only come
  // from the file.
  EXPECT_EQ(ini.GetInt(u"PageSmartCutPositiveOrReverse", u"Set_Page_Smart_Cut_PositiveOrReverse", 1), 2);
  // Names compare without regard to case.
  EXPECT_EQ(ini.GetInt(u"pagesmartcutpositiveorreverse", u"SET_PAGE_SMART_CUT_POSITIVEORREVERSE", 1), 2);

  // Each text is read with a fallback of 42. Leading blanks are skipped and reading stops at the
  // first character that is no digit, so "12x" gives 12. Text without a number gives 0, not the
  // fallback; only an empty value gives 42.
  struct {
    const char16_t* text;
    int expected;
  } const ints[] = {{u"12x", 12}, {u"-5", -5}, {u"  7", 7}, {u"abc", 0}, {u"", 42}};
  for (const auto& entry : ints) {
    ASSERT_NE(ini.SetString(u"Test", u"Number", entry.text), 0);
    EXPECT_EQ(ini.GetInt(u"Test", u"Number", 42), entry.expected) << win::utf16_to_utf8(entry.text);
  }
  const std::u16string rectangles = u"10,20,300,400;15,25,35,45";
  ASSERT_NE(ini.SetString(u"InitStoredInformation", u"SeclectRectVec", rectangles), 0);
  ASSERT_NE(ini.SetString(u"SettingInfo", u"SavePath", u"/home/用户/扫描 文件"), 0);
  ASSERT_NE(ini.SetInt(u"SettingInfo", u"EdgeClippingMinLimit", -250), 0);
  // A second object initialised on the same folders must find the values the first one wrote,
  // which also shows that Init leaves an existing file in place instead of copying the template
  // over it.
  CConctrlIni second_start;
  ASSERT_EQ(init(second_start), 0);
  EXPECT_EQ(second_start.GetString(u"InitStoredInformation", u"SeclectRectVec", u""), rectangles);
  EXPECT_EQ(second_start.GetString(u"SettingInfo", u"SavePath", u""), u"/home/用户/扫描 文件");
  EXPECT_EQ(second_start.GetInt(u"SettingInfo", u"EdgeClippingMinLimit", 100), -250);
  EXPECT_EQ(second_start.GetString(u"Missing", u"Key", u"fallback"), u"fallback");

  // The raw text is examined too, because reading by key would not reveal that a write had dropped
  // the comments or moved the sections.
  const std::string content = read_file(file());
  EXPECT_NE(content.find("; Settings of Tavo Orvex."), std::string::npos) << "comments are kept";
  EXPECT_LT(content.find("[SettingInfo]"), content.find("[SoftVersion]")) << "order is kept";
}

TEST_F(SettingsStoreTest, DeletedFileBringsTheTemplateBackAndCutsLongValues) {
  CConctrlIni ini;
  ASSERT_EQ(init(ini), 0);
  ASSERT_NE(ini.SetInt(u"SettingInfo", u"AllowNetwork", 0), 0);
  std::filesystem::remove(file());
  // The stored 0 went with the file and the fallback 1 comes back, so the object must not answer
  // from values it remembers.
  EXPECT_EQ(ini.GetInt(u"SettingInfo", u"AllowNetwork", 1), 1);
  CConctrlIni next_start;
  ASSERT_EQ(init(next_start), 0);
  expect_defaults(next_start, "template");

  // The write of 30,000 characters is accepted, but reading returns at most 25,999 of them.
  ASSERT_NE(next_start.SetString(u"Test", u"Long", std::u16string(30'000, u'x')), 0);
  EXPECT_EQ(next_start.GetString(u"Test", u"Long", u"").size(), 25'999u);
}

// SetString answers 0 for a refusal and something else for success. A refusal must leave the file
// identical byte for byte, so the whole content is compared after every attempt.
TEST_F(SettingsStoreTest, AValueThatCouldEndItsLineIsRefusedAndTheFileStaysAsItWas) {
  CConctrlIni ini;
  ASSERT_EQ(init(ini), 0);
  ASSERT_NE(ini.SetString(u"SettingInfo", u"SavePath", u"/home/reader/scans"), 0);
  const std::string before = read_file(file());
  const struct {
    const char16_t* section;
    const char16_t* key;
    // Owned text rather than a pointer, as SetString also takes its value as a string; section and
    // key stay pointers to literals.
    std::u16string value;
  } refused[] = {
      // A pushed message's version once added a section whose keys won over the real ones.
      {u"MessagePushWindow", u"MessagePushWindow_SV_State", u"&2.0\n[SettingInfo]\nSavePath=/tmp/elsewhere"},
      {u"MessagePushWindow", u"MessagePushWindow_SV_State", u"&2.0\r[Extend]\rFRE_OCR_LOG=1"},
      {u"MessagePushWindow", u"MessagePushWindow_SV_State", u"&2.0\r\nAllowNetwork=1"},
      {u"MessagePushWindow", u"MessagePushWindow_SV_State", u"\n"},
      {u"Section\n[SettingInfo]", u"SavePath", u"/tmp/elsewhere"},
      {u"Section]", u"Key", u"x"},
      {u"SettingInfo", u"Key\nSavePath", u"/tmp/elsewhere"},
      {u"SettingInfo", u"SavePath=/tmp/elsewhere\nKey", u"x"},
      {u"", u"Key", u"x"},
      {u"SettingInfo", u"", u"x"},
  };
  for (const auto& one : refused) {
    SCOPED_TRACE(win::utf16_to_utf8(one.section) + " / " + win::utf16_to_utf8(one.key) + " = " +
                 win::utf16_to_utf8(one.value));
    EXPECT_EQ(ini.SetString(one.section, one.key, one.value), 0);
    EXPECT_EQ(read_file(file()), before);
  }
  CConctrlIni next_start;
  ASSERT_EQ(init(next_start), 0);
  EXPECT_EQ(next_start.GetString(u"SettingInfo", u"SavePath", u""), u"/home/reader/scans");
  // The fallback "none" does not come back: the template holds this key with an empty value, and
  // GetString returns an empty value as it is, unlike GetInt, which falls back.
  EXPECT_EQ(next_start.GetString(u"MessagePushWindow", u"MessagePushWindow_SV_State", u"none"), u"");
  EXPECT_EQ(next_start.GetInt(u"Extend", u"FRE_OCR_LOG", 0), 0);
  // Every other character is stored as it is.
  const std::u16string odd = u"&2.0&[x]=y;#z\t\"'\\ 版本";
  // Brackets, equals signs, semicolons and quotes inside a value do no harm, since only a line end
  // could start a new key or section. The other object reads the new value without another Init.
  ASSERT_NE(ini.SetString(u"MessagePushWindow", u"MessagePushWindow_SV_State", odd), 0);
  EXPECT_EQ(next_start.GetString(u"MessagePushWindow", u"MessagePushWindow_SV_State", u""), odd);
}

// An independent reader of the format checks the file, so that an error shared by the store's own
// writer and reader cannot hide. Two values are written here and the third comes from the
// template.
TEST_F(SettingsStoreTest, PythonConfigparserReadsTheSameValues) {
  CConctrlIni ini;
  ASSERT_EQ(init(ini), 0);
  ASSERT_NE(ini.SetString(u"SettingInfo", u"SavePath", u"/data/扫描"), 0);
  ASSERT_NE(ini.SetInt(u"ScanParam", u"BuzzerSwitch", 1), 0);
  // RawConfigParser is used because it does no interpolation: a percent sign in a value is plain
  // text to it.
  const std::string script =
      "import configparser,sys\n"
      "c=configparser.RawConfigParser()\n"
      "c.read(sys.argv[1],encoding='utf-8')\n"
      "print(c['SettingInfo']['SavePath'],c['ScanParam']['BuzzerSwitch'],"
      "c['ScanStyle']['ScanStyle_Name'],sep='|')\n";
  write_file(root() / "read.py", script);
  const std::string command = "python3 '" + (root() / "read.py").string() + "' '" + file().string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = {};
  // The script prints one line, so getting none means that Python did not start or that it failed
  // before the print. The exit status is checked separately when the pipe is closed.
  ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(std::string(line), "/data/扫描|1|style_singlePage\n");
}

// Threads of this process and another process write different keys at once.
TEST_F(SettingsStoreTest, ConcurrentWritersLoseNoKey) {
  constexpr int kThreads = 16;
  constexpr int kWritesEach = 40;
  CConctrlIni ini;
  ASSERT_EQ(init(ini), 0);
  // The fork comes before the writer threads start, so the child does not inherit a copy of a lock
  // that one of them happened to hold at that moment.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child must leave through _exit: returning would run the rest of the test program a second
  // time in it. Its outcome reaches the parent only as the exit status, since a failed expectation
  // in the child would not be counted.
  if (child == 0) {
    CConctrlIni other;
    bool is_ok = init(other) == 0;
    for (int i = 0; i < kWritesEach * 4; ++i) {
      // The write stands before is_ok in the condition, so it still runs after an earlier failure
      // and all 160 keys are attempted.
      is_ok = other.SetInt(u"OtherProcess", win::utf8_to_utf16("Key" + std::to_string(i)), i) != 0 && is_ok;
    }
    ::_exit(is_ok ? 0 : 1);
  }
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    // The threads share one store object, while the thread number is captured by value because the
    // loop variable changes and then goes away.
    writers.emplace_back([&ini, t] {
      for (int i = 0; i < kWritesEach; ++i) {
        ini.SetInt(u"Thread" + win::utf8_to_utf16(std::to_string(t)), win::utf8_to_utf16("Key" + std::to_string(i)), i);
        // The file always parses: a key written at the start never goes missing.
        EXPECT_EQ(ini.GetString(u"ScanStyle", u"ScanStyle_Name", u"missing"), u"style_singlePage");
      }
    });
  }
  // The threads are joined and the child is reaped before anything is counted, so the check below
  // sees a file that nobody is writing any more.
  for (std::thread& writer : writers) writer.join();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  CConctrlIni check;
  ASSERT_EQ(init(check), 0);
  int missing = 0;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kWritesEach; ++i) {
      // The fallback -1 is never written, so an absent key counts as missing just like a wrong
      // value. The comparison adds 0 or 1, over 640 keys of the threads and then 160 of the child.
      missing += check.GetInt(u"Thread" + win::utf8_to_utf16(std::to_string(t)),
                              win::utf8_to_utf16("Key" + std::to_string(i)), -1) != i;
    }
  }
  for (int i = 0; i < kWritesEach * 4; ++i) {
    missing += check.GetInt(u"OtherProcess", win::utf8_to_utf16("Key" + std::to_string(i)), -1) != i;
  }
  EXPECT_EQ(missing, 0);
}

}  // namespace
