// The account service exchange against the scripted HTTPS server: header set, GET and POST forms,
// refusals and failures by table, and a log that carries no password or token.
#include "ocr/formula_service_exchange.h"
#include "ocr/formula_net_request.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>
#include <win/text.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/account_files.h"
#include "foundation/account_token.h"
#include "foundation/app_paths.h"
#include "foundation/conctrl_ini.h"
#include "foundation/logger.h"
#include "foundation/program_globals.h"
#include "foundation/public_data.h"
#include "foundation/startup.h"
#include "test_server.h"

namespace {

namespace fs = std::filesystem;

// Written to the program ini and expected back from the server in two headers, App-Key and
// App-Bundle.
constexpr const char* kAppKey = "test-app-key";
constexpr const char* kToken = "secret-token-7f3a";
// Holds & and = so that its encoded form, pa%26ss%3Dword, differs from the plain one; the log has
// to be free of both.
constexpr const char* kPassword = "pa&ss=word";

// Gives an empty string for a file that cannot be opened.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The suite runs the exchange against two servers made from one set of certificates, with home,
// data, log and program ini inside one temporary folder. Tests change the saved token, the user id
// and the ini, so SetUp restores the first two, while a test that switches the ini must switch it
// back itself.
class FormulaServiceExchangeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new fs::path(fs::temp_directory_path() / ("orvex-formula-service-" + std::to_string(::getpid())));
    fs::remove_all(*folder_);
    fs::create_directories(*folder_ / "home");
    fs::create_directories(*folder_ / "data");
    fs::create_directories(*folder_ / "log");
    ::setenv("HOME", (*folder_ / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (*folder_ / "data").c_str(), 1);
    certificates_ = new http::test::TestCertificates(*folder_ / "certificates");
    server_ = new http::test::TestServer(*certificates_, "good");
    untrusted_ = new http::test::TestServer(*certificates_, "untrusted");
    const fs::path ini = *folder_ / "program.ini";
    // The temporary stream closes at the end of the statement, so the ini is complete before
    // ORVEX_PROGRAM_INI names it. CaFile points to the authority of the test certificates, without
    // which server_ would not be accepted either.
    std::ofstream(ini) << "[Identity]\nAppKey = " << kAppKey
                       << "\n[Keys]\nAccountDataKey = 0123456789abcdef0123456789abcdef\n[Tls]\nCaFile = "
                       << certificates_->ca().string() << "\n";
    ::setenv("ORVEX_PROGRAM_INI", ini.c_str(), 1);
    // Comes after HOME and XDG_DATA_HOME are set, so that the folders are looked up inside the
    // test folder, and before GetInfoPath is asked for the place of config.ini.
    GetKnownFolders();
    g_conctrlIni.Init(win::utf8_to_utf16((*folder_ / "none").string()) + u"/", CPublicData::GetInfoPath(),
                      u"config.ini");
    g_logger.Open((folder_->string() + "/log/").c_str());
  }
  // The log is closed before its folder is removed, and the servers are deleted before the
  // certificates they were built from.
  static void TearDownTestSuite() {
    g_logger.Close();
    delete untrusted_;
    delete server_;
    delete certificates_;
    fs::remove_all(*folder_);
    delete folder_;
    ::unsetenv("ORVEX_PROGRAM_INI");
  }
  // Signing in replaces the token and the user id, as the later tests do, so the values that the
  // header test expects are written again before every test.
  void SetUp() override {
    g_deviceId = u"SN-0042";
    g_bOverseasDevice = 1;
    ASSERT_NE(SaveAccountToken(win::utf8_to_utf16(kToken)), 0);
    ASSERT_NE(g_conctrlIni.SetString(u"UserInfo", u"ID", u"77"), 0);
  }

  // Joins all files of the log folder. Close g_logger first, so that what it still holds is in the
  // files.
  static std::string log_text() {
    std::string text;
    for (const auto& entry : fs::directory_iterator(*folder_ / "log")) text += read_file(entry.path());
    return text;
  }

  static fs::path* folder_;
  static http::test::TestCertificates* certificates_;
  static http::test::TestServer* server_;
  static http::test::TestServer* untrusted_;
};

fs::path* FormulaServiceExchangeTest::folder_ = nullptr;
http::test::TestCertificates* FormulaServiceExchangeTest::certificates_ = nullptr;
http::test::TestServer* FormulaServiceExchangeTest::server_ = nullptr;
http::test::TestServer* FormulaServiceExchangeTest::untrusted_ = nullptr;

