// The device files: deciphering as openssl enciphers, both readers, the shipped files and the
// per-device rules on a window's controls.
#include "device_files.h"

#include <gtest/gtest.h>


#include <cstdio>

#include <dui/dialog_builder.h>
#include <dui/paint_manager.h>

#include "logger.h"
#include "program_globals.h"
#include "public_data.h"
#include "qt_application.h"
#include "temp_home.h"

namespace {

// Hex of the key of resources/program.ini, "Orvex#DevTable16".
constexpr const char* kKeyHex = "4f72766578234465765461626c653136";

// Returns the command's whole output. Each block is appended by its length, so zero bytes in
// cipher text survive, and a non-zero exit status fails the calling test.
std::string run(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, count);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return out;
}

class DeviceFilesTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    ASSERT_TRUE(g_logger.Open((root().string() + "/log/").c_str()));
  }
  void TearDown() override {
    // The log lies under root(), so it is closed before the base class takes the temporary home
    // down.
    g_logger.Close();
    TempHome::TearDown();
  }
  // Enciphers plain text the way the shipped files are made, with openssl rather than our code.
  // is_whole false appends a stray byte to the cipher text, as a cut or grown file would have.
  std::u16string encipher(const std::string& name, std::string plain, bool is_whole = true) {
    // Rounds the length up to whole 16-byte blocks, as -nopad makes openssl refuse anything else:
    // 20 bytes become (20 + 15) / 16 * 16 = 32, while 16 stay 16. The filling is zero bytes, which
    // a reader has to tolerate after the XML.
    plain.resize((plain.size() + 15) / 16 * 16, '\0');
    write_file(root() / (name + ".plain"), plain);
    // The same 16 bytes serve as key and as initial vector.
    const std::string cipher = run(std::string("openssl enc -aes-128-cbc -nopad -K ") + kKeyHex + " -iv " + kKeyHex +
                                   " -in '" + (root() / (name + ".plain")).string() + "'");
    // One byte more makes the length no multiple of 16, which the reader must notice.
    write_file(root() / name, is_whole ? cipher : cipher + "x");
    return wide(root() / name);
  }
  // Joins every file in the log folder, so tests need not know the log's file name. The order of
  // the files is not fixed; search only for text within one line.
  std::string log_text() const {
    std::string all;
    for (const auto& file : std::filesystem::directory_iterator(root() / "log")) all += read_file(file.path());
    return all;
  }
};

// Reading starts at the first SubType, so Ignored before it is no device, while Other after it is
// one. The resolution " 800x" has a leading space and a trailing letter and must still read as
// 800.
const std::string kDevices =
    "<?xml version=\"1.0\"?><Device><Ignored name=\"x\"/><SubType name=\"Cam A\" ShowName=\"MODEL\" vid=\"2e1a\" "
    "pid=\"5c01\" audioName=\"Mic\" Resolution=\" 800x\" autoCut=\"-150\" VideoWidth=\"1920\" VideoHeight=\"1080\"/>"
    "<Other name=\"Cam B\" ShowName=\"B\" vid=\"1\" pid=\"2\" audioName=\"\" Resolution=\"0\" autoCut=\"0\" "
    "VideoWidth=\"0\" VideoHeight=\"0\"/></Device>";

TEST_F(DeviceFilesTest, DeviceListWithAndWithoutByteOrderMark) {
  for (const std::string& prefix : {std::string(), std::string("\xEF\xBB\xBF")}) {
    SCOPED_TRACE(prefix.size());
    std::vector<CPublicData::DEVICE_PARAM> list;
    // The mark is put before the XML and enciphered with it, so it only appears after deciphering.
    const std::u16string path = encipher("DeviceSetting.xec", prefix + kDevices);
    // The result is the size of the list after reading, not the number of devices added: 2 here
    // and 4 after the second read.
    ASSERT_EQ(CPublicData::ReadDeviceParam(path.c_str(), list), 2);
    EXPECT_EQ(std::u16string(list[0].name), u"Cam A");
    EXPECT_EQ(std::u16string(list[0].ShowName), u"MODEL");
    EXPECT_EQ(std::u16string(list[0].vid), u"2e1a");
    EXPECT_EQ(std::u16string(list[0].pid), u"5c01");
    EXPECT_EQ(std::u16string(list[0].audioName), u"Mic");
    EXPECT_EQ(list[0].Resolution, 800);
    EXPECT_EQ(list[0].autoCut, -150);
    EXPECT_EQ(list[0].VideoWidth, 1920);
    EXPECT_EQ(list[0].VideoHeight, 1080);
    EXPECT_EQ(std::u16string(list[1].name), u"Cam B") << "siblings of any name are devices";
    EXPECT_EQ(CPublicData::ReadDeviceParam(path.c_str(), list), 4) << "a second read appends";
  }
}

