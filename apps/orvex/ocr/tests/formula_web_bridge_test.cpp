// The web pages' script bridge by table: every command's answer script and messages, the
// pages it serves, refused addresses and callbacks, no network.
#include "ocr/formula_web_bridge.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <win/messages.h>
#include <win/text.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/account_files.h"
#include "foundation/app_paths.h"
#include "foundation/conctrl_ini.h"
#include "foundation/logger.h"
#include "foundation/main_window_start.h"
#include "foundation/program_globals.h"
#include "foundation/program_messages.h"
#include "foundation/public_data.h"
#include "foundation/startup.h"
#include "ocr/formula_net_request.h"
#include "formula_service_fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs commands through formula_web_command() with a host whose callbacks only record. Scripts,
// loaded addresses and warnings arrive through host_, while messages arrive at a window standing
// in for the main one. The server, the folder and the program's globals are shared by the whole
// suite, so tests set the values they depend on.
class FormulaWebBridgeTest : public FormulaServiceFixture {
 protected:
  static void SetUpTestSuite() { SetUpService("formula-bridge"); }
  static void TearDownTestSuite() { TearDownService(); }
  void SetUp() override {
    // Written anew for each test, because one test points the probe at a closed port and the file
    // outlives it.
    write_services(server_->base() + "/status/200");
    main_ = win::create_window([this](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
      posted_.push_back(message);
      return 0;
    });
    g_hMainWnd = main_;
    // Reads page_ at the time of the call, so a test can change the calling page between commands.
    host_.page_url = [this] { return page_; };
    host_.load = [this](const std::string& url) { loaded_.push_back(url); };
    host_.run_script = [this](const std::string& script) { scripts_.push_back(script); };
    host_.warn = [this](const std::u16string& text) { warnings_.push_back(text); };
    page_ = server_->base() + "/pages/login/";
  }
  void TearDown() override {
    g_hMainWnd = nullptr;
    win::destroy_window(main_);
  }
  // Only the probe address varies; pages and login service stay on the test server.
  static void write_services(const std::string& probe) {
    write_ini("WebPages = " + server_->base() + "/pages/\nProbeAddress = " + probe +
              "\nLoginService = " + server_->base() + "/account/1000");
  }

  // Runs one command; the messages it posted are collected.
  void run(const std::string& text) {
    // Cleared so that each check sees one command's effects. warnings_ is not cleared and collects
    // over the whole test.
    scripts_.clear();
    posted_.clear();
    loaded_.clear();
    // The return value is the same for refused and malformed commands too, so it says nothing
    // about success; the recorded effects do.
    EXPECT_EQ(formula_web_command(text, host_), "C ++ execution complete!");
    // The quit message ends the loop once the messages already posted have been handled. Without
    // it run_message_loop() would keep waiting.
    win::post_quit_message(0);
    win::run_message_loop();
  }

  HWND main_ = nullptr;
  FormulaWebHost host_;
  std::string page_;
  std::vector<UINT> posted_;
  std::vector<std::string> loaded_;
  std::vector<std::string> scripts_;
  std::vector<std::u16string> warnings_;
};