// The echo address returns the request as JSON. A POST carries the fields as its body; a GET moves
// them into the address and sends a length of 0, and if the address already has a query they are
// not sent at all.
TEST_F(FormulaServiceExchangeTest, HeaderSetAndBodyArriveAsSent) {
  struct Case {
    std::string method;
    std::string url;
    std::string body;
    std::string sent_method;
    std::string sent_path;
    std::string sent_body;
    std::string content_length;
  };
  const std::string body = std::string("username=me&password=") + "pa%26ss%3Dword";
  const std::vector<Case> cases = {
      {"POST", server_->base() + "/echo", body, "POST", "/echo", body, std::to_string(body.size())},
      {"GET", server_->base() + "/echo", body, "GET", "/echo?" + body, "", "0"},
      {"GET", server_->base() + "/echo?k=v", body, "GET", "/echo?k=v", "", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.url);
    const FormulaServiceReply reply = formula_service_exchange(c.method, c.url, c.body, "{}");
    ASSERT_TRUE(reply.ok);
    rapidjson::Document echo;
    echo.Parse(reply.text.c_str());
    ASSERT_TRUE(echo.IsObject());
    EXPECT_EQ(std::string(echo["method"].GetString()), c.sent_method);
    EXPECT_EQ(std::string(echo["body"].GetString()), c.sent_body);
    const rapidjson::Value& headers = echo["headers"];
    // The values come from three places: SetUp (device id, token, user id and the overseas flag
    // behind "US"), the program ini (the key) and the body itself (the length).
    const std::pair<const char*, std::string> expected[] = {
        {"Content-Length", c.content_length},
        {"Content-Type", "application/x-www-form-urlencoded"},
        {"udid", "SN-0042"},
        {"App-Key", kAppKey},
        {"T-ID", kToken},
        {"U-ID", "77"},
        {"Channel", "US"},
        {"Api-Build", "1"},
        {"App-Bundle", kAppKey},
    };
    for (const auto& [name, value] : expected) {
      // Indexing a rapidjson object by a name it lacks trips an assertion in the library, so a
      // missing header must end the test before the next line.
      ASSERT_TRUE(headers.HasMember(name)) << name;
      EXPECT_EQ(std::string(headers[name].GetString()), value) << name;
    }
    const std::string server_log = server_->log();
    // The closing quote is part of the search, so "/echo" does not match an entry for "/echo?k=v".
    EXPECT_NE(server_log.find("\"path\": \"" + c.sent_path + "\""), std::string::npos) << c.sent_path;
  }
}

// The rows are two refusals by status, a port where nobody listens, plain http spoken to the TLS
// port, and a server whose certificate is not accepted. All of them must look the same to the
// caller: not ok, with no text. The last check shows that success is not limited to status 200.
TEST_F(FormulaServiceExchangeTest, FailuresByTable) {
  const std::string cases[] = {
      server_->base() + "/status/500",
      server_->base() + "/status/403",
      "https://localhost:" + std::to_string(http::test::closed_port()) + "/echo",
      "http://localhost:" + std::to_string(server_->port()) + "/echo",
      untrusted_->base() + "/echo",
  };
  for (const std::string& url : cases) {
    SCOPED_TRACE(url);
    const FormulaServiceReply reply = formula_service_exchange("POST", url, "a=1", "{}");
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.text.empty());
  }
  EXPECT_TRUE(formula_service_exchange("POST", server_->base() + "/status/201", "", "{}").ok);
}