TEST_F(DeviceFilesTest, FaultyFilesByTable) {
  // A fault of the whole file gives -1. A missing attribute is only logged and its device still
  // counts, hence 1. In long.xec the first pid has 11 characters where 9 are allowed, and two
  // entries leave a count of 1.
  struct {
    std::string name;
    std::string plain;
    bool is_whole;
    int expected;
    std::string log_line;
  } const cases[] = {
      {"odd.xec", kDevices, false, -1, "is not whole cipher blocks"},
      {"nosubtype.xec", "<Device><Other name=\"x\"/></Device>", true, -1, "FirstChildElement(\"SubType\") XML_SUCCESS"},
      {"broken.xec", "<Device><SubType", true, -1, "XMLDocument: Parse Error XML_ERROR_PARSING"},
      {"missing.xec",
       "<Device><SubType name=\"A\" ShowName=\"S\" vid=\"1\" pid=\"2\" audioName=\"\" Resolution=\"1\" autoCut=\"1\" "
       "VideoWidth=\"1\"/></Device>",
       true, 1, "Attribute VideoHeight missing"},
      {"long.xec",
       "<Device><SubType name=\"A\" ShowName=\"S\" vid=\"1\" pid=\"5C01-LONGER\" audioName=\"\" Resolution=\"1\" "
       "autoCut=\"1\" VideoWidth=\"1\" VideoHeight=\"1\"/><SubType name=\"B\" ShowName=\"S\" vid=\"1\" pid=\"2\" "
       "audioName=\"\" Resolution=\"1\" autoCut=\"1\" VideoWidth=\"1\" VideoHeight=\"1\"/></Device>",
       true, 1, "Attribute pid longer than 9 characters"},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    std::vector<CPublicData::DEVICE_PARAM> list;
    const std::u16string path = encipher(entry.name, entry.plain, entry.is_whole);
    EXPECT_EQ(CPublicData::ReadDeviceParam(path.c_str(), list), entry.expected);
    // The log is not emptied between the cases, so each log_line must be text that no earlier case
    // writes; otherwise it would be found even if its own case logged nothing.
    EXPECT_NE(log_text().find(entry.log_line), std::string::npos) << log_text();
  }
  std::vector<CPublicData::DEVICE_PARAM> list;
  // A file that does not exist gives -1 from the reader and an empty text from the deciphering.
  EXPECT_EQ(CPublicData::ReadDeviceParam(wide(root() / "none.xec").c_str(), list), -1);
  EXPECT_EQ(CPublicData::DecryptConfigFile(wide(root() / "none.xec")), "");
}

TEST_F(DeviceFilesTest, RulesCollectNamedChildrenWhereverTheyStand) {
  // FileName and DeviceID children alternate on purpose: each kind must be collected in file order
  // without stopping at the other. The second element has another tag name and no children, yet
  // counts as a rule with empty lists.
  const std::u16string path =
      encipher("DeviceUILimit.xec",
               "<root><Setting name=\"btn\" function=\"visible\" value=\"true\"><FileName name=\"a.xml\"/>"
               "<DeviceID ID=\"Cam A\"/><FileName name=\"b.xml\"/><DeviceID ID=\"Cam B\"/></Setting>"
               "<Rule name=\"other\" function=\"enable\" value=\"false\"/></root>");
  std::vector<CDeviceUILimit> rules;
  ASSERT_EQ(CPublicData::ReadDeviceUILimit(path.c_str(), rules), 2);
  EXPECT_EQ(rules[0].FileName, (std::vector<std::u16string>{u"a.xml", u"b.xml"}));
  EXPECT_EQ(rules[0].DeviceID, (std::vector<std::u16string>{u"Cam A", u"Cam B"}));
  EXPECT_EQ(rules[1].name, u"other");
  EXPECT_TRUE(rules[1].FileName.empty());
  // A root without children is an error, and the two rules read before must stay as they were.
  EXPECT_EQ(CPublicData::ReadDeviceUILimit(encipher("bad.xec", "<root/>").c_str(), rules), -1);
  EXPECT_EQ(rules.size(), 2u);
}