TEST_F(FormulaWebBridgeTest, CommandsAnswerThroughTheCallbackAndPostTheirMessages) {
  g_bOverseasDevice = 1;
  ASSERT_NE(g_conctrlIni.SetString(u"UserInfo", u"IsSaveUser", u"true"), 0);
  ASSERT_EQ(WriteEncryptedFile("me", u"FmlaName.pw"), 0);
  // The quote in the password checks that values are escaped before they are put into a script.
  ASSERT_EQ(WriteEncryptedFile("p\"w", u"FmlaPassWord.pw"), 0);
  struct Case {
    std::string command;
    std::vector<std::string> scripts;
    std::vector<UINT> posted;
  };
  // Command names match in either case, as the first row shows. A dotted callback is accepted, but
  // one containing more than a name gets no script. UPDATEVIEW posts one message per known entry,
  // so two FormulaPanel entries give two messages and x gives none.
  const Case cases[] = {
      {R"({"tagname":"lang","callback":"cb"})", {R"(return tavo.cb({"lang":"en"}))"}, {}},
      {R"({"tagname":"OVERSEAS","callback":"a.b"})", {R"(return tavo.a.b({"overseas":0}))"}, {}},
      {R"({"tagname":"SAVEUSER","callback":"cb"})",
       {R"(return tavo.cb({"isSave":true,"username":"me","password":"p\"w"}))"},
       {}},
      {R"({"tagname":"BACK"})", {}, {kMsgWebGoBack}},
      {R"({"tagname":"CLOSE"})", {}, {kMsgLoginFinished}},
      {R"({"tagname":"LOGOUT"})", {}, {kMsgLoggedOut}},
      {R"({"tagname":"UPDATEHEADER","param":{"title":"登录"}})", {}, {kMsgSetWebTitle}},
      {R"({"tagname":"UPDATEVIEW","param":{"list":["FormulaPanel","x","FormulaPanel"]},"callback":"cb"})",
       {"return tavo.cb({})"},
       {kMsgRefreshUserPanel, kMsgRefreshUserPanel}},
      {R"({"tagname":"NOSUCH","callback":"cb"})", {}, {}},
      {"not json", {}, {}},
      {R"({"tagname":"LANG","callback":"alert(1)//"})", {}, {}},
      // A command nested 150,000 deep once overflowed the parser's stack.
      {R"({"tagname":"LANG","callback":"cb","param":)" + std::string(150'000, '['), {}, {}},
  };
  // The first row expects "en" for this code.
  g_strLanguageCode = u"ara";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    run(c.command);
    EXPECT_EQ(scripts_, c.scripts);
    // Whole vectors are compared, so order, repeats and unexpected messages count.
    EXPECT_EQ(posted_, c.posted);
  }
  EXPECT_EQ(g_strWebTitle, u"登录");
  run(R"({"tagname":"WARNING","param":{"msg":"注意"}})");
  EXPECT_EQ(warnings_, std::vector<std::u16string>{u"注意"});
  // The answer is the inverse of the global: 1 gave "overseas":0 above, and 0 gives 1 here.
  g_bOverseasDevice = 0;
  run(R"({"tagname":"OVERSEAS","callback":"cb"})");
  EXPECT_EQ(scripts_, std::vector<std::string>{R"(return tavo.cb({"overseas":1}))"});
  EXPECT_EQ(formula_language_tag(u"zho"), "zh-Hans");
  EXPECT_EQ(formula_language_tag(u"zho_nan"), "zh-Hant");
  EXPECT_EQ(formula_language_tag(u"xyz"), "en");
  // No password reaches the log.
  EXPECT_EQ(log_text().find("p\\\"w"), std::string::npos);
}

TEST_F(FormulaWebBridgeTest, ForwardCountsDepthAndParametersComeBackByList) {
  // The depth is a global, so a known start is needed: three forwards then take it to 2, 3 and 4.
  WebHistoryDepth = 1;
  const std::string base = server_->base() + "/pages/";
  for (int step = 2; step <= 4; ++step) {
    run(R"({"tagname":"FORWARD","param":{"url":"person/","param":{"a":1,"b":true,"c":"x","d":null,"binary":"q\""}}})");
    EXPECT_EQ(WebHistoryDepth, step);
    EXPECT_EQ(posted_, std::vector<UINT>{kMsgShowWebBack});
    // A relative address is appended to the configured WebPages address.
    EXPECT_EQ(loaded_, std::vector<std::string>{base + "person/"});
  }
  // With replace the depth falls from 4 back to 1 and the back button is hidden. The h5 address is
  // loaded as given, without the prefix.
  run(R"({"tagname":"FORWARD","param":{"url":"https://h5.test/x","type":"h5","replace":1}})");
  EXPECT_EQ(WebHistoryDepth, 1);
  EXPECT_EQ(posted_, std::vector<UINT>{kMsgHideWebBack});
  EXPECT_EQ(loaded_, std::vector<std::string>{"https://h5.test/x"});
  // The delimiter j is needed because the text contains a parenthesis followed by a quote, which
  // would end a plain raw string.
  run(R"j({"tagname":"FORWARD","param":{"url":"javascript:alert(1)","type":"h5"}})j");
  EXPECT_TRUE(loaded_.empty());
  EXPECT_EQ(WebHistoryDepth, 1);

  run(R"({"tagname":"FORWARD","param":{"url":"a/","replace":1,"param":{"a":1,"b":true,"c":"x","d":null,"binary":"q\""}}})");
  run(R"({"tagname":"GETPARAM","param":{"list":["a","b","c","binary","d"]},"callback":"cb"})");
  // Values come back as strings in the order asked for, and the null parameter d is left out. The
  // script is compared exactly, including the newline and comma after the binary value.
  EXPECT_EQ(scripts_, std::vector<std::string>{
                          "return tavo.cb({\"a\":\"1\",\"b\":\"true\",\"c\":\"x\",\"binary\":\"q\\\"\"\n,})"});
  run(R"({"tagname":"UPDATEPARAM","param":{"a":5,"zz":1},"callback":"cb"})");
  EXPECT_EQ(scripts_, std::vector<std::string>{"return tavo.cb({})"});
  EXPECT_EQ(UserInfoMap["a"], "5");
  // Only keys already in the map are updated: a changes from 1 to 5, while zz is ignored although
  // the answer is the same.
  EXPECT_EQ(UserInfoMap.count("zz"), 0u);
}