TEST_F(FormulaServiceExchangeTest, RedactionLeavesNoPasswordOrToken) {
  EXPECT_EQ(formula_redacted("username=me&password=p%26w&token=t1"), "username=me&password=***&token=***");
  // The name matches in either case, the escaped quote in a\"b does not end the value, and the
  // spaces around the colon stay as they were.
  EXPECT_EQ(formula_redacted(R"({"param":{"Password":"a\"b","name":"me"},"token" : "x"})"),
            R"({"param":{"Password":"***","name":"me"},"token" : "***"})");
  EXPECT_EQ(formula_redacted("https://a.test/x?password=1"), "https://a.test/x?password=***");

  const std::string param = std::string(R"({"url":"x","param":{"password":")") + kPassword + R"("}})";
  // A sent body, fields moved into the address and a refused request can each leave different
  // lines in the log, so all three are made before it is searched.
  formula_service_exchange("POST", server_->base() + "/echo", "password=pa%26ss%3Dword", param);
  formula_service_exchange("GET", server_->base() + "/echo", "password=pa%26ss%3Dword", param);
  formula_service_exchange("POST", server_->base() + "/status/500", "password=pa%26ss%3Dword", param);
  // Closing brings the log on disk up to date before it is read; it is opened again for the tests
  // that follow.
  g_logger.Close();
  const std::string log = log_text();
  g_logger.Open((folder_->string() + "/log/").c_str());
  // These two show that the requests were logged at all; an empty log would pass the search for
  // secrets.
  EXPECT_NE(log.find("PostUrl"), std::string::npos);
  EXPECT_NE(log.find("SendHttpRequest"), std::string::npos);
  for (const std::string& secret : {std::string(kPassword), std::string("pa%26ss%3Dword"), std::string(kToken)}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
}

// The request's texts are set by a send to a closed port (nothing comes back), then the reply is
// handed in as the service would.
void process(CFormulaNetRequest& request, int kind, const std::string& option, const std::string& param_members,
             const std::string& callback, const std::string& reply) {
  // A global that selects how the reply is handled, so it must be set before the request is sent.
  NetRequestKind = kind;
  const std::string url = "https://localhost:" + std::to_string(http::test::closed_port()) + "/api";
  request.SendRequest("POST", option, R"({"url":")" + url + R"(","param":)" + param_members + "}", callback);
  request.ProcessNetRequestContent(reply);
}

std::string saved(const char16_t* name) {
  std::string text;
  ReadEncryptedFile(name, text);
  return text;
}

// One request object goes through several kinds of reply, and the steps build on each other: the
// token saved by the sign-in shows up in the user info, and the sign-in by mobile number empties
// the saved password on which the refusal step depends.
TEST_F(FormulaServiceExchangeTest, RepliesKeepSignInStateUserInfoAndCallback) {
  CFormulaNetRequest request;
  process(request, 1, R"({"type":"PW"})", R"({"username":"me","password":"p&w"})", "tavo.cb",
          R"({"code":1000,"body":{"id":5,"token":"new-token"}})");
  EXPECT_EQ(saved(u"FmlaName.pw"), "me");
  EXPECT_EQ(saved(u"FmlaPassWord.pw"), "p&w");
  EXPECT_EQ(g_conctrlIni.GetInt(u"UserInfo", u"ID", 0), 5);
  EXPECT_EQ(LoadAccountToken(), u"new-token");
  EXPECT_EQ(g_conctrlIni.GetString(u"UserInfo", u"IsLogin", u""), u"true");
  // The script is the callback's name with the whole reply as its argument, so the page receives
  // the JSON unchanged.
  EXPECT_EQ(g_strCallbackScript, R"(return tavo.cb({"code":1000,"body":{"id":5,"token":"new-token"}}))");

  // Cleared so that the check below shows that a request without a callback name produces no
  // script.
  g_strCallbackScript.clear();
  process(request, 5, "", "{}", "", R"({"code":1000,"data":{"name":"Ann","photo":"p.png"}})");
  EXPECT_EQ(UserInfoMap["name"], "Ann");
  // The reply has neither token nor sn; both are added from what the program already holds.
  EXPECT_EQ(UserInfoMap["token"], "new-token");
  EXPECT_EQ(UserInfoMap["sn"], "SN-0042");
  EXPECT_TRUE(g_strCallbackScript.empty());

  // The number is saved as the user name, and the password saved by the first step is emptied.
  process(request, 2, R"({"type":"MOBILE"})", R"({"mobile":"555"})", "tavo.cb", R"({"code":1000,"body":{"id":6}})");
  EXPECT_EQ(saved(u"FmlaName.pw"), "555");
  EXPECT_EQ(saved(u"FmlaPassWord.pw"), "");
  EXPECT_EQ(g_conctrlIni.GetString(u"UserInfo", u"IsSaveUser", u""), u"false");

  // Without a saved password no re-login is tried: signed out, the page hears the refusal.
  process(request, 3, "", "{}", "tavo.cb", R"({"code":1002})");
  EXPECT_EQ(g_conctrlIni.GetString(u"UserInfo", u"IsLogin", u""), u"false");
  // Still 3: the kind was not switched to a re-login.
  EXPECT_EQ(NetRequestKind, 3);
  EXPECT_EQ(g_strCallbackScript, R"(return tavo.cb({"code":1002}))");

  // A reply that is not JSON is handed over as a quoted string with its inner quotes escaped, so
  // the script stays valid.
  process(request, 1, "", "{}", "tavo.cb", "<b>\"x\"</b>");
  EXPECT_EQ(g_strCallbackScript, R"(return tavo.cb("<b>\"x\"</b>"))");
}