// The files the build ships decipher with openssl to the readable sources.
TEST_F(DeviceFilesTest, ShippedFilesAreTheAuthoredXml) {
  // ORVEX_PROGRAM_DIR must name the folder of the built program, the one that holds skin.
  const std::filesystem::path program = std::getenv("ORVEX_PROGRAM_DIR");
  for (const std::string name : {"DeviceSetting", "DeviceUILimit"}) {
    SCOPED_TRACE(name);
    const std::string shipped = (program / "skin" / (name + ".xec")).string();
    std::string plain = run(std::string("openssl enc -d -aes-128-cbc -nopad -K ") + kKeyHex + " -iv " + kKeyHex +
                            " -in '" + shipped + "'");
    // With -nopad the zero bytes that filled the last block are still there, so they are cut off
    // before the comparison with the source.
    plain.erase(plain.find_last_not_of('\0') + 1);
    EXPECT_EQ(plain, read_file(source_folder() / "apps/orvex/foundation/device_files" / (name + ".xml")));
  }
  std::vector<CPublicData::DEVICE_PARAM> devices;
  ASSERT_EQ(
      CPublicData::ReadDeviceParam(win::utf8_to_utf16((program / "skin/DeviceSetting.xec").string()).c_str(), devices),
      2);
  // The virtual camera's default serial VC00000000000001 has the model code C0000, the overseas
  // one KWVCAM0000000001 the code WVCAM.
  EXPECT_EQ(std::u16string(devices[0].ShowName), u"C0000");
  EXPECT_EQ(std::u16string(devices[1].ShowName), u"WVCAM");
  std::vector<CDeviceUILimit> rules;
  EXPECT_GT(
      CPublicData::ReadDeviceUILimit(win::utf8_to_utf16((program / "skin/DeviceUILimit.xec").string()).c_str(), rules),
      0);
}


// A rule of visible or enable with the value true switches the control on for listed cameras and
// off for others. For visible, any other value turns this round, and the comparison minds case:
// TRUE acts like false. An unknown function such as hide changes nothing.
TEST(DeviceUILimits, RulesOnAWindowsControlsByTable) {
  test_application();
  struct {
    const char16_t* function;
    const char16_t* value;
    bool is_listed;
    bool visible;
    bool enabled;
  } const cases[] = {
      {u"visible", u"true", true, true, true},   {u"visible", u"true", false, false, true},
      {u"visible", u"false", true, false, true}, {u"visible", u"false", false, true, true},
      {u"visible", u"TRUE", true, false, true},  {u"enable", u"true", false, true, false},
      {u"enable", u"true", true, true, true},    {u"hide", u"true", false, true, true},
  };
  // The rules are compared with this global name, which is cleared at the end so that later tests
  // do not inherit it.
  g_deviceName = u"Cam A";
  for (const auto& entry : cases) {
    SCOPED_TRACE(win::utf16_to_utf8(std::u16string(entry.function) + u" " + entry.value) +
                 (entry.is_listed ? " listed" : " not listed"));
    // Each case gets a new manager and new controls, so a control hidden by one case cannot affect
    // the next.
    dui::CPaintManagerUI manager;
    dui::CDialogBuilder builder;
    dui::CControlUI* root =
        builder.Create(QStringLiteral("<Window><VerticalLayout><Button name=\"btnScan\"/><Button name=\"btnOther\"/>"
                                      "</VerticalLayout></Window>"),
                       nullptr, &manager);
    ASSERT_NE(root, nullptr) << builder.GetLastErrorMessage().toStdString();
    ASSERT_TRUE(manager.AttachDialog(root));
    std::vector<CDeviceUILimit> rules(2);
    // The matching skin name and, where listed, the matching camera both stand second in their
    // lists, so looking only at the first entry would fail.
    rules[0] = {{u"other.xml", u"Scan.xml"}, u"btnScan", {u"X"}, entry.function, entry.value};
    if (entry.is_listed) rules[0].DeviceID.push_back(u"Cam A");
    // With no camera listed, this rule would hide btnOther if it were applied, so the check on
    // that button shows whether the skin name is respected.
    rules[1] = {{u"Other.xml"}, u"btnOther", {}, u"visible", u"true"};  // another skin: left alone
    // A rule may name a control the window does not have; it must be passed over without using the
    // null result of the search.
    rules.push_back({{u"Scan.xml"}, u"noSuchControl", {}, u"visible", u"true"});
    CPublicData::ApplyDeviceUILimit(u"Scan.xml", &manager, &rules);
    EXPECT_EQ(manager.FindControl(QStringLiteral("btnScan"))->IsVisible(), entry.visible);
    EXPECT_EQ(manager.FindControl(QStringLiteral("btnScan"))->IsEnabled(), entry.enabled);
    EXPECT_TRUE(manager.FindControl(QStringLiteral("btnOther"))->IsVisible());
  }
  g_deviceName.clear();
}

}  // namespace