TEST_F(FormulaWebBridgeTest, OtherPagesNoNetworkAndBrowserAddresses) {
  // Three pages that must get no answer: another host, plain http on the server's own port, and
  // localhost on port 1.
  for (const std::string& page : {std::string("https://elsewhere.test/login/"),
                                  "http://localhost:" + std::to_string(server_->port()) + "/pages/login/",
                                  std::string("https://localhost:1/pages/")}) {
    SCOPED_TRACE(page);
    page_ = page;
    run(R"({"tagname":"SAVEUSER","callback":"cb"})");
    EXPECT_TRUE(scripts_.empty());
    run(R"({"tagname":"LOGOUT"})");
    EXPECT_TRUE(posted_.empty());
  }
  // Back to an accepted page, or the commands below would be refused for their origin.
  page_ = server_->base() + "/pages/login/";

  // The file may be left from an earlier run of the opener and would hide whether this one worked.
  fs::remove(folder_ / "opened");
  run(R"({"tagname":"GOBROWSER","param":{"url":"file:///etc/passwd"}})");
  run(R"({"tagname":"GOBROWSER","param":{"url":"https://help.test/a b"}})");
  // The space arrives unchanged, so the address reached the opener as one argument.
  EXPECT_TRUE(opened_becomes("https://help.test/a b"));

  // Nothing listens on this port, so the probe fails and LOGOUT is not carried out: the page is
  // told "network":0 and kMsgNoNetwork takes the place of kMsgLoggedOut.
  write_services("https://localhost:" + std::to_string(http::test::closed_port()) + "/");
  run(R"({"tagname":"LOGOUT","callback":"cb"})");
  EXPECT_EQ(scripts_, std::vector<std::string>{R"(return tavo.cb({"network":0}))"});
  EXPECT_EQ(posted_, std::vector<UINT>{kMsgNoNetwork});
}

TEST_F(FormulaWebBridgeTest, SaveUserAfterAMobileSignInSaysNotSaved) {
  // The setting is stored in the ini shared by the suite, so it is put into a known state first.
  ASSERT_NE(g_conctrlIni.SetString(u"UserInfo", u"IsSaveUser", u"false"), 0);
  run(R"({"tagname":"SAVEUSER","callback":"cb"})");
  EXPECT_EQ(scripts_, std::vector<std::string>{R"(return tavo.cb({"isSave":false}))"});
  NetRequestKind = 1;
  // A password sign-in with isSaveUser stores the name and password that the next SAVEUSER
  // returns.
  run(R"({"tagname":"POST","option":{"type":"PW","isSaveUser":true},"param":{"url":")" + server_->base() +
      R"(/account/1000/login","param":{"username":"me","password":"pw"}},"callback":"cb"})");
  EXPECT_EQ(posted_, (std::vector<UINT>{kMsgLoginFinished, kMsgRunAccountScript}));
  run(R"({"tagname":"SAVEUSER","callback":"cb"})");
  EXPECT_EQ(scripts_, std::vector<std::string>{R"(return tavo.cb({"isSave":true,"username":"me","password":"pw"}))"});
  // The same isSaveUser option on a mobile sign-in turns saving off, so the "me" and "pw" stored
  // just before are no longer handed to the page.
  run(R"({"tagname":"POST","option":{"type":"MOBILE","isSaveUser":true},"param":{"url":")" + server_->base() +
      R"(/account/1000/login","param":{"mobile":"123"}},"callback":"cb"})");
  run(R"({"tagname":"SAVEUSER","callback":"cb"})");
  EXPECT_EQ(scripts_, std::vector<std::string>{R"(return tavo.cb({"isSave":false}))"});
}

}  // namespace