// A re-login needs both a saved name and a saved password, so they are written first. The stub
// answers with the code at the end of its address: 1000 accepts, 1002 refuses the token.
TEST_F(FormulaServiceExchangeTest, RefusedTokenReLogsInOnceAndRepeatsOnce) {
  ASSERT_EQ(WriteEncryptedFile("me", u"FmlaName.pw"), 0);
  ASSERT_EQ(WriteEncryptedFile("pw", u"FmlaPassWord.pw"), 0);
  const fs::path ini = *folder_ / "program-relogin.ini";
  std::ofstream(ini) << "[Identity]\nAppKey = " << kAppKey
                     << "\n[Keys]\nAccountDataKey = 0123456789abcdef0123456789abcdef\n[Services]\nLoginService = "
                     << server_->base() << "/account/1000\n[Tls]\nCaFile = " << certificates_->ca().string() << "\n";
  ::setenv("ORVEX_PROGRAM_INI", ini.c_str(), 1);
  // The server's log runs through the whole suite; its present length marks where the entries of
  // this test begin.
  const std::size_t logged = server_->log().size();

  // The service keeps refusing the token: one re-login, one repeat, then the page hears 1002.
  NetRequestKind = 3;
  g_strCallbackScript.clear();
  CFormulaNetRequest request;
  request.SendRequest("POST", "", R"({"url":")" + server_->base() + R"(/account/1002"})", "tavo.cb");
  const std::string requests = server_->log().substr(logged);
  std::size_t count = 0;
  for (std::size_t at = requests.find("\"path\""); at != std::string::npos; at = requests.find("\"path\"", at + 1)) {
    ++count;
  }
  // The three are the refused request, the login and the one repeat. A fourth would mean that the
  // second refusal had started another login.
  EXPECT_EQ(count, 3u);
  EXPECT_NE(requests.find("/account/1000/api/v1/login"), std::string::npos);
  EXPECT_NE(requests.find("username=me&password=pw"), std::string::npos);
  // The token from the login reply has replaced the one that SetUp saved.
  EXPECT_EQ(LoadAccountToken(), u"re-token");
  EXPECT_EQ(NetRequestKind, 3);
  EXPECT_EQ(g_strCallbackScript, R"(return tavo.cb({"code": 1002, "body": {"id": 9, "token": "re-token"}}))");

  // A refusal of the re-login itself ends there: kind 8 stays, no repeat.
  ASSERT_NE(g_conctrlIni.SetString(u"UserInfo", u"IsLogin", u"true"), 0);
  // ORVEX_PROGRAM_INI still names this file, so rewriting it is enough to send the next login to
  // an address that refuses.
  std::ofstream(ini) << "[Identity]\nAppKey = " << kAppKey
                     << "\n[Keys]\nAccountDataKey = 0123456789abcdef0123456789abcdef\n[Services]\nLoginService = "
                     << server_->base() << "/account/1002\n[Tls]\nCaFile = " << certificates_->ca().string() << "\n";
  const std::size_t before = server_->log().size();
  NetRequestKind = 3;
  CFormulaNetRequest second;
  second.SendRequest("POST", "", R"({"url":")" + server_->base() + R"(/account/1002"})", "");
  const std::string second_requests = server_->log().substr(before);
  EXPECT_EQ(NetRequestKind, 8);
  // IsLogin was set to true by hand just before, so the "false" comes from this refusal and is not
  // left over from the first half.
  EXPECT_EQ(g_conctrlIni.GetString(u"UserInfo", u"IsLogin", u""), u"false");
  // The log has one line for each request: the refused one and the refused login, with no repeat
  // after them.
  EXPECT_EQ(std::count(second_requests.begin(), second_requests.end(), '\n'), 2);
  ::setenv("ORVEX_PROGRAM_INI", (*folder_ / "program.ini").c_str(), 1);
}

}  // namespace
